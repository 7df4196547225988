// Own references to the contents of a Python container, for C++ loops whose
// body calls back into Python (a key's __eq__ or __str__, a user callable):
// such a call may change or empty the container, and a borrowed pointer into
// it, or a size read before the call, would then point at freed memory.
#pragma once

#include "common/pysem.hpp"

#include <type_traits>
#include <utility>
#include <vector>

namespace lumora {

// The (key, value) pairs of a dict as they stand now, each pair held by the
// vector; `d.items()` of any other mapping is read the same way.
inline std::vector<std::pair<py::object, py::object>> dict_items(py::handle d) {
    std::vector<std::pair<py::object, py::object>> out;
    if (PyDict_Check(d.ptr())) {
        out.reserve(static_cast<size_t>(PyDict_GET_SIZE(d.ptr())));
        Py_ssize_t pos = 0;
        PyObject *k, *v;
        // nothing here calls into Python, so the dict cannot change under this loop
        while (PyDict_Next(d.ptr(), &pos, &k, &v))
            out.emplace_back(py::reinterpret_borrow<py::object>(k), py::reinterpret_borrow<py::object>(v));
        return out;
    }
    for (py::handle kv : py::iter(d.attr("items")())) {
        py::object k = kv[py::int_(0)], v = kv[py::int_(1)];
        out.emplace_back(std::move(k), std::move(v));
    }
    return out;
}

// `tuple(seq)`: a snapshot of a list (PySequence_Fast would hand back the list
// itself); a tuple is its own snapshot.
inline py::tuple snapshot(py::handle seq) {
    PyObject *t = PySequence_Tuple(seq.ptr());
    if (!t) throw py::error_already_set();
    return py::reinterpret_steal<py::tuple>(t);
}

// `for key, value in d.items(): fn(key, value)`, as Python runs it while the body runs
// Python code. A dict is walked in place holding its own references to the dict, the key
// and the value, so a body that deletes the entry (a key's __eq__, a value's __float__)
// frees nothing in use, and a change of the dict's size raises RuntimeError as Python's
// dict iteration does; any other mapping is walked through its own items(). `fn` may
// return bool: false ends the walk, as `break` would.
template <typename Fn>
void for_each_item(py::handle d, Fn &&fn) {
    auto body = [&](const py::object &key, const py::object &value) {
        if constexpr (std::is_same_v<decltype(fn(key, value)), bool>) return fn(key, value);
        else return fn(key, value), true;
    };
    if (!PyDict_CheckExact(d.ptr())) {
        for (py::handle kv : py::iter(d.attr("items")())) {
            py::object key = kv[py::int_(0)], value = kv[py::int_(1)];
            if (!body(key, value)) return;
        }
        return;
    }
    py::object keep = py::reinterpret_borrow<py::object>(d);
    const Py_ssize_t size = PyDict_GET_SIZE(d.ptr());
    Py_ssize_t pos = 0;
    PyObject *k, *v;
    for (;;) {
        if (PyDict_GET_SIZE(d.ptr()) != size) {
            PyErr_SetString(PyExc_RuntimeError, "dictionary changed size during iteration");
            throw py::error_already_set();
        }
        if (!PyDict_Next(d.ptr(), &pos, &k, &v)) return;
        py::object key = py::reinterpret_borrow<py::object>(k), value = py::reinterpret_borrow<py::object>(v);
        if (!body(key, value)) return;
    }
}

}  // namespace lumora
