/*
 * Draws the deformed shape. It runs the same opening and option steps as the model figure, then
 * merges the model data with its displacements scaled by scale_factor, and frames the scene on
 * NodeCoordDispDict. The wire shadow, the element layers and the shared legend, links and supports
 * follow, then the closing and the output. Only the element hover list is filled; nodes_data
 * reaches the layers as given.
 */
#include "commands/bendra/bendra.hpp"

namespace bendra {
using namespace chrome;
using namespace pybind11::literals;

// Empty until the Bendra module init binds it.
lumora::ModuleGlobals G;

// title is the only default stated here; every other option takes its shared default.
const Signature kSignature = command_signature(
    "Bendra",
    {
        "plotmode", "scale_factor", "draw_wire_shadow", "draw_nodes", "show_nodes_tag", "show_elemens_tag",
        "onhover_message", "title", "fig_width", "fig_height", "elements_data_tag", "elements_data",
        "nodes_data_tag", "nodes_data", "image_type", "image_filename", "tresholdslist", "plot_legends",
        "vertical_axis", "show_constrained", "not_show_retained_list", "constrained_size", "Nodes_color_tag",
        "Nodes_color", "Element_color_tag", "Elements_color", "Nodes_Size_tag", "Nodes_Size", "Elements_width",
        "supports_size", "show_supports_desc", "RGquivers_size", "Shrink_Size"
    },
    {{"title", d_str("Lumora Deformation")}});

void bendra(py::args args, py::kwargs kwargs) {
    Bound b = kSignature.bind(args, kwargs);
    refresh_logo(G);
    py::str title = link_title(b["title"]);
    Vetted v = option_steps(b);
    py::object elements_data = fill_hover(b["elements_data_tag"], b["elements_data"]);
    py::object plotmode = b["plotmode"];
    py::object fig = new_figure(G, plotmode, kCommandModes);

    py::object data;
    if (!guard("Err: Error in reading data from OpenSees or TCL data file", [&] {
            // The same vertical axis goes to both the model read and the displacement read.
            py::object vertical = b["vertical_axis"];
            py::object model = G.get("_GetOpsData")(v.tcl_datafile, "VerticalAxis"_a = vertical);
            py::object disp = G.get("_GetOpsDisp")(model, b["scale_factor"], vertical, v.tcl_datafile);
            // A new dict in which each key of the displacement result overrides the same key of
            // the model data.
            data = merged(model, disp);
        }))
        return;
    // A diverged analysis with a NaN displaced node ends here with a message and no figure.
    if (!frame_model(G, fig, data, "NodeCoordDispDict")) return;

    LayerArgs a = layer_args(b, v, elements_data, b["nodes_data"]);
    // The flag is tested outside the guard; only the drawing itself is guarded.
    if (lumora::eq_true(b["draw_wire_shadow"]))
        guard("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    guard("Error in Plotting ZeroLenght Elements", [&] { element_layer(G, "_PlotZeroLengthElements", fig, data, a); });
    guard("Error in plotting Two Head Elements", [&] { element_layer(G, "_PlotTwoHeadElements", fig, data, a); });
    guard("Error in plotting Shell elements", [&] { element_layer(G, "_PlotShellElements", fig, data, a); });
    guard("Error in plotting Volume elements", [&] { element_layer(G, "_PlotVolumeElements", fig, data, a); });
    // Each of the three is in its own guard, and the legend leaves out integration points and
    // fibres.
    legend_links_supports(G, fig, data, b, v, a);

    // Unlike Ambrel, no event annotation is added between the closing and the output.
    close_figure(G, fig, title, b["fig_width"], b["fig_height"], Look{});
    output(G, fig, plotmode, b["image_type"], b["image_filename"]);
}

}  // namespace bendra
