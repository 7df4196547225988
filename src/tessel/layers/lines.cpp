/*
 * Registers the two-node and zero-length element layers with the Python module: both plot
 * functions take the same sixteen keyword arguments, and each update function has its own.
 */
#include "tessel/layers/lines.hpp"

namespace tessel {

void register_line_layers(py::module_ &m) {
    // Each call builds a fresh tuple of argument names, which pybind11 assigns to the plot
    // function's parameters in order, so this list must follow their signatures.
    auto args = [] {
        return std::make_tuple(py::arg("fig"), py::arg("AllDataDict"), py::arg("show_elemens_tag"),
                               py::arg("draw_nodes"), py::arg("show_nodes_tag"), py::arg("nodes_data_tag"),
                               py::arg("nodes_data"), py::arg("elements_data_tag"), py::arg("elements_data"),
                               py::arg("onhover_message"), py::arg("nodes_tag_color_dict"),
                               py::arg("ele_tag_color_dict"), py::arg("nodes_tag_size_dict"),
                               py::arg("elements_width"), py::arg("Shrink_Size"), py::arg("plotgray"));
    };
    // std::apply unpacks the tuple into the trailing arguments of m.def.
    std::apply([&](auto... a) { m.def("_PlotTwoHeadElements", &PlotTwoHeadElements, a...); }, args());
    m.def("_UpdateTwoHeadElements", &UpdateTwoHeadElements, py::arg("fig"), py::arg("AllDataDict"));
    std::apply([&](auto... a) { m.def("_PlotZeroLengthElements", &PlotZeroLengthElements, a...); }, args());
    m.def("_UpdateZeroLengthElement", &UpdateZeroLengthElement, py::arg("fig"), py::arg("AllDataDict"),
          py::arg("tresholdslist"));
}

}  // namespace tessel
