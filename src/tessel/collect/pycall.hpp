// Thin wrappers over the CPython call protocol for the collectors' hot loops:
// one vectorcall per solver query, no argument tuples.
#pragma once

#include "tessel/tessel.hpp"

namespace tessel::collect {

using lumora::steal;

inline py::object call(py::handle f) { return steal(PyObject_CallNoArgs(f.ptr())); }
inline py::object call(py::handle f, py::handle a) { return steal(PyObject_CallOneArg(f.ptr(), a.ptr())); }
inline py::object call(py::handle f, py::handle a, py::handle b) {
    PyObject *args[] = {a.ptr(), b.ptr()};
    return steal(PyObject_Vectorcall(f.ptr(), args, 2, nullptr));
}
inline py::object call(py::handle f, py::handle a, py::handle b, py::handle c) {
    PyObject *args[] = {a.ptr(), b.ptr(), c.ptr()};
    return steal(PyObject_Vectorcall(f.ptr(), args, 3, nullptr));
}

// The items of a sequence as they were when the view was made, held by the
// view itself: a tuple is kept as it is, a list is copied into a tuple (its
// owner may change it the moment Python code runs: a tag's __hash__, a
// number's __float__), and any other iterable is read into a private list.
// Sizes and borrowed items stay valid whatever Python code runs meanwhile.
class Items {
public:
    explicit Items(py::handle seq, const char *what = "expected a sequence")
        : seq_(steal(PyList_CheckExact(seq.ptr()) ? PyList_AsTuple(seq.ptr()) : PySequence_Fast(seq.ptr(), what))) {}
    Py_ssize_t size() const { return PySequence_Fast_GET_SIZE(seq_.ptr()); }
    PyObject *operator[](Py_ssize_t i) const { return PySequence_Fast_ITEMS(seq_.ptr())[i]; }
    py::object get(Py_ssize_t i) const { return py::reinterpret_borrow<py::object>((*this)[i]); }

private:
    py::object seq_;
};

// Python's float(x) of a number, for geometry done in C++.
inline double as_double(PyObject *v) {
    double d = PyFloat_AsDouble(v);
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// The collectors build trees of fresh lists, tuples and dicts without cycles;
// the cyclic collector is paused for one collection.
using lumora::PauseCycleCollector;

}  // namespace tessel::collect
