/*
 * Registers three Python functions on the module, each a lambda that hands its arguments unchanged
 * to the matching collect routine. VerticalAxis defaults to 3, and the two result functions
 * default dataFile to an empty string, which the routines take as a call to query the live data
 * source instead of reading a file.
 */
#include "tessel/collect/collect.hpp"

namespace tessel {

void register_collect(py::module_ &m) {
    using namespace collect;
    // _GetOpsData has no default for dataFile, so every caller names one.
    m.def(
        "_GetOpsData", [](py::object dataFile, py::object VerticalAxis) { return get_ops_data(dataFile, VerticalAxis); },
        py::arg("dataFile"), py::arg("VerticalAxis") = 3);
    m.def(
        "_GetOpsDisp",
        [](py::object all, py::object scale_factor, py::object VerticalAxis, py::object dataFile) {
            return get_ops_disp(all, scale_factor, VerticalAxis, dataFile);
        },
        py::arg("AllDataDict"), py::arg("scale_factor") = 1, py::arg("VerticalAxis") = 3, py::arg("dataFile") = "");
    m.def(
        "_GetOpsEigens",
        [](py::object all, py::object mode_number, py::object round_digit, py::object scale_factor,
           py::object VerticalAxis, py::object dataFile) {
            return get_ops_eigens(all, mode_number, round_digit, scale_factor, VerticalAxis, dataFile);
        },
        py::arg("AllDataDict"), py::arg("mode_number"), py::arg("round_digit"), py::arg("scale_factor"),
        py::arg("VerticalAxis") = 3, py::arg("dataFile") = "");
}

}  // namespace tessel
