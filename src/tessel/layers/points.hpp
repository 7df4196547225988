// Free-node, support and rigid-link layers with their Update functions.
#pragma once

#include "tessel/layers/toolkit.hpp"

namespace tessel {

// Draws the free nodes into fig; plotgray switches on the grey shadow style.
py::object PlotNodes(py::object fig, py::object AllDataDict, py::object show_nodes_tag, py::object nodes_data_tag,
                     py::object nodes_data, py::object onhover_message, py::object nodes_tag_color_dict,
                     py::object nodes_tag_size_dict, py::object plotgray);
// Returns a (names, traces) pair when fig is absent; otherwise it updates fig in place and returns
// None.
py::object UpdateNodes(py::object fig, py::object AllDataDict);

py::object PlotSupports(py::object fig, py::object AllDataDict, py::object supports_size,
                        py::object show_supports_desc);
py::object UpdateSupports(py::object fig, py::object AllDataDict);

py::object PlotRigids(py::object fig, py::object AllDataDict, py::object Size, py::object RGquivers_size,
                      py::object RetainedNotPlot, py::object draw_nodes, py::object show_nodes_tag,
                      py::object Shrink_Size, py::object plotgray);
// RetainedNotPlot skips the same retained nodes as in PlotRigids, so the moved segments match the
// drawn ones.
py::object UpdatePlotRigids(py::object fig, py::object AllDataDict, py::object RetainedNotPlot);

}  // namespace tessel
