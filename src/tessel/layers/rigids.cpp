// Rigid links: a segment from every retained node to each of its constrained
// nodes, with an optional cone pointing into the retained node.
#include <cmath>

#include "tessel/layers/points.hpp"

namespace tessel {

using namespace pybind11::literals;

namespace {

using Link = std::pair<py::object, py::object>;  // (retained tag, constrained tag)

// Every (retained, constrained) pair in list order, leaving out the retained
// tags found `in RetainedNotPlot`.
std::vector<Link> links(py::handle retained, py::handle RetainedNotPlot, py::handle constrained) {
    std::vector<Link> out;
    kit::each(retained, [&](py::handle r) {
        int skip = PySequence_Contains(RetainedNotPlot.ptr(), r.ptr());
        // A negative result means the containment test raised, for example when RetainedNotPlot is
        // not a container, and that Python error is passed on.
        if (skip < 0) throw py::error_already_set();
        if (skip) return;
        // ConstrainedNodes is indexed by each retained tag that is not skipped, so each such tag
        // must have an entry there.
        kit::each(constrained[r], [&](py::handle c) {
            out.emplace_back(py::reinterpret_borrow<py::object>(r), py::reinterpret_borrow<py::object>(c));
        });
    });
    return out;
}

// The segments, a separator after each link.
template <typename At>
kit::Stage segments(const std::vector<Link> &ls, At &&at) {
    kit::XYZ p;
    // Each link takes three rows: the retained node, the constrained node and the gap.
    p.reserve(3 * ls.size());
    for (const Link &l : ls) {
        p.add(at(l.first));
        p.add(at(l.second));
        p.gap();
    }
    kit::Stage df;
    df.add(std::move(p), "XX", "YY", "ZZ");
    df.build();
    return df;
}

}  // namespace

// Returns without drawing when RetainedNodes is empty. Otherwise it adds one Scatter3d of link
// segments, and one cone trace unless RGquivers_size equals 0. The cone columns and the segment
// columns come from the same link list, so they stay aligned link by link.
py::object PlotRigids(py::object fig, py::object AllDataDict, py::object Size, py::object RGquivers_size,
                      py::object RetainedNotPlot, py::object draw_nodes, py::object show_nodes_tag,
                      py::object Shrink_Size, py::object plotgray) {
    py::object retained = kit::item(AllDataDict, "RetainedNodes");
    if (kit::is_empty_list(retained)) return py::none();
    py::object constrained = kit::item(AllDataDict, "ConstrainedNodes");
    kit::CoordCopy C(kit::drawn_coords(AllDataDict));
    py::object ele_tag_nodes = kit::item(AllDataDict, "EleTagNodes");
    // Links meet the two-node elements where that layer draws their shortened ends.
    kit::shrink_two_node_ends(C, AllDataDict, ele_tag_nodes, Shrink_Size);

    const std::vector<Link> ls = links(retained, RetainedNotPlot, constrained);
    // The segments use the shortened coordinates in C, not the raw node positions.
    kit::Stage df = segments(ls, [&](py::handle tag) { return C.at(tag); });

    // Cones: the tip on the retained node, pointing from the constrained node into it.
    kit::XYZ tip, dir;
    py::list text, position;
    py::str top_left("top left"), middle("middle center");
    for (const Link &l : ls) {
        kit::Point r = C.at(l.first), c = C.at(l.second);
        double u[3];
        // u points from the constrained node to the retained one. For example, r (0, 0, 1) and c
        // (0, 0, 0) give u (0, 0, 1) with sz 1.
        for (int k = 0; k < 3; ++k) u[k] = r.num(k) - c.num(k);
        const double sz = std::pow(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 0.5);
        // Coincident nodes keep a zero direction instead of being divided by zero.
        if (sz != 0)
            for (double &x : u) x /= sz;
        tip.add(r);
        tip.gap();
        dir.add(u[0], u[1], u[2]);
        dir.gap();
        // Three text and position entries per link mirror the three segment rows: the retained
        // tag's label, then None for the constrained row and for the gap.
        text.append(py::str(l.first));
        text.append(py::none());
        text.append(py::none());
        position.append(top_left);
        position.append(top_left);
        position.append(middle);
    }
    const bool shadow = kit::shadow(plotgray);
    // With draw_nodes off the mode is plain lines, and the markers are kept almost invisible.
    const bool markers = !kit::off(draw_nodes);
    py::dict line_marker("color"_a = shadow ? kit::kShadowColour : "rgb(0, 179, 0)", "width"_a = Size,
                         "dash"_a = "solid");
    kit::Stage dfq;
    dfq.add(std::move(tip), "xqx", "xqy", "xqz");
    dfq.add(std::move(dir), "xu", "xv", "xw");
    dfq.build();

    // Shadow traces get an empty legend group instead of the live Constrained group.
    const char *group = shadow ? "" : kit::live::Constrained.group;
    if (df.filled()) {
        py::list labels = text;
        // When show_nodes_tag is not on, every label becomes an empty string but the list keeps
        // the same length as the segment rows.
        if (!kit::on(show_nodes_tag)) {
            labels = py::list(text.size());
            for (size_t i = 0; i < text.size(); ++i) labels[i] = py::str("");
        }
        fig.attr("add_scatter3d")(
            "x"_a = df["XX"], "y"_a = df["YY"], "z"_a = df["ZZ"], "mode"_a = markers ? "lines+markers+text" : "lines",
            "marker"_a = py::dict("size"_a = Size, "color"_a = "rgb(0, 51, 102)",
                                  "opacity"_a = markers ? py::object(py::int_(1)) : py::object(py::float_(0.0001))),
            "line"_a = line_marker, "name"_a = shadow ? "ShadowTwoHead" : kit::live::Constrained.name,
            "text"_a = labels, "textposition"_a = position, "hoverinfo"_a = "none", "hovertext"_a = "",
            "showlegend"_a = false, "legendgroup"_a = group);
    }
    // The cone trace is skipped when RGquivers_size equals 0.
    if (dfq.filled() && !lumora::eq(RGquivers_size, py::int_(0))) {
        py::list scale;
        scale.append("rgb(204, 153, 102)"), scale.append("rgb(204, 153, 102)");
        fig.attr("add_cone")("sizemode"_a = "raw", "showscale"_a = false, "hoverinfo"_a = "none",
                             "sizeref"_a = RGquivers_size, "colorscale"_a = scale, "anchor"_a = "tip",
                             "x"_a = dfq["xqx"], "y"_a = dfq["xqy"], "z"_a = dfq["xqz"], "u"_a = dfq["xu"],
                             "v"_a = dfq["xv"], "w"_a = dfq["xw"], "showlegend"_a = false, "legendgroup"_a = group);
    }
    return py::none();
}

// Returns the empty pair when there are no retained nodes. Otherwise it rebuilds the segments at
// NodeCoordDispDict and either returns a (names, traces) pair when fig is absent, or updates the
// live Constrained trace in place when there are segments.
py::object UpdatePlotRigids(py::object fig, py::object AllDataDict, py::object RetainedNotPlot) {
    py::object retained = kit::item(AllDataDict, "RetainedNodes");
    if (kit::is_empty_list(retained)) return kit::empty_pair();
    py::object constrained = kit::item(AllDataDict, "ConstrainedNodes");
    py::object coords = kit::item(AllDataDict, "NodeCoordDispDict");

    // No shortening here: the updated segments run between the displaced nodes themselves.
    kit::Stage df = segments(links(retained, RetainedNotPlot, constrained),
                             [&](py::handle tag) { return kit::point(coords, tag); });
    const bool filled = df.filled();
    py::dict xyz = filled ? py::dict("x"_a = df["XX"], "y"_a = df["YY"], "z"_a = df["ZZ"]) : kit::empty_xyz();
    if (kit::absent(fig)) return kit::pair({kit::live::Constrained.name}, {kit::trace("Scatter3d", xyz)});
    if (filled) kit::update(fig, kit::live::Constrained, xyz);
    return py::none();
}

}  // namespace tessel
