/*
 * Exposes the free-node, support and rigid-link layers to Python under underscore-prefixed names,
 * with each C++ parameter name as its keyword. Only show_supports_desc has a default, true.
 */
#include "tessel/layers/points.hpp"

namespace tessel {

void register_point_layers(py::module_ &m) {
    m.def("_PlotNodes", &PlotNodes, py::arg("fig"), py::arg("AllDataDict"), py::arg("show_nodes_tag"),
          py::arg("nodes_data_tag"), py::arg("nodes_data"), py::arg("onhover_message"),
          py::arg("nodes_tag_color_dict"), py::arg("nodes_tag_size_dict"), py::arg("plotgray"));
    m.def("_UpdateNodes", &UpdateNodes, py::arg("fig"), py::arg("AllDataDict"));
    m.def("_PlotSupports", &PlotSupports, py::arg("fig"), py::arg("AllDataDict"), py::arg("supports_size"),
          py::arg("show_supports_desc") = true);
    m.def("_UpdateSupports", &UpdateSupports, py::arg("fig"), py::arg("AllDataDict"));
    m.def("_PlotRigids", &PlotRigids, py::arg("fig"), py::arg("AllDataDict"), py::arg("Size"),
          py::arg("RGquivers_size"), py::arg("RetainedNotPlot"), py::arg("draw_nodes"), py::arg("show_nodes_tag"),
          py::arg("Shrink_Size"), py::arg("plotgray"));
    m.def("_UpdatePlotRigids", &UpdatePlotRigids, py::arg("fig"), py::arg("AllDataDict"),
          py::arg("RetainedNotPlot"));
}

}  // namespace tessel
