// The grey wire shadow of the undeformed model and the legend-only entries.
#include "tessel/layers/surfaces.hpp"
#include "tessel/layers/surfkit.hpp"

namespace tessel {



// Draws the undeformed model as a grey shadow by calling each layer on a copy of all that lacks
// NodeCoordDispDict. The nodes, two-node, zero-length, shell and volume layers are each called
// once with inert options.
py::object plot_wire_shadow(py::object fig, py::object all) {
    // Without the displaced coordinates every layer draws at NodeCoordDict.
    py::dict copy;
    py::str disp("NodeCoordDispDict");
    lumora::for_each_item(all, [&](py::handle key, py::handle value) {
        // The copy holds every key of all except the displacement entry.
        if (!lumora::eq(key, disp)) copy[key] = value;
    });
    // Inert options: grey, unlabelled, without hover, at full length; the
    // same lists and dictionaries go to every layer.
    py::object no = py::bool_(false), yes = py::bool_(true);
    py::list nodes_data_tag, nodes_data, elements_data_tag, elements_data;
    py::dict node_colors, ele_colors, node_sizes;
    py::int_ width(3), shrink(1);

    // The last argument, true, is plotgray, which selects each layer's shadow style.
    G.get("_PlotNodes")(fig, copy, no, nodes_data_tag, nodes_data, no, node_colors, node_sizes, yes);
    // Both layers take the sixteen-parameter list in the same order; width 3 and shrink 1 are
    // passed as elements_width and Shrink_Size.
    for (const char *layer : {"_PlotZeroLengthElements", "_PlotTwoHeadElements"})
        G.get(layer)(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag, elements_data, no,
                     node_colors, ele_colors, node_sizes, width, shrink, yes);
    using Layer = decltype(&plot_shell_elements);
    const std::pair<const char *, Layer> own[] = {{"_PlotShellElements", &plot_shell_elements},
                                                  {"_PlotVolumeElements", &plot_volume_elements}};
    for (const auto &[name, layer] : own) {
        // When the test holds, the C++ layer is called directly; otherwise the looked-up callable
        // gets the same fourteen arguments.
        if (G.unchanged(name))
            layer(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag, elements_data, no, node_colors,
                  ele_colors, node_sizes, yes);
        else
            G.get(name)(fig, copy, no, no, no, nodes_data_tag, nodes_data, elements_data_tag, elements_data, no,
                        node_colors, ele_colors, node_sizes, yes);
    }
    return py::none();
}

namespace {

// Reports whether any value of the mapping satisfies holds. The || stops calling holds once a
// match is found, but every value is still iterated.
bool any_value(py::handle table, bool (*holds)(py::handle)) {
    bool found = false;
    kit::each(table.attr("values")(), [&](py::handle v) { found = found || holds(v); });
    return found;
}

}  // namespace

// Adds one legend-only Scatter3d per kind present in the model. Each has a single None point, so
// nothing is drawn but the legend entry appears in its group.
py::object plot_legend(py::object fig, py::object all, py::object plot_integration_points, py::object plot_fibers,
                       py::object supports_size) {
    py::object two_head = kit::item(all, "TwoHeadElements");
    py::object locations = kit::item(all, "EleSectionLocations");
    py::object fibers = kit::item(all, "EleFiberData");
    py::object nodes = kit::item(all, "NodesTags");
    py::object ele_nodes = kit::item(all, "AllEleNodes");
    py::object zero = kit::item(all, "ZeroElements");
    py::object shells = kit::item(all, "ShellElements");
    py::object volumes = kit::item(all, "VolumeElements");
    py::object retained = kit::item(all, "RetainedNodes");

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
        fig.attr("add_trace")(kit::trace("Scatter3d", kw));
    };
    if (py::len(retained) > 0) entry("Constrained", "Constrained", true, py::str("rgb(0, 179, 0)"));
    // The IP Points entry needs at least one non-None section location and plot_integration_points
    // on.
    if (any_value(locations, [](py::handle v) { return !lumora::is_none(v); }) &&
        kit::on(plot_integration_points))
        entry("IP Points", "IP Points", false, py::str("rgba(153, 0, 0, 1)"));
    if (any_value(fibers, [](py::handle v) { return !kit::is_empty_list(v); }) && kit::on(plot_fibers))
        entry("Fiber Sections", "Fiber Sections", false, surf::getitem(G.get("collist"), py::int_(0)));
    kit::TagIndex used(ele_nodes);
    bool free = false;
    // Free nodes are found with the same test as PlotNodes: a tag in NodesTags that AllEleNodes
    // lacks.
    kit::each(nodes, [&](py::handle t) { free = free || !used.contains(t); });
    if (free) entry("Free Nodes", "Nodes", true, py::str("black"));
    if (!kit::is_empty_list(zero)) entry("Zero Elements", "Zero Elements", false, py::str("rgb(128, 0, 0)"));
    if (!kit::is_empty_list(two_head)) entry("Frame Elements", "Frame Elements", true, py::str("black"));
    if (!kit::is_empty_list(shells)) entry("Shell Elements", "Shell Elements", true, py::str("rgba(0,150,0,0.5)"));
    if (!kit::is_empty_list(volumes))
        entry("Volume Elements", "Volume Elements", true, py::str("rgba(0, 218, 245, 0.35)"));
    // Both support entries are added whenever supports_size is not None.
    if (!lumora::is_none(supports_size)) {
        entry("Trans-Supports", "Trans-Supports", true, py::str("green"));
        entry("Rot-Supports", "Rot-Supports", true, py::str("blue"));
    }
    return py::none();
}

}  // namespace tessel
