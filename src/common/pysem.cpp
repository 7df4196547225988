#include "common/pysem.hpp"

#include <cmath>

namespace lumora {

bool eq(py::handle a, py::handle b) {
    int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

bool truthy(py::handle v) {
    int r = PyObject_IsTrue(v.ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

std::string str(py::handle v) { return py::str(v).cast<std::string>(); }
std::string repr(py::handle v) { return py::repr(v).cast<std::string>(); }

py::object read_whole(py::handle name, const char *mode) {
    py::object file = py::module_::import("builtins").attr("open")(name, mode);
    py::object data;
    try {
        data = file.attr("read")();
    } catch (...) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    return data;
}

std::string float_str(double x) {
    char *buf = PyOS_double_to_string(x, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
    if (!buf) throw py::error_already_set();
    std::string out(buf);
    PyMem_Free(buf);
    return out;
}

double float_pow(double x, double y) {
    volatile double e = y;  // an exponent the compiler cannot see, so pow stays a call
    return std::pow(x, e);
}

double float_sum(const double *v, std::size_t n) {
    // sum() starts from the int 0, so the first addition is 0.0 + v[0] in both branches.
    double f = 0.0;
#if PY_VERSION_HEX >= 0x030C0000
    double c = 0.0;  // Neumaier's running compensation, as builtin sum keeps it
    for (std::size_t i = 0; i < n; ++i) {
        double x = v[i], t = f + x;
        c += std::fabs(f) >= std::fabs(x) ? (f - t) + x : (x - t) + f;
        f = t;
    }
    if (c != 0.0 && std::isfinite(c)) f += c;
#else
    for (std::size_t i = 0; i < n; ++i) f += v[i];
#endif
    return f;
}

void ModuleGlobals::bind(py::module_ &m) { dict_ = PyModule_GetDict(m.ptr()); }

py::object ModuleGlobals::get(const char *name) const {
    PyObject *v = PyDict_GetItemString(dict_, name);  // borrowed
    if (v) return py::reinterpret_borrow<py::object>(v);
    PyObject *builtins = PyEval_GetBuiltins();
    if (builtins && (v = PyDict_GetItemString(builtins, name)))
        return py::reinterpret_borrow<py::object>(v);
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    throw py::error_already_set();
}

void ModuleGlobals::set(const char *name, py::handle value) const {
    if (PyDict_SetItemString(dict_, name, value.ptr()) < 0) throw py::error_already_set();
}

void ModuleGlobals::snapshot() {
    Py_XDECREF(original_);
    original_ = PyDict_Copy(dict_);
    if (!original_) throw py::error_already_set();
}

bool ModuleGlobals::unchanged(py::handle name) const {
    PyObject *now = PyDict_GetItem(dict_, name.ptr());
    PyObject *was = original_ ? PyDict_GetItem(original_, name.ptr()) : nullptr;
    return now && now == was;
}

bool ModuleGlobals::unchanged(const char *name) const {
    PyObject *now = PyDict_GetItemString(dict_, name);
    PyObject *was = original_ ? PyDict_GetItemString(original_, name) : nullptr;
    return now && now == was;
}

}  // namespace lumora
