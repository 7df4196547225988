// Zero-length elements: one trace of short links between coincident (or,
// with shortened frames, pulled-apart) nodes, and the update that colours
// their nodes by displacement limit levels.
#include <cmath>
#include <optional>

#include "tessel/layers/lines.hpp"

namespace tessel {

using namespace pybind11::literals;

namespace {

const char *const kRed = "rgb(128, 0, 0)";
const char *const kNoLevel = "rgba(0, 250, 250, 0.5)";

struct Element {
    py::object tag, n1, n2;
};

// The first two nodes of each element; with `unpack`, `n1, n2 = EleTagNodes[tag]`
// (ValueError unless exactly two), as the layer's labels take them.
std::vector<Element> elements(py::handle tags, py::handle ele_tag_nodes, bool unpack) {
    std::vector<Element> out;
    kit::each(tags, [&](py::handle tag) {
        py::object t = py::reinterpret_borrow<py::object>(tag);
        if (unpack) {
            auto [n1, n2] = kit::two_nodes(ele_tag_nodes, tag);
            out.push_back({t, std::move(n1), std::move(n2)});
            return;
        }
        py::object nodes = kit::get(ele_tag_nodes, tag);
        out.push_back({t, kit::at(nodes, 0), kit::at(nodes, 1)});
    });
    return out;
}

double number(py::handle v) {
    PyObject *o = v.ptr();
    if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
    double d = PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// The displacement limit levels. A level's values and its colour position
// (that of the first level equal to it) are read when a node first needs them,
// as Python's walk from the last level would read them.
class Levels {
public:
    explicit Levels(py::handle tresholdslist)
        : levels_(kit::items(tresholdslist)), values_(levels_.size()), colour_(levels_.size(), -1) {}

    // The colour position of the furthest-down level the node reaches, or -1.
    Py_ssize_t reached(py::handle components) const {
        std::vector<py::object> u = kit::items(components);
        for (size_t k = levels_.size(); k-- > 0;) {
            const std::vector<py::object> &lv = values(k);
            const size_t n = std::min(u.size(), lv.size());
            for (size_t i = 0; i < n; ++i) {
                const double v = number(lv[i]);
                if (v != 0 && std::fabs(number(u[i])) >= std::fabs(v)) return colour(k);
            }
        }
        return -1;
    }

private:
    const std::vector<py::object> &values(size_t k) const {
        if (!values_[k]) values_[k] = kit::items(levels_[k]);
        return *values_[k];
    }
    Py_ssize_t colour(size_t k) const {
        if (colour_[k] < 0) {
            size_t p = 0;
            while (p < k && !lumora::eq(levels_[p], levels_[k])) ++p;
            colour_[k] = static_cast<Py_ssize_t>(p);
        }
        return colour_[k];
    }

    std::vector<py::object> levels_;
    mutable std::vector<std::optional<std::vector<py::object>>> values_;
    mutable std::vector<Py_ssize_t> colour_;
};

}  // namespace

py::object PlotZeroLengthElements(TESSEL_LINE_LAYER_PARAMS) {
    (void)draw_nodes, (void)nodes_data_tag, (void)nodes_data;  // part of the common list, not used here
    py::object tags = kit::item(AllDataDict, "ZeroElements");
    if (kit::is_empty_list(tags)) return py::none();
    kit::CoordCopy C(kit::drawn_coords(AllDataDict));
    py::object ele_tag_nodes = kit::item(AllDataDict, "EleTagNodes");
    kit::Style ncolour(nodes_tag_color_dict), ecolour(ele_tag_color_dict), nsize(nodes_tag_size_dict);
    // Joints of shortened frames open up: draw each link between the pulled-in ends.
    py::object shrink = kit::shrink_two_node_ends(C, AllDataDict, ele_tag_nodes, Shrink_Size);

    const std::vector<Element> es = elements(tags, ele_tag_nodes, true);
    const size_t rows = 3 * es.size();
    kit::XYZ pts;
    pts.reserve(rows);
    for (const Element &e : es) pts.add(C.at(e.n1)), pts.add(C.at(e.n2)), pts.gap();

    py::str red(kRed);
    py::int_ eight(8);
    kit::Column Nodecolor, EleColor, NodesSize;
    Nodecolor.reserve(rows), EleColor.reserve(rows), NodesSize.reserve(rows);
    ncolour.complete(red);
    for (const Element &e : es) Nodecolor.add(ncolour(e.n1)), Nodecolor.add(ncolour(e.n2)), Nodecolor.add(red);
    ecolour.complete(red);
    for (const Element &e : es) {
        py::object c = ecolour(e.tag);
        EleColor.add(c), EleColor.add(c), EleColor.add(c);
    }
    nsize.complete(eight);
    for (const Element &e : es) NodesSize.add(nsize(e.n1)), NodesSize.add(nsize(e.n2)), NodesSize.add(eight);

    // Labels: "n1-n2" while the two nodes coincide, node 1 alone once the ends have moved apart.
    const bool combined = lumora::eq(shrink, py::int_(1));
    const bool node_labels = kit::on(show_nodes_tag), element_labels = kit::on(show_elemens_tag);
    const bool hover = kit::on(onhover_message);
    std::optional<kit::UserData> element_data;  // read only for the hover texts
    if (hover) element_data.emplace(elements_data_tag, elements_data);
    py::list text(rows), NodeTxtposition(rows), Nodehovertext;
    py::str top_right("top right"), middle("middle center");
    for (size_t k = 0; k < es.size(); ++k) {
        const Element &e = es[k];
        const py::object &n1 = e.n1, &n2 = e.n2;
        std::string label;
        if (node_labels) {
            kit::append_format(label, n1);
            if (combined) {
                label += "-";
                kit::append_format(label, n2);
            }
        }
        if (element_labels) {
            label += "\nEl:";
            kit::append_format(label, e.tag);
        }
        text[3 * k] = kit::to_py(label), text[3 * k + 1] = py::none(), text[3 * k + 2] = py::none();
        NodeTxtposition[3 * k] = top_right, NodeTxtposition[3 * k + 1] = top_right,
                            NodeTxtposition[3 * k + 2] = middle;
        if (hover) {
            std::string h = "ZElementTag ";
            kit::append_format(h, e.tag);
            h += "<br>NodeI=";
            kit::append_format(h, n1);
            h += " & NodeJ=";
            kit::append_format(h, n2);
            h += "<br><br>";
            element_data->append(h, e.tag, true);
            Nodehovertext.append(kit::to_py(h));
            Nodehovertext.append(py::none());
            Nodehovertext.append(py::none());
        }
    }
    if (!node_labels)
        for (size_t i = 0; i < rows; ++i) text[i] = py::str("");

    kit::Stage df;
    df.add(std::move(pts), "XX", "YY", "ZZ");
    df.add("Nodecolor", std::move(Nodecolor));
    df.add("EleColor", std::move(EleColor));
    df.add("NodesSize", std::move(NodesSize));
    df.build();
    const bool shadow = kit::shadow(plotgray);
    py::dict marker("size"_a = df["NodesSize"],
                    "color"_a = shadow ? py::object(py::str(kit::kShadowColour)) : df["Nodecolor"]);
    py::dict line("color"_a = shadow ? py::object(py::str(kit::kShadowColour)) : df["EleColor"],
                  "width"_a = elements_width, "dash"_a = "solid");
    if (df.filled()) {
        fig.attr("add_scatter3d")(
            "x"_a = df["XX"], "y"_a = df["YY"], "z"_a = df["ZZ"], "mode"_a = "lines+markers+text", "marker"_a = marker,
            "text"_a = text, "textposition"_a = NodeTxtposition, "textfont"_a = kit::font(12, kRed), "line"_a = line,
            "name"_a = shadow ? "ShadowZero" : kit::live::ZeroElements.name, "hoverinfo"_a = hover ? "text" : "none",
            "hovertext"_a = Nodehovertext,
            "hoverlabel"_a = kit::hoverlabel("rgba(0, 0, 0, 1)", "rgba(0, 255, 230, 1)", "rgba(255, 255, 255, 1)"),
            "showlegend"_a = false, "legendgroup"_a = shadow ? "" : kit::live::ZeroElements.group);
    }
    return py::none();
}

py::object UpdateZeroLengthElement(py::object fig, py::object AllDataDict, py::object tresholdslist) {
    py::object tags = kit::item(AllDataDict, "ZeroElements");
    if (kit::is_empty_list(tags)) return kit::empty_pair();
    py::object disp = kit::item(AllDataDict, "NodeDispDict");
    py::object coords = kit::item(AllDataDict, "NodeCoordDispDict");
    py::object ele_tag_nodes = kit::item(AllDataDict, "EleTagNodes");

    // Marker colours: the colour of the furthest-down limit level each node reaches.
    py::object Colr = py::str(kNoLevel);
    if (!lumora::is_none(tresholdslist) && !kit::is_empty_list(tresholdslist) && !lumora::is_none(disp)) {
        const Levels levels(tresholdslist);
        py::object collist = G.get("collist");  // read at each call: the fibre layer may have lengthened it
        py::str none(kNoLevel);
        py::list colours;
        auto colour_of = [&](py::handle node) -> py::object {
            Py_ssize_t p = levels.reached(kit::get(disp, node));
            return p < 0 ? py::object(none) : kit::at(collist, p);
        };
        kit::each(tags, [&](py::handle tag) {
            auto [ni, nj] = kit::two_nodes(ele_tag_nodes, tag);
            colours.append(colour_of(ni));
            colours.append(colour_of(nj));
            colours.append(none);
        });
        Colr = colours;
    }
    // Node to node at the displaced positions, no shortening.
    kit::XYZ pts;
    for (const Element &e : elements(tags, ele_tag_nodes, false))
        pts.add(kit::point(coords, e.n1)), pts.add(kit::point(coords, e.n2)), pts.gap();
    kit::Stage df;
    df.add(std::move(pts), "XX", "YY", "ZZ");
    df.build();

    py::dict props("x"_a = df["XX"], "y"_a = df["YY"], "z"_a = df["ZZ"], "marker"_a = py::dict("color"_a = Colr));
    if (kit::absent(fig)) return kit::pair({kit::live::ZeroElements.name}, {kit::trace("Scatter3d", props)});
    kit::update(fig, kit::live::ZeroElements, props);
    return py::none();
}

}  // namespace tessel
