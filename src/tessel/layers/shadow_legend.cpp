// The grey wire shadow of the undeformed model and the legend-only entries.
#include "tessel/layers/surfaces.hpp"
#include "tessel/layers/surfkit.hpp"

namespace tessel {

using namespace surf;

py::object plot_wire_shadow(py::object fig, py::object all) {
    // Without the displaced coordinates every layer draws at NodeCoordDict.
    py::dict copy;
    py::str disp("NodeCoordDispDict");
    for (py::handle kv : all.attr("items")()) {
        py::object key = item(kv, 0);
        if (!lumora::eq(key, disp)) copy[key] = item(kv, 1);
    }
    // Inert options: grey, unlabelled, without hover, at full length; the
    // same lists and dictionaries go to every layer.
    py::object no = py::bool_(false), yes = py::bool_(true);
    py::list nodes_data_tag, nodes_data, elements_data_tag, elements_data;
    py::dict node_colors, ele_colors, node_sizes;
    py::int_ width(3), shrink(1);

    G.get("_PlotNodes")(fig, copy, no, nodes_data_tag, nodes_data, no, node_colors, node_sizes, yes);
    for (const char *layer : {"_PlotZeroLengthElements", "_PlotTwoHeadElements"})
        G.get(layer)(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag, elements_data, no,
                     node_colors, ele_colors, node_sizes, width, shrink, yes);
    if (G.unchanged("_PlotShellElements"))
        plot_shell_elements(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag, elements_data, no,
                            node_colors, ele_colors, node_sizes, yes);
    else
        G.get("_PlotShellElements")(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag,
                                    elements_data, no, node_colors, ele_colors, node_sizes, yes);
    if (G.unchanged("_PlotVolumeElements"))
        plot_volume_elements(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag, elements_data, no,
                             node_colors, ele_colors, node_sizes, yes);
    else
        G.get("_PlotVolumeElements")(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag,
                                     elements_data, no, node_colors, ele_colors, node_sizes, yes);
    return py::none();
}

namespace {

bool any_value(py::handle table, bool (*holds)(py::handle)) {
    for (py::handle v : table.attr("values")())
        if (holds(v)) return true;
    return false;
}

// Whether some tag of `tags` is not in `members` (a list, searched by a set
// of its items when they can all be hashed).
bool some_missing(py::handle tags, py::handle members) {
    py::object probe = py::reinterpret_borrow<py::object>(members);
    if (PyList_CheckExact(members.ptr())) {
        PyObject *s = PySet_New(members.ptr());
        if (s)
            probe = py::reinterpret_steal<py::object>(s);
        else
            PyErr_Clear();
    }
    for (py::handle t : tags)
        if (!contains(probe, t)) return true;
    return false;
}

}  // namespace

py::object plot_legend(py::object fig, py::object all, py::object plot_integration_points, py::object plot_fibers,
                       py::object supports_size) {
    py::object two_head = getitem(all, "TwoHeadElements");
    py::object locations = getitem(all, "EleSectionLocations");
    py::object fibers = getitem(all, "EleFiberData");
    py::object nodes = getitem(all, "NodesTags");
    py::object ele_nodes = getitem(all, "AllEleNodes");
    py::object zero = getitem(all, "ZeroElements");
    py::object shells = getitem(all, "ShellElements");
    py::object volumes = getitem(all, "VolumeElements");
    py::object retained = getitem(all, "RetainedNodes");

    auto entry = [&](const char *name, const char *group, bool lines, py::object colour) {
        auto nowhere = [] {
            py::list l;
            l.append(py::none());
            return l;
        };
        py::dict style, kw;
        style["color"] = colour;
        kw["x"] = nowhere();
        kw["y"] = nowhere();
        kw["z"] = nowhere();
        kw["mode"] = lines ? "lines" : "markers";
        kw[lines ? "line" : "marker"] = style;
        kw["name"] = name;
        kw["showlegend"] = true;
        kw["legendgroup"] = group;
        fig.attr("add_trace")(G.get("_go").attr("Scatter3d")(**kw));
    };
    const py::list empty;
    if (py::len(retained) > 0) entry("Constrained", "Constrained", true, py::str("rgb(0, 179, 0)"));
    if (any_value(locations, [](py::handle v) { return !lumora::is_none(v); }) &&
        lumora::eq_true(plot_integration_points))
        entry("IP Points", "IP Points", false, py::str("rgba(153, 0, 0, 1)"));
    if (any_value(fibers, [](py::handle v) { return !lumora::eq(v, py::list()); }) && lumora::eq_true(plot_fibers))
        entry("Fiber Sections", "Fiber Sections", false, item(G.get("collist"), 0));
    if (some_missing(nodes, ele_nodes)) entry("Free Nodes", "Nodes", true, py::str("black"));
    if (!lumora::eq(zero, empty)) entry("Zero Elements", "Zero Elements", false, py::str("rgb(128, 0, 0)"));
    if (!lumora::eq(two_head, empty)) entry("Frame Elements", "Frame Elements", true, py::str("black"));
    if (!lumora::eq(shells, empty)) entry("Shell Elements", "Shell Elements", true, py::str("rgba(0,150,0,0.5)"));
    if (!lumora::eq(volumes, empty))
        entry("Volume Elements", "Volume Elements", true, py::str("rgba(0, 218, 245, 0.35)"));
    if (!lumora::is_none(supports_size)) {
        entry("Trans-Supports", "Trans-Supports", true, py::str("green"));
        entry("Rot-Supports", "Rot-Supports", true, py::str("blue"));
    }
    return py::none();
}

}  // namespace tessel
