/*
 * Registers the shell, volume, wire-shadow and legend functions on module m under underscore
 * names. Each C++ function is bound with keyword names listed in the same order as its parameters.
 */
#include "tessel/layers/surfaces.hpp"

namespace tessel {

void register_surface_layers(py::module_ &m) {
    // These keyword names, the spelling show_elemens_tag included, are what Python callers pass.
    // Renaming one changes the Python signature, and the list must keep the parameter order of
    // plot_shell_elements.
    m.def("_PlotShellElements", &plot_shell_elements, py::arg("fig"), py::arg("AllDataDict"),
          py::arg("show_elemens_tag"), py::arg("draw_nodes"), py::arg("show_nodes_tag"), py::arg("nodes_data_tag"),
          py::arg("nodes_data"), py::arg("elements_data_tag"), py::arg("elements_data"), py::arg("onhover_message"),
          py::arg("nodes_tag_color_dict"), py::arg("ele_tag_color_dict"), py::arg("nodes_tag_size_dict"),
          py::arg("plotgray"));
    // The Update bindings take only the figure and the data dictionary.
    m.def("_UpdateShellElements", &update_shell_elements, py::arg("fig"), py::arg("AllDataDict"));
    m.def("_PlotVolumeElements", &plot_volume_elements, py::arg("fig"), py::arg("AllDataDict"),
          py::arg("show_elemens_tag"), py::arg("draw_nodes"), py::arg("show_nodes_tag"), py::arg("nodes_data_tag"),
          py::arg("nodes_data"), py::arg("elements_data_tag"), py::arg("elements_data"), py::arg("onhover_message"),
          py::arg("nodes_tag_color_dict"), py::arg("ele_tag_color_dict"), py::arg("nodes_tag_size_dict"),
          py::arg("plotgray"));
    m.def("_UpdateVolumeElements", &update_volume_elements, py::arg("fig"), py::arg("AllDataDict"));
    m.def("_PlotWireShadow", &plot_wire_shadow, py::arg("fig"), py::arg("AllDataDict"));
    // The legend takes supports_size as its fifth argument, beside the integration-point and fiber
    // switches.
    m.def("_PlotLegend", &plot_legend, py::arg("fig"), py::arg("AllDataDict"), py::arg("plot_integration_points"),
          py::arg("plot_fibers"), py::arg("supports_size"));
}

}  // namespace tessel
