/*
 * Exposes the three section layers as Python functions taking fig and AllDataDict, plus
 * quivers_size for _PlotQuivers. Each wrapper forwards to its sections function and returns None.
 */
#include "tessel/layers/sections.hpp"

namespace tessel {

void register_section_layers(py::module_ &m) {
    using namespace sections;
    m.def("_PlotIPoints", [](py::object fig, py::object AllDataDict) { plot_ipoints(fig, AllDataDict); },
          py::arg("fig"), py::arg("AllDataDict"));
    m.def("_PlotFiberSection",
          [](py::object fig, py::object AllDataDict) { plot_fiber_section(fig, AllDataDict); }, py::arg("fig"),
          py::arg("AllDataDict"));
    m.def("_PlotQuivers",
          [](py::object fig, py::object AllDataDict, py::object quivers_size) {
              plot_quivers(fig, AllDataDict, quivers_size);
          },
          py::arg("fig"), py::arg("AllDataDict"), py::arg("quivers_size"));
}

}  // namespace tessel
