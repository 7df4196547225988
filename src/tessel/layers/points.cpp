#include "tessel/layers/points.hpp"

namespace tessel {

void register_point_layers(py::module_ &m) {
    m.def("_PlotNodes", &PlotNodes, py::arg("fig"), py::arg("AllDataDict"), py::arg("show_nodes_tag"),
          py::arg("nodes_data_tag"), py::arg("nodes_data"), py::arg("onhover_message"),
          py::arg("nodes_tag_color_dict"), py::arg("nodes_tag_size_dict"), py::arg("plotgray"));
    m.def("_UpdateNodes", &UpdateNodes, py::arg("fig"), py::arg("AllDataDict"));
}

}  // namespace tessel
