/*
 * Implements Oscilla, the mode-shape command. It binds and vets the options, checks plotmode, and
 * collects the model data and the chosen mode's eigen results through helpers looked up in G, the
 * module's globals. It refuses a mode whose eigenvalue is not positive and computes the period
 * 2π/√λ. It then draws the element layers, legends, rigid links and supports into a new figure and
 * outputs the figure with a title that gives the mode number and the rounded period.
 */
#include "commands/oscilla/oscilla.hpp"

namespace oscilla {
using namespace chrome;
using namespace pybind11::literals;

lumora::ModuleGlobals G;

// This runs during static initialisation, so an option named here with no default stops the
// library from loading.
const Signature kSignature = command_signature(
    "Oscilla",
    {
        "plotmode", "scale_factor", "mode_number", "round_digit", "draw_wire_shadow", "draw_nodes",
        "show_nodes_tag", "show_elemens_tag", "onhover_message", "title", "fig_width", "fig_height",
        "elements_data_tag", "elements_data", "nodes_data_tag", "nodes_data", "image_type", "image_filename",
        "plot_legends", "vertical_axis", "show_constrained", "not_show_retained_list", "constrained_size",
        "Nodes_color_tag", "Nodes_color", "Element_color_tag", "Elements_color", "Nodes_Size_tag", "Nodes_Size",
        "Elements_width", "supports_size", "show_supports_desc", "RGquivers_size", "Shrink_Size"
    },
    {{"title", d_str("Lumora ModeShape")}});

void oscilla(py::args args, py::kwargs kwargs) {
    Bound b = kSignature.bind(args, kwargs);
    refresh_logo(G);
    py::str title = link_title(b["title"]);
    Vetted v = option_steps(b);
    py::object plotmode = b["plotmode"];
    // Checked before collecting: a bad plotmode must not cost an eigen analysis.
    check_plotmode(plotmode, kCommandModes);

    py::object vertical = b["vertical_axis"], mode = b["mode_number"], digits = b["round_digit"];
    // Both collectors get the same vertical axis and data file, so the eigen results match the
    // model data read here.
    py::object data = G.get("_GetOpsData")(v.tcl_datafile, "VerticalAxis"_a = vertical);
    py::object shape = G.get("_GetOpsEigens")(data, mode, digits, b["scale_factor"], "VerticalAxis"_a = vertical,
                                             "dataFile"_a = v.tcl_datafile);
    if (shape.is_none()) return;  // the collector has said why
    // merged copies data and updates the copy with shape, so a key present in both takes shape's
    // value.
    data = merged(data, shape);

    // A zero or negative eigenvalue has no real period: say so instead of drawing a
    // title with a complex number or nan in it.
    py::object eigen = data["EigenValues"][py::int_(-1)];
    // The negated comparison also catches NaN, since NaN > 0 is false.
    if (!(eigen > py::int_(0))) {
        lumora::print("Err: The eigenvalue of mode " + lumora::str(mode) + " is " + lumora::repr(eigen) +
                      ", so the mode has no real period and no Mode shape is shown");
        return;
    }
    // eigen ** 0.5 raises (an int too large for a float overflows): let that error reach the caller.
    py::object root = py::reinterpret_steal<py::object>(PyNumber_Power(eigen.ptr(), py::float_(0.5).ptr(), Py_None));
    if (!root) throw py::error_already_set();
    py::object period = py::float_(2.0) * G.get("_math").attr("pi") / root;

    py::object elements_data = fill_hover(b["elements_data_tag"], b["elements_data"]);
    py::object fig = new_figure(G, plotmode, kCommandModes);
    // The displaced coordinates set the frame; on failure a message has already been printed.
    if (!frame_model(G, fig, data, "NodeCoordDispDict")) return;

    LayerArgs a = layer_args(b, v, elements_data, b["nodes_data"]);
    guard("Error in ModeShape Plotting", [&] {
        if (lumora::eq_true(b["draw_wire_shadow"])) G.get("_PlotWireShadow")(fig, data);
        // element_layer passes width and shrink only to the zero-length and two-head layers.
        for (const char *layer : {"_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
                                  "_PlotVolumeElements"})
            element_layer(G, layer, fig, data, a);
    });
    legend_links_supports(G, fig, data, b, v, a);

    // This is Python's round, so round(1.00003, 4) gives 1.0 for the title.
    py::object rounded = py::module_::import("builtins").attr("round")(period, digits);
    py::str text = py::str("{}<br> Mode Number {}<br> Tn={} Sec").format(title, mode, rounded);
    Look look;
    look.title_y = 0.97;
    look.title_size = 15;
    look.logo_y = 0.86;
    // The title, logo placement and figure size are applied before the figure is output.
    close_figure(G, fig, text, b["fig_width"], b["fig_height"], look);
    output(G, fig, plotmode, b["image_type"], b["image_filename"]);
}

}  // namespace oscilla
