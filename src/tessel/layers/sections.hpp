// Integration points, fibre sections and local-axis arrows: three layers that
// draw on the undeformed model only and are never moved afterwards.
#pragma once

#include "tessel/tessel.hpp"

#include <array>
#include <string>
#include <vector>

namespace tessel {
namespace sections {
using namespace pybind11::literals;

void plot_ipoints(py::handle fig, py::handle data);
void plot_fiber_section(py::handle fig, py::handle data);
void plot_quivers(py::handle fig, py::handle data, py::handle quivers_size);

// ---- small readers shared by the three layers ----

using Point3 = std::array<double, 3>;

// `obj[key]`, raising what Python raises (KeyError, IndexError, TypeError).
inline py::object item(py::handle obj, py::handle key) {
    PyObject *r = PyObject_GetItem(obj.ptr(), key.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}
inline py::object item(py::handle obj, Py_ssize_t i) { return item(obj, py::int_(i)); }
inline py::object item(py::handle obj, const char *key) { return item(obj, py::str(key)); }

// A Python number as the double Python arithmetic would promote it to.
inline double number(py::handle v) {
    double d = PyFloat_AsDouble(v.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// Items 0, 1 and 2 of a coordinate or axis sequence (IndexError when shorter).
inline Point3 point3(py::handle p) {
    return {number(item(p, Py_ssize_t(0))), number(item(p, Py_ssize_t(1))), number(item(p, Py_ssize_t(2)))};
}

// `str(v)`, taking the C road for the floats that fill these tables.
inline std::string text(py::handle v) {
    return lumora::is_exact_float(v) ? lumora::float_str(PyFloat_AS_DOUBLE(v.ptr())) : lumora::str(v);
}

// A numeric staging column; NaN stands for the None that breaks a line.
py::object column(const std::vector<double> &values);

}  // namespace sections
}  // namespace tessel
