// Two-node elements: one line trace of all elements (separator rows between
// them) with end markers and node labels, and one nearly invisible marker per
// element mid-point that carries the element label and hover text.
#include <optional>

#include "tessel/layers/lines.hpp"

namespace tessel {

using namespace pybind11::literals;

namespace {

// An element as read once from the inputs: its tag, its two node tags as the Python objects
// themselves, and their two positions. The line ends, midpoints and hover texts are all derived
// from these.
struct Element {
    py::object tag, ni, nj;
    kit::Point pi, pj;  // from the coordinate source, never shortened
};

// Node i and node j (`i, j = EleTagNodes[tag]`: ValueError unless exactly two) with their positions.
std::vector<Element> elements(py::handle tags, py::handle ele_tag_nodes, py::handle coords) {
    // One entry per tag, in the order `each` yields them, so entry k here is element k of every
    // column built later.
    std::vector<Element> out;
    kit::each(tags, [&](py::handle tag) {
        auto [ni, nj] = kit::two_nodes(ele_tag_nodes, tag);
        Element e{py::reinterpret_borrow<py::object>(tag), std::move(ni), std::move(nj), {}, {}};
        // A node tag missing from the coordinates raises KeyError and a short entry raises
        // IndexError, so no partial vector is returned.
        e.pi = kit::point(coords, e.ni);
        e.pj = kit::point(coords, e.nj);
        out.push_back(std::move(e));
    });
    return out;
}

// (end i + end j) / 2 per element.
kit::XYZ midpoints(const std::vector<Element> &es) {
    // Midpoints are computed as C++ floats from the unshortened positions, so the label marker
    // stays at the true middle even when the line ends are pulled in.
    kit::XYZ m;
    m.reserve(es.size());
    for (const Element &e : es)
        m.add((e.pi.num(0) + e.pj.num(0)) / 2, (e.pi.num(1) + e.pj.num(1)) / 2, (e.pi.num(2) + e.pj.num(2)) / 2);
    return m;
}

}  // namespace

py::object PlotTwoHeadElements(TESSEL_LINE_LAYER_PARAMS) {
    // KeyError when AllDataDict has no "TwoHeadElements".
    py::object tags = kit::item(AllDataDict, "TwoHeadElements");
    // Only a value equal to [] stops here and adds no trace. Any other empty iterable gives zero
    // rows, so `filled()` is false and both traces are skipped further down.
    if (kit::is_empty_list(tags)) return py::none();
    py::object coords = kit::drawn_coords(AllDataDict);
    py::object ele_tag_nodes = kit::item(AllDataDict, "EleTagNodes");
    kit::Style ncolour(nodes_tag_color_dict), ecolour(ele_tag_color_dict), nsize(nodes_tag_size_dict);

    const std::vector<Element> es = elements(tags, ele_tag_nodes, coords);
    // Three rows per element (end i, end j and the separator row); every staged column below must
    // hold exactly this many entries.
    const size_t rows = 3 * es.size();
    // Ends: node to node, or pulled in about the middle to Shrink_Size of the length.
    kit::XYZ ends;
    ends.reserve(rows);
    // Equality with 1, so 1.0 counts too, keeps the ends at the nodes.
    if (lumora::eq(Shrink_Size, py::int_(1))) {
        for (const Element &e : es) ends.add(e.pi), ends.add(e.pj), ends.gap();
    } else {
        // s is the fraction taken off the span, split evenly between both ends. Example:
        // Shrink_Size 0.8 gives s 0.2; with pi 0 and pj 10 the ends land at 1 and 9, a span of 8,
        // which is 0.8 of 10.
        const double s = py::float_(py::int_(1) - Shrink_Size).cast<double>();
        for (const Element &e : es) {
            double a[3], b[3];
            for (int k = 0; k < 3; ++k) {
                const double pi = e.pi.num(k), pj = e.pj.num(k);
                a[k] = pi + (pj - pi) * s / 2;
                b[k] = pj - (pj - pi) * s / 2;
            }
            ends.add(a[0], a[1], a[2]), ends.add(b[0], b[1], b[2]), ends.gap();
        }
    }
    kit::Column Ncolor, Ecolor, NodesSize;
    Ncolor.reserve(rows), Ecolor.reserve(rows), NodesSize.reserve(rows);
    ncolour.complete(py::str("black"));
    // After `complete`, the fallback is the style's "default" entry (the caller's own when given,
    // else "black"). It fills each element's separator row in the node colour column.
    py::object separator = ncolour.fallback();
    for (const Element &e : es) Ncolor.add(ncolour(e.ni)), Ncolor.add(ncolour(e.nj)), Ncolor.add(separator);
    ecolour.complete(py::str("black"));
    // The element colour is repeated on all three rows, separator included, so the segment between
    // the two ends takes that colour.
    for (const Element &e : es) {
        py::object c = ecolour(e.tag);
        Ecolor.add(c), Ecolor.add(c), Ecolor.add(c);
    }
    nsize.complete(py::int_(5));
    separator = nsize.fallback();
    for (const Element &e : es) NodesSize.add(nsize(e.ni)), NodesSize.add(nsize(e.nj)), NodesSize.add(separator);
    kit::XYZ mid = midpoints(es);

    // This one switch gates the node hover column, the element hover list and the reading of
    // element user data.
    const bool hover = kit::on(onhover_message);
    kit::UserData node_data(nodes_data_tag, nodes_data);
    std::optional<kit::UserData> element_data;  // read only for the hover texts
    if (hover) element_data.emplace(elements_data_tag, elements_data);
    kit::Column text, Nodehovertext, Eletext;
    // The two position lists start with one None per slot, and the loop overwrites every slot.
    // Elehovertext grows only when hover is on, one text per element.
    py::list NodeTxtposition(rows), EleTxtposition(es.size()), Elehovertext;
    py::str top_left("top left"), middle("middle center"), top_center("top center"), middle_right("middle right");
    for (size_t k = 0; k < es.size(); ++k) {
        const Element &e = es[k];
        // the node texts are built whether hover is on or not
        std::string hi = kit::node_hover(e.ni, e.pi, node_data), hj = kit::node_hover(e.nj, e.pj, node_data);
        if (hover) Nodehovertext.add(kit::to_py(hi)), Nodehovertext.add(kit::to_py(hj)), Nodehovertext.gap();
        text.add(e.ni), text.add(e.nj), text.gap();
        // The separator row gets text position "middle center" and a None text.
        NodeTxtposition[3 * k] = top_left, NodeTxtposition[3 * k + 1] = top_left, NodeTxtposition[3 * k + 2] = middle;
        Eletext.add(e.tag);
        if (hover) {
            std::string h = "ElementTag ";
            kit::append_str(h, e.tag);
            h += "<br>NodeI=";
            kit::append_str(h, e.ni);
            h += " & NodeJ=";
            kit::append_str(h, e.nj);
            h += "<br><br>";
            element_data->append(h, e.tag);
            Elehovertext.append(kit::to_py(h));
        }
        // Python equality on the z objects decides: an element level in z gets its label above the
        // middle, and any other element gets it to the right.
        EleTxtposition[k] = lumora::eq(e.pi.v[2], e.pj.v[2]) ? top_center : middle_right;
    }

    const bool shadow = kit::shadow(plotgray);
    const bool markers = !kit::off(draw_nodes);
    // Shadow traces carry legend group "", so the selector of `kit::update`, which asks for the
    // live group, never moves them. This includes the mid-point trace, which keeps the live name.
    const char *group = shadow ? "" : kit::live::TwoHead.group;
    kit::Stage df;
    df.add(std::move(ends), "XX", "YY", "ZZ");
    df.add("Ncolor", std::move(Ncolor));
    df.add("Ecolor", std::move(Ecolor));
    df.add("NodesSize", std::move(NodesSize));
    if (kit::on(show_nodes_tag)) {
        df.add("text", std::move(text));
    } else {
        // With node labels off, one empty string per row (separators included) keeps the text
        // column as long as the others.
        py::list blank(text.size());
        for (size_t i = 0; i < text.size(); ++i) blank[i] = py::str("");
        df.add("text", blank);
    }
    if (hover)
        df.add("Nodehovertext", std::move(Nodehovertext));
    else
        df.add("Nodehovertext", py::str(""));
    df.build();
    // Hidden markers stay in the trace at opacity 0.0001. Only a `draw_nodes` equal to False hides
    // them.
    py::dict marker("size"_a = df["NodesSize"], "color"_a = shadow ? py::object(py::str(kit::kShadowColour)) : df["Ncolor"],
                    "opacity"_a = markers ? py::object(py::int_(1)) : py::object(py::float_(0.0001)));
    py::dict line("color"_a = shadow ? py::object(py::str(kit::kShadowColour)) : df["Ecolor"],
                  "width"_a = elements_width, "dash"_a = "solid");
    // True only when the built table's `empty` equals False, so zero rows add no line trace.
    if (df.filled()) {
        fig.attr("add_scatter3d")(
            "x"_a = df["XX"], "y"_a = df["YY"], "z"_a = df["ZZ"], "mode"_a = markers ? "lines+markers+text" : "lines+text",
            "marker"_a = marker, "text"_a = df["text"], "textposition"_a = NodeTxtposition,
            "textfont"_a = kit::font(14, "rgba(7, 111, 21, 1)"), "line"_a = line,
            "name"_a = shadow ? "ShadowTwoHead" : kit::live::TwoHead.name, "hoverinfo"_a = hover ? "text" : "none",
            "hovertext"_a = hover ? df["Nodehovertext"] : py::object(py::str("")),
            "hoverlabel"_a = kit::hoverlabel("rgba(0, 0, 0, 1)", "rgba(255, 0, 0, 1)", "rgba(255, 255, 255, 1)"),
            "showlegend"_a = false, "legendgroup"_a = group);
    }

    const bool element_labels = kit::on(show_elemens_tag);
    kit::Stage dm;
    dm.add(std::move(mid), "XX", "YY", "ZZ");
    if (element_labels)
        dm.add("Eletext", std::move(Eletext));
    else
        dm.add("Eletext", py::str(""));
    dm.add("EleTxtposition", EleTxtposition);
    dm.build();
    if (dm.filled()) {
        // The mode tests `show_elemens_tag` with `off`, while the text tests it with `on`. A
        // switch equal to neither value therefore keeps "markers+text" with empty text.
        py::dict props(
            "x"_a = dm["XX"], "y"_a = dm["YY"], "z"_a = dm["ZZ"],
            "text"_a = element_labels ? dm["Eletext"] : py::object(py::str("")), "textposition"_a = dm["EleTxtposition"],
            "textfont"_a = kit::font(14, "rgba(141, 20, 20, 1)"),
            "mode"_a = kit::off(show_elemens_tag) ? "markers" : "markers+text",
            "marker"_a = py::dict("size"_a = 10, "color"_a = "rgba(0, 0, 0, 1)", "opacity"_a = 0.0001),
            "name"_a = kit::live::TwoHeadMiddle.name, "hoverinfo"_a = hover ? "text" : "none",
            "hovertext"_a = hover ? py::object(Elehovertext) : py::object(py::str("")),
            "hoverlabel"_a = kit::hoverlabel("rgba(200, 200, 200, 1)", "rgba(0, 0, 0, 1)", "rgba(0, 0, 0, 1)"),
            "showlegend"_a = false, "legendgroup"_a = group);
        // Markers of size 10 at opacity 0.0001 are nearly invisible yet still carry the element
        // hover texts.
        fig.attr("add_trace")(kit::trace("Scatter3d", props));
    }
    return py::none();
}

py::object UpdateTwoHeadElements(py::object fig, py::object AllDataDict) {
    py::object coords = kit::item(AllDataDict, "NodeCoordDispDict");
    py::object ele_tag_nodes = kit::item(AllDataDict, "EleTagNodes");
    py::object tags = kit::item(AllDataDict, "TwoHeadElements");
    // The three keys are looked up before this test, so a missing key still raises KeyError even
    // when the list is empty.
    if (kit::is_empty_list(tags)) return kit::empty_pair();

    // Node to node at the displaced positions: updates never shorten the elements.
    kit::XYZ ends, mid;
    // Space is reserved only for a list (subclasses included); other iterables grow as they are
    // read.
    if (PyList_Check(tags.ptr())) {
        const auto n = static_cast<size_t>(PyList_GET_SIZE(tags.ptr()));
        ends.reserve(3 * n), mid.reserve(n);
    }
    kit::each(tags, [&](py::handle tag) {
        py::object nodes = kit::get(ele_tag_nodes, tag);
        // Items 0 and 1 of the node entry are read directly, with IndexError for a shorter entry.
        const kit::Point pi = kit::point(coords, kit::at(nodes, 0)), pj = kit::point(coords, kit::at(nodes, 1));
        ends.add(pi), ends.add(pj), ends.gap();
        // These midpoints come from the displaced positions, as float arithmetic in C++.
        mid.add((pi.num(0) + pj.num(0)) / 2, (pi.num(1) + pj.num(1)) / 2, (pi.num(2) + pj.num(2)) / 2);
    });
    kit::Stage dfx, dm;
    dfx.add(std::move(ends), "XX", "YY", "ZZ");
    dfx.build();
    dm.add(std::move(mid), "x", "y", "z");
    dm.build();

    const bool filled = dfx.filled(), mid_filled = dm.filled();
    if (kit::absent(fig)) {
        // The frame-form pair is filled only when both tables are; otherwise both partial traces
        // get empty x, y and z lists. Names and traces are index-aligned, mid-point first and
        // lines second.
        const bool both = filled && mid_filled;
        py::dict mxyz = both ? py::dict("x"_a = dm["x"], "y"_a = dm["y"], "z"_a = dm["z"]) : kit::empty_xyz();
        py::dict lxyz = both ? py::dict("x"_a = dfx["XX"], "y"_a = dfx["YY"], "z"_a = dfx["ZZ"]) : kit::empty_xyz();
        return kit::pair({kit::live::TwoHeadMiddle.name, kit::live::TwoHead.name},
                         {kit::trace("Scatter3d", mxyz), kit::trace("Scatter3d", lxyz)});
    }
    // The mid-point trace gets tuples of plain Python scalars. The line columns go as the table's
    // columns, whose separator NaN `kit::update` hands over as None.
    if (mid_filled)
        kit::update(fig, kit::live::TwoHeadMiddle, py::dict("x"_a = dm.tuple("x"), "y"_a = dm.tuple("y"), "z"_a = dm.tuple("z")));
    if (filled) kit::update(fig, kit::live::TwoHead, py::dict("x"_a = dfx["XX"], "y"_a = dfx["YY"], "z"_a = dfx["ZZ"]));
    return py::none();
}

}  // namespace tessel
