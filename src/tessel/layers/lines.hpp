// Two-node and zero-length element layers with their Update functions.
#pragma once

#include "tessel/layers/toolkit.hpp"

namespace tessel {

// The sixteen parameters every element layer of this group takes, in order.
#define TESSEL_LINE_LAYER_PARAMS                                                                                   \
    py::object fig, py::object AllDataDict, py::object show_elemens_tag, py::object draw_nodes,                    \
        py::object show_nodes_tag, py::object nodes_data_tag, py::object nodes_data, py::object elements_data_tag, \
        py::object elements_data, py::object onhover_message, py::object nodes_tag_color_dict,                     \
        py::object ele_tag_color_dict, py::object nodes_tag_size_dict, py::object elements_width,                  \
        py::object Shrink_Size, py::object plotgray

py::object PlotTwoHeadElements(TESSEL_LINE_LAYER_PARAMS);
py::object UpdateTwoHeadElements(py::object fig, py::object AllDataDict);
py::object PlotZeroLengthElements(TESSEL_LINE_LAYER_PARAMS);
py::object UpdateZeroLengthElement(py::object fig, py::object AllDataDict, py::object tresholdslist);

}  // namespace tessel
