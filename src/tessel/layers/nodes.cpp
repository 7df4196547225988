// The free nodes: the nodes no element uses, one marker trace.
#include "tessel/layers/points.hpp"

namespace tessel {

using namespace pybind11::literals;

namespace {

// x, y and z of the entries of `coords` whose tag no element uses, in the dictionary's order.
kit::Stage free_node_moves(py::handle coords, const kit::TagIndex &used) {
    // The reserve is only a capacity hint and applies only when coords is a real dict; other
    // mappings grow the columns as entries arrive.
    kit::XYZ p;
    if (PyDict_Check(coords.ptr())) p.reserve(static_cast<size_t>(PyDict_GET_SIZE(coords.ptr())));
    lumora::for_each_item(coords, [&](py::handle tag, py::handle entry) {
        // Nodes listed by any element are skipped, so only free nodes get a position, in the same
        // order PlotNodes visits them.
        if (used.contains(tag)) return;
        p.add(kit::point_of(entry));
    });
    kit::Stage st;
    st.add(std::move(p), "XX", "YY", "ZZ");
    st.build();
    return st;
}

}  // namespace

// Adds one Scatter3d marker trace for the tags in NodesTags that no element lists, or adds nothing
// when every node is used. The lists free and at are filled together, and every later per-node
// column is built from them by position, so they must stay in step.
py::object PlotNodes(py::object fig, py::object AllDataDict, py::object show_nodes_tag, py::object nodes_data_tag,
                     py::object nodes_data, py::object onhover_message, py::object nodes_tag_color_dict,
                     py::object nodes_tag_size_dict, py::object plotgray) {
    py::object tags = kit::item(AllDataDict, "NodesTags");
    py::object coords = kit::drawn_coords(AllDataDict);
    kit::TagIndex used(kit::item(AllDataDict, "AllEleNodes"));
    kit::Style colour(nodes_tag_color_dict), size(nodes_tag_size_dict);

    // Missing user data reads as an empty string: the caller's own list is lengthened.
    lumora::pad_with_empty_strings(nodes_data, py::len(nodes_data_tag));
    const bool hover = kit::on(onhover_message);

    std::vector<py::object> free;
    std::vector<kit::Point> at;
    kit::each(tags, [&](py::handle tag) {
        if (used.contains(tag)) return;
        at.push_back(kit::point(coords, tag));
        free.push_back(py::reinterpret_borrow<py::object>(tag));
    });
    // With no free node the figure is left untouched and no trace is added.
    if (free.empty()) return py::none();

    const size_t n = free.size();
    kit::XYZ xyz;
    xyz.reserve(n);
    for (const kit::Point &p : at) xyz.add(p);
    // Black is given as the default colour for the free nodes, and 4 as their default size below.
    colour.complete(py::str("black"));
    kit::Column Nodecolor, NodesSize;
    Nodecolor.reserve(n);
    for (const py::object &tag : free) Nodecolor.add(colour(tag));
    size.complete(py::int_(4));
    NodesSize.reserve(n);
    for (const py::object &tag : free) NodesSize.add(size(tag));

    py::list text(n);
    py::object hovertext = py::str("");
    if (hover) {
        kit::UserData user(nodes_data_tag, nodes_data);
        py::list h(n);
        for (size_t i = 0; i < n; ++i) h[i] = kit::to_py(kit::node_hover(free[i], at[i], user));
        hovertext = h;
    }
    const bool labels = kit::on(show_nodes_tag);
    // Labels show the tag only when show_nodes_tag is on; otherwise each entry is an empty string,
    // so text keeps one entry per marker.
    for (size_t i = 0; i < n; ++i) text[i] = labels ? free[i] : py::str("");

    kit::Stage st;
    st.add(std::move(xyz), "xx", "yy", "zz");
    st.add("Nodecolor", std::move(Nodecolor));
    st.add("NodesSize", std::move(NodesSize));
    st.build();

    // In shadow mode every marker takes kShadowColour instead of its per-tag colour, and the trace
    // is named ShadowNodes rather than the live Nodes name.
    const bool shadow = kit::shadow(plotgray);
    py::dict marker("size"_a = st["NodesSize"],
                    "color"_a = shadow ? py::object(py::str(kit::kShadowColour)) : st["Nodecolor"], "opacity"_a = 1);
    // Nothing is added when the staged columns came out empty.
    if (!st.filled()) return py::none();
    py::dict props(
        "x"_a = st["xx"], "y"_a = st["yy"], "z"_a = st["zz"], "text"_a = text, "textposition"_a = "top left",
        "textfont"_a = kit::font(14, "rgba(7, 111, 21, 1)"),
        "mode"_a = kit::off(show_nodes_tag) ? "markers" : "markers+text", "marker"_a = marker,
        "name"_a = shadow ? "ShadowNodes" : kit::live::Nodes.name, "hoverinfo"_a = hover ? "text" : "none",
        "hovertext"_a = hovertext,
        "hoverlabel"_a = kit::hoverlabel("rgba(0, 0, 0, 1)", "rgba(255, 0, 0, 1)", "rgba(255, 255, 255, 1)"),
        "showlegend"_a = false, "legendgroup"_a = kit::live::Nodes.group);
    fig.attr("add_trace")(kit::trace("Scatter3d", props));
    return py::none();
}

// Recomputes the free-node positions from NodeCoordDispDict. With no figure it returns the Nodes
// trace name paired with a fresh Scatter3d, empty when no node is free. With a figure it updates
// the live Nodes trace in place, and only when there are positions.
py::object UpdateNodes(py::object fig, py::object AllDataDict) {
    py::object coords = kit::item(AllDataDict, "NodeCoordDispDict");
    kit::TagIndex used(kit::item(AllDataDict, "AllEleNodes"));
    kit::Stage st = free_node_moves(coords, used);
    const bool filled = st.filled();
    py::dict xyz = filled ? py::dict("x"_a = st["XX"], "y"_a = st["YY"], "z"_a = st["ZZ"]) : kit::empty_xyz();
    if (kit::absent(fig)) return kit::pair({kit::live::Nodes.name}, {kit::trace("Scatter3d", xyz)});
    if (filled) kit::update(fig, kit::live::Nodes, xyz);
    return py::none();
}

}  // namespace tessel
