// The surface and solid layers of _Tessel: shells, volumes, their updates,
// the grey wire shadow and the legend.
#pragma once

#include "tessel/tessel.hpp"

namespace tessel {

// Parameters follow the order in which register_surface_layers names them for _PlotShellElements.
// Adding or moving one needs the same change in both places, or Python keywords bind to the wrong
// C++ parameter.
py::object plot_shell_elements(py::object fig, py::object all, py::object show_elemens_tag, py::object draw_nodes,
                               py::object show_nodes_tag, py::object nodes_data_tag, py::object nodes_data,
                               py::object elements_data_tag, py::object elements_data, py::object onhover_message,
                               py::object nodes_tag_color_dict, py::object ele_tag_color_dict,
                               py::object nodes_tag_size_dict, py::object plotgray);
// Bound as _UpdateShellElements with only the figure and the data dictionary.
py::object update_shell_elements(py::object fig, py::object all);

// Same parameter list as plot_shell_elements, bound as _PlotVolumeElements; both lists must stay
// in step with their py::arg names.
py::object plot_volume_elements(py::object fig, py::object all, py::object show_elemens_tag, py::object draw_nodes,
                                py::object show_nodes_tag, py::object nodes_data_tag, py::object nodes_data,
                                py::object elements_data_tag, py::object elements_data, py::object onhover_message,
                                py::object nodes_tag_color_dict, py::object ele_tag_color_dict,
                                py::object nodes_tag_size_dict, py::object plotgray);
// Bound as _UpdateVolumeElements with the figure and the data dictionary.
py::object update_volume_elements(py::object fig, py::object all);

// Bound as _PlotWireShadow.
py::object plot_wire_shadow(py::object fig, py::object all);
// The last parameter, supports_size, is bound under that same Python name for _PlotLegend.
py::object plot_legend(py::object fig, py::object all, py::object plot_integration_points, py::object plot_fibers,
                       py::object supports_size);

}  // namespace tessel
