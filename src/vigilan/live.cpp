#include "common/extent.hpp"
#include "common/guard.hpp"
#include "vigilan/vigilan.hpp"

namespace vigilan {
using namespace pybind11::literals;

lumora::ModuleGlobals G;

namespace {

// The options of the live figure with their defaults, a new table (and new lists) per call.
py::dict live_defaults() {
    py::dict d;
    d["draw_wire_shadow"] = true;
    d["fig_width"] = 1000;
    d["fig_height"] = 800;
    d["draw_nodes"] = true;
    d["show_nodes_tag"] = false;
    d["show_elemens_tag"] = false;
    d["onhover_message"] = false;
    d["title"] = "Lumora Vigilan";
    d["image_type"] = py::none();
    d["image_filename"] = "Lumora";
    d["plot_legends"] = false;
    d["vertical_axis"] = 3;
    d["show_constrained"] = false;
    d["not_show_retained_list"] = py::list();
    d["constrained_size"] = 6;
    d["Nodes_color_tag"] = py::list();
    d["Nodes_color"] = py::list();
    d["Element_color_tag"] = py::list();
    d["Elements_color"] = py::list();
    d["Nodes_Size_tag"] = py::list();
    d["Nodes_Size"] = py::list();
    d["Elements_width"] = 3;
    d["supports_size"] = py::none();
    d["show_supports_desc"] = true;
    return d;
}

// plotmode 1 to 8 by equality (7.0 is 7); 0 for any other value.
int live_mode(py::handle plotmode) {
    for (int k = 1; k <= 8; ++k)
        if (lumora::eq(plotmode, py::int_(k))) return k;
    return 0;
}

}  // namespace

py::object VigilanObj(py::object plotmode, py::kwargs kwargs) {
    G.get("_kl")();
    py::dict defaults = live_defaults();
    py::dict o;
    py::object setkw = G.get("_SetKWarg");
    for (auto item : defaults) o[item.first] = setkw(item.first, kwargs, defaults);

    py::object title = link_title(o["title"]);
    StyleDicts styles = style_dicts(o);

    // A mode with no figure class would leave the previous live figure to receive this call's
    // background, layers and layout: refuse it before any live state changes.
    int mode = live_mode(plotmode);
    if (!mode)
        throw py::value_error("plotmode of VigilanObj takes only a value from 1 to 8, not " + lumora::repr(plotmode));

    G.set("GVerticalAxis", o["vertical_axis"]);
    G.set("Gnot_show_retained_list", o["not_show_retained_list"]);

    py::object go = G.get("_go");
    bool widget = mode == 1 || mode == 2 || mode == 3 || mode == 7;
    py::object fig = go.attr(widget ? "FigureWidget" : "Figure")();
    G.set("_figReal", fig);
    fig.attr("update_layout")("plot_bgcolor"_a = "white");

    py::object data;
    if (!lumora::guarded(kReadError, [&] { data = G.get("_GetOpsData")("", "VerticalAxis"_a = o["vertical_axis"]); }))
        return py::none();
    G.set("_allData", data);

    auto r = lumora::extents(data["NodeCoordDict"].attr("values")());
    py::object dim = data["DimNumb"];
    G.get("_SetBoudaries")(fig, r[0], r[1], r[2], dim);
    G.get("_Setzoom")(fig, r[0], r[1], r[2], dim);

    auto element_layer = [&](const char *layer, bool line_layer) {
        py::dict kw("nodes_data_tag"_a = py::list(), "nodes_data"_a = py::list(), "elements_data_tag"_a = py::list(),
                    "elements_data"_a = py::list(), "onhover_message"_a = o["onhover_message"],
                    "nodes_tag_color_dict"_a = styles.node_colors, "ele_tag_color_dict"_a = styles.element_colors,
                    "nodes_tag_size_dict"_a = styles.node_sizes);
        if (line_layer) {
            kw["elements_width"] = o["Elements_width"];
            kw["Shrink_Size"] = 1;
        }
        kw["plotgray"] = false;
        G.get(layer)(fig, data, o["show_elemens_tag"], o["draw_nodes"], o["show_nodes_tag"], **kw);
    };
    if (lumora::eq_true(o["draw_wire_shadow"]))
        lumora::guarded("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    lumora::guarded("Error in Plotting ZeroLenght Elements", [&] { element_layer("_PlotZeroLengthElements", true); });
    lumora::guarded("Error in plotting Two Head Elements", [&] { element_layer("_PlotTwoHeadElements", true); });
    lumora::guarded("Error in plotting Shell elements", [&] { element_layer("_PlotShellElements", false); });
    lumora::guarded("Error in plotting Volume elements", [&] { element_layer("_PlotVolumeElements", false); });
    lumora::guarded("Error in plotting Legends", [&] {
        if (lumora::eq_true(o["plot_legends"]))
            G.get("_PlotLegend")(fig, data, "plot_integration_points"_a = false, "plot_fibers"_a = false,
                                 "supports_size"_a = o["supports_size"]);
    });
    lumora::guarded("Error in plotting constrained and retained nodes", [&] {
        if (lumora::eq_true(o["show_constrained"]))
            G.get("_PlotRigids")(fig, data, o["constrained_size"], 0, o["not_show_retained_list"], o["draw_nodes"],
                                 o["show_nodes_tag"], "Shrink_Size"_a = 1, "plotgray"_a = false);
    });
    lumora::guarded("Error in plotting supports",
            [&] { G.get("_PlotSupports")(fig, data, o["supports_size"], o["show_supports_desc"]); });

    finish_figure(fig, title, o, mode);
    return py::none();
}

}  // namespace vigilan
