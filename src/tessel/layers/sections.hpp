// Integration points, fibre sections and local-axis arrows: three layers that
// draw on the undeformed model only and are never moved afterwards.
#pragma once

#include "tessel/layers/toolkit.hpp"

namespace tessel::sections {
using namespace pybind11::literals;

void plot_ipoints(py::handle fig, py::handle data);
void plot_fiber_section(py::handle fig, py::handle data);
void plot_quivers(py::handle fig, py::handle data, py::handle quivers_size);

// A Python number as the double Python's float arithmetic promotes it to.
inline double number(py::handle v) {
    double d = PyFloat_AsDouble(v.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// Python's ZeroDivisionError for a division by a zero float.
[[noreturn]] inline void zero_division() {
    PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
    throw py::error_already_set();
}

}  // namespace tessel::sections
