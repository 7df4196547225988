// Scene extents picked the way Python's min() and max() pick them, read in one pass.
#pragma once

#include "common/pysem.hpp"

#include <array>

namespace lumora {

// Python's `a < b` (or `a > b`), with a plain double comparison when both are exact floats:
// the same answer, NaN included, without a rich-comparison call per coordinate.
inline bool py_less(PyObject *a, PyObject *b, int op = Py_LT) {
    if (PyFloat_CheckExact(a) && PyFloat_CheckExact(b)) {
        double x = PyFloat_AS_DOUBLE(a), y = PyFloat_AS_DOUBLE(b);
        return op == Py_LT ? x < y : x > y;
    }
    int r = PyObject_RichCompareBool(a, b, op);
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

// For points = an iterable of coordinate sequences, the three lists [min(p[k]), max(p[k])]
// (k = 0, 1, 2) as Python builds them: the first value starts, a later one replaces it only
// when strictly smaller (larger), and the winners are the points' own objects. No point gives
// Python's own ValueError of min() over an empty sequence.
inline std::array<py::list, 3> extents(py::handle points) {
    std::array<py::object, 3> lo, hi;
    bool first = true;
    for (py::handle p : points) {
        for (int k = 0; k < 3; ++k) {
            py::object v = py::reinterpret_steal<py::object>(PySequence_GetItem(p.ptr(), k));
            if (!v) throw py::error_already_set();
            if (first) {
                lo[k] = hi[k] = v;
            } else {
                if (py_less(v.ptr(), lo[k].ptr(), Py_LT)) lo[k] = v;
                if (py_less(v.ptr(), hi[k].ptr(), Py_GT)) hi[k] = v;
            }
        }
        first = false;
    }
    if (first) py::module_::import("builtins").attr("min")(py::list());
    std::array<py::list, 3> out;
    for (int k = 0; k < 3; ++k) {
        out[k].append(lo[k]);
        out[k].append(hi[k]);
    }
    return out;
}

}  // namespace lumora
