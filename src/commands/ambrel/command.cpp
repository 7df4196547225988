/*
 * Draws the undeformed model. It binds Ambrel's options and runs the shared opening and option
 * steps, then reads the model once through _GetOpsData and frames the scene on its NodeCoordDict.
 * Each layer follows in its own guard, then the shared closing, the event annotation and the
 * output. A failure in reading the data or in framing ends the command with a printed message and
 * no figure. A failure in any later layer only prints its message, and the remaining layers still
 * run.
 */
#include "commands/ambrel/ambrel.hpp"

namespace ambrel {
using namespace pybind11::literals;
using lumora::eq_true;

void ambrel(py::args args, py::kwargs kwargs) {
    // Binding follows Python's rules, so a wrong call raises TypeError here, before anything is
    // drawn.
    chrome::Bound b = kSignature.bind(args, kwargs);
    chrome::refresh_logo(G);
    py::str title = chrome::link_title(b["title"]);
    chrome::Vetted v = chrome::option_steps(b);
    // When the tags are not [], the caller's own list is extended in place with '' up to the
    // length of the tags.
    py::object elements_data = chrome::fill_hover(b["elements_data_tag"], b["elements_data"]);
    py::object nodes_data = chrome::fill_hover(b["nodes_data_tag"], b["nodes_data"]);
    py::object plotmode = b["plotmode"];
    // plotmode is checked against kCommandModes before any data is read: 1 to 6 pass, while 7 or 8
    // raise ValueError here even though output knows them.
    py::object fig = chrome::new_figure(G, plotmode, chrome::kCommandModes);

    py::object data;
    // A false answer means the guard has already printed its message, so the command just returns.
    if (!chrome::guard("Err: Error in reading data from OpenSees or TCL data file", [&] {
            data = G.get("_GetOpsData")(v.tcl_datafile, "VerticalAxis"_a = b["vertical_axis"]);
        }))
        return;
    // Ends the command when the model has no nodes or has a node with a coordinate that is not
    // finite.
    if (!chrome::frame_model(G, fig, data, "NodeCoordDict")) return;

    chrome::LayerArgs a = chrome::layer_args(b, v, elements_data, nodes_data);
    py::object quivers = b["quivers_size"];
    // Only an int or a float size draws quivers; None or any other type skips the layer.
    if (lumora::is_exact_int(quivers) || lumora::is_exact_float(quivers))
        chrome::guard("Error in plotting quivers", [&] { G.get("_PlotQuivers")(fig, data, quivers); });
    chrome::guard("Error in plottig Fiber Sections", [&] {
        if (eq_true(b["plot_fibers"])) G.get("_PlotFiberSection")(fig, data);
    });
    chrome::guard("Error in plotting Nodes", [&] {
        G.get("_PlotNodes")(fig, data, a.show_nodes_tag, a.nodes_data_tag, a.nodes_data, a.onhover_message,
                            a.styles.nodes_color, a.styles.nodes_size, "plotgray"_a = false);
    });
    chrome::guard("Error in Plotting ZeroLenght Elements", [&] { chrome::element_layer(G, "_PlotZeroLengthElements", fig, data, a); });
    chrome::guard("Error in plotting Two Head Elements", [&] { chrome::element_layer(G, "_PlotTwoHeadElements", fig, data, a); });
    chrome::guard("Error in plotting Shell elements", [&] { chrome::element_layer(G, "_PlotShellElements", fig, data, a); });
    chrome::guard("Error in plotting Volume elements", [&] { chrome::element_layer(G, "_PlotVolumeElements", fig, data, a); });
    chrome::guard("Error in plotting Integration points", [&] {
        if (eq_true(b["plot_integration_points"])) G.get("_PlotIPoints")(fig, data);
    });
    chrome::guard("Error in plotting Legends", [&] {
        if (eq_true(b["plot_legends"]))
            G.get("_PlotLegend")(fig, data, b["plot_integration_points"], b["plot_fibers"], b["supports_size"]);
    });
    chrome::guard("Error in plotting constrained and retained nodes", [&] {
        // The rigid links take the vetted RGquivers_size and Shrink_Size, not the raw options.
        if (eq_true(b["show_constrained"]))
            G.get("_PlotRigids")(fig, data, b["constrained_size"], v.rgquivers_size, b["not_show_retained_list"],
                                 a.draw_nodes, a.show_nodes_tag, v.shrink_size, "plotgray"_a = false);
    });
    chrome::guard("Error in plotting supports", [&] {
        G.get("_PlotSupports")(fig, data, b["supports_size"], b["show_supports_desc"]);
    });

    chrome::close_figure(G, fig, title, b["fig_width"], b["fig_height"], chrome::Look{});
    // The event title and link were set once at import, so every figure of the session shows the
    // same text, anchored at the bottom-left corner of the paper.
    fig.attr("add_annotation")(
        "text"_a = py::str("<a href='{}' style='opacity:1'>Current Event: {}</a>").format(G.get("_EventLink"), G.get("_Event")),
        "font"_a = py::dict("size"_a = 10), "x"_a = 0, "y"_a = 0.0, "showarrow"_a = false, "xref"_a = "paper",
        "yref"_a = "paper", "xanchor"_a = "left", "yanchor"_a = "bottom");
    // Output comes last so that the annotation above is part of what is shown or written.
    chrome::output(G, fig, plotmode, b["image_type"], b["image_filename"]);
}

}  // namespace ambrel
