#include "commands/bendra/bendra.hpp"

namespace bendra {
using namespace chrome;
using namespace pybind11::literals;

lumora::ModuleGlobals G;

const Signature kSignature("Bendra", {
    {"plotmode", d_int(3)},
    {"scale_factor", d_int(1)},
    {"draw_wire_shadow", d_bool(true)},
    {"draw_nodes", d_bool(true)},
    {"show_nodes_tag", d_bool(false)},
    {"show_elemens_tag", d_bool(false)},
    {"onhover_message", d_bool(false)},
    {"title", d_str("Lumora Deformation")},
    {"fig_width", d_int(1000)},
    {"fig_height", d_int(800)},
    {"elements_data_tag", d_list()},
    {"elements_data", d_list()},
    {"nodes_data_tag", d_list()},
    {"nodes_data", d_list()},
    {"image_type", d_none()},
    {"image_filename", d_str("Lumora")},
    {"tresholdslist", d_none()},
    {"plot_legends", d_bool(false)},
    {"vertical_axis", d_int(3)},
    {"show_constrained", d_bool(false)},
    {"not_show_retained_list", d_list()},
    {"constrained_size", d_int(6)},
    {"Nodes_color_tag", d_list()},
    {"Nodes_color", d_list()},
    {"Element_color_tag", d_list()},
    {"Elements_color", d_list()},
    {"Nodes_Size_tag", d_list()},
    {"Nodes_Size", d_list()},
    {"Elements_width", d_int(3)},
    {"supports_size", d_none()},
    {"show_supports_desc", d_bool(true)},
    {"RGquivers_size", d_int(0)},
    {"Shrink_Size", d_int(1)},
});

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
            py::object vertical = b["vertical_axis"];
            py::object model = G.get("_GetOpsData")(v.tcl_datafile, "VerticalAxis"_a = vertical);
            py::object disp = G.get("_GetOpsDisp")(model, b["scale_factor"], vertical, v.tcl_datafile);
            data = merged(model, disp);
        }))
        return;
    py::object coords = data["NodeCoordDispDict"];
    if (py::len(coords) == 0) {
        lumora::print("Err: The model has no nodes to draw");
        return;
    }
    frame(G, fig, ranges(coords), data["DimNumb"]);

    LayerArgs a = layer_args(b, v, elements_data, b["nodes_data"]);
    if (lumora::eq_true(b["draw_wire_shadow"]))
        guard("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    guard("Error in Plotting ZeroLenght Elements", [&] { element_layer(G, "_PlotZeroLengthElements", fig, data, a); });
    guard("Error in plotting Two Head Elements", [&] { element_layer(G, "_PlotTwoHeadElements", fig, data, a); });
    guard("Error in plotting Shell elements", [&] { element_layer(G, "_PlotShellElements", fig, data, a); });
    guard("Error in plotting Volume elements", [&] { element_layer(G, "_PlotVolumeElements", fig, data, a); });
    legend_links_supports(G, fig, data, b, v, a);

    close_figure(G, fig, title, b["fig_width"], b["fig_height"], Look{});
    output(G, fig, plotmode, b["image_type"], b["image_filename"]);
}

}  // namespace bendra
