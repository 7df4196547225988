/*
 * VigilanObj draws the model once into a new figure and keeps that figure and its data in the
 * module globals, where VigilanUpdate later reads them. It binds plotmode, resolves every option
 * through _SetKWarg against a fresh defaults table, and refuses a bad mode before any state
 * changes. It then reads the model data, fits boundaries and zoom, and draws each layer inside its
 * own guard. Last, it closes the figure and sends it out according to plotmode.
 */
#include "common/extent.hpp"
#include "vigilan/vigilan.hpp"

namespace vigilan {
using namespace pybind11::literals;

// The one instance behind the extern declaration; the module binds it at load.
lumora::ModuleGlobals G;

namespace {

// The live figure's options with their defaults, in the order they are read.
const chrome::Signature &live_options() {
    using namespace chrome;
    // Built once, on the first call, and kept for the process; only title gets an explicit default
    // in this list.
    static const Signature sig = command_signature(
        "VigilanObj",
        {
            "draw_wire_shadow", "fig_width", "fig_height", "draw_nodes", "show_nodes_tag", "show_elemens_tag",
            "onhover_message", "title", "image_type", "image_filename", "plot_legends", "vertical_axis",
            "show_constrained", "not_show_retained_list", "constrained_size", "Nodes_color_tag", "Nodes_color",
            "Element_color_tag", "Elements_color", "Nodes_Size_tag", "Nodes_Size", "Elements_width",
            "supports_size", "show_supports_desc"
        },
        {{"title", d_str("Lumora Vigilan")}});
    return sig;
}

// 1, 2, 3 and 7 draw into a widget figure, 4, 5, 6 and 8 into a plain one.
const chrome::FigureModes kLiveModes{{1, 2, 3, 7}, {4, 5, 6, 8}};

const chrome::Signature &live_call() {
    // plotmode falls back to 7 when the caller omits it.
    static const chrome::Signature sig("VigilanObj", {{"plotmode", chrome::d_int(7)}});
    return sig;
}

}  // namespace

py::object VigilanObj(py::args args, py::kwargs kwargs) {
    chrome::Bound call = live_call().bind(args, kwargs);
    py::object plotmode = call["plotmode"];
    // The logo is refreshed before anything is drawn.
    chrome::refresh_logo(G);
    // kwArgsDefaults is a new table (with new lists) at every call; each option is looked up
    // through _SetKWarg, and the values found are bound by name for the steps below.
    const chrome::Signature &sig = live_options();
    py::dict defaults;
    for (const chrome::Param &p : sig.params()) defaults[p.name] = p.dflt.make();
    py::dict found;
    py::object setkw = G.get("_SetKWarg");
    for (const chrome::Param &p : sig.params()) found[p.name] = setkw(p.name, call.kwargs(), defaults);
    // With no positional arguments, the options are bound purely by name, so each o[...] below
    // reads the resolved value.
    chrome::Bound o = sig.bind(py::args(), py::kwargs(found));

    py::object title = chrome::link_title(o["title"]);
    chrome::StyleDicts styles = chrome::style_dicts(o);

    // A mode with no figure class would leave the previous live figure to receive this call's
    // background, layers and layout: refuse it before any live state changes.
    chrome::check_plotmode(plotmode, kLiveModes);

    // These two globals are written only after the mode check; VigilanUpdate reads them for
    // _GetOpsDisp and _UpdatePlotRigids.
    G.set("GVerticalAxis", o["vertical_axis"]);
    G.set("Gnot_show_retained_list", o["not_show_retained_list"]);

    py::object fig = chrome::new_figure(G, plotmode, kLiveModes);
    G.set("_figReal", fig);

    py::object data;
    // When reading fails, nothing is drawn and _allData keeps its previous contents.
    if (!chrome::guard(kReadError, [&] { data = G.get("_GetOpsData")("", "VerticalAxis"_a = o["vertical_axis"]); }))
        return py::none();
    // Node coordinates that are not finite stop the draw before the new data is stored.
    if (!chrome::finite_nodes(data["NodeCoordDict"], chrome::kCoordinate)) return py::none();
    G.set("_allData", data);

    // The three extents are passed in the same order to both _SetBoudaries and _Setzoom.
    auto r = lumora::extents(data["NodeCoordDict"].attr("values")());
    py::object dim = data["DimNumb"];
    G.get("_SetBoudaries")(fig, r[0], r[1], r[2], dim);
    G.get("_Setzoom")(fig, r[0], r[1], r[2], dim);

    // Every layer gets empty tag and data lists, the hover message and the three style dicts, with
    // plotgray false. Line layers (zero-length and two-head) also get the element width and a
    // Shrink_Size of 1.
    auto element_layer = [&](const char *layer, bool line_layer) {
        py::dict kw("nodes_data_tag"_a = py::list(), "nodes_data"_a = py::list(), "elements_data_tag"_a = py::list(),
                    "elements_data"_a = py::list(), "onhover_message"_a = o["onhover_message"],
                    "nodes_tag_color_dict"_a = styles.nodes_color, "ele_tag_color_dict"_a = styles.ele_color,
                    "nodes_tag_size_dict"_a = styles.nodes_size);
        if (line_layer) {
            kw["elements_width"] = o["Elements_width"];
            kw["Shrink_Size"] = 1;
        }
        kw["plotgray"] = false;
        G.get(layer)(fig, data, o["show_elemens_tag"], o["draw_nodes"], o["show_nodes_tag"], **kw);
    };
    // The wire shadow is drawn only when the option is exactly true.
    if (lumora::eq_true(o["draw_wire_shadow"]))
        chrome::guard("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    // Each layer sits in its own guard, so a failure prints that layer's message and the later
    // layers are still drawn.
    chrome::guard("Error in Plotting ZeroLenght Elements", [&] { element_layer("_PlotZeroLengthElements", true); });
    chrome::guard("Error in plotting Two Head Elements", [&] { element_layer("_PlotTwoHeadElements", true); });
    chrome::guard("Error in plotting Shell elements", [&] { element_layer("_PlotShellElements", false); });
    chrome::guard("Error in plotting Volume elements", [&] { element_layer("_PlotVolumeElements", false); });
    chrome::guard("Error in plotting Legends", [&] {
        if (lumora::eq_true(o["plot_legends"]))
            G.get("_PlotLegend")(fig, data, "plot_integration_points"_a = false, "plot_fibers"_a = false,
                                 "supports_size"_a = o["supports_size"]);
    });
    chrome::guard("Error in plotting constrained and retained nodes", [&] {
        if (lumora::eq_true(o["show_constrained"]))
            G.get("_PlotRigids")(fig, data, o["constrained_size"], 0, o["not_show_retained_list"], o["draw_nodes"],
                                 o["show_nodes_tag"], "Shrink_Size"_a = 1, "plotgray"_a = false);
    });
    chrome::guard("Error in plotting supports",
                  [&] { G.get("_PlotSupports")(fig, data, o["supports_size"], o["show_supports_desc"]); });

    // Closing uses the default Look; output then shows, plots or displays the figure by plotmode.
    chrome::close_figure(G, fig, title, o["fig_width"], o["fig_height"], chrome::Look{});
    chrome::output(G, fig, plotmode, o["image_type"], o["image_filename"]);
    return py::none();
}

}  // namespace vigilan
