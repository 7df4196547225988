/*
 * Gives C++ code Python's own semantics for equality, truth, containment, str and repr, list
 * indexing, sibling imports, reading a file, float formatting and builtin sum(). Each wrapper
 * turns a failing C API result into a thrown error_already_set. ModuleGlobals reads names from a
 * module's dictionary and falls back to builtins, as a global name lookup does. Its snapshot keeps
 * a shallow copy of that dictionary, so later code can check whether a name still holds the very
 * object it held at load.
 */
#include "common/pysem.hpp"

#include <cmath>

namespace lumora {

bool eq(py::handle a, py::handle b) {
    // The result is -1 on error and 0 or 1 otherwise, so an __eq__ that raises propagates here.
    int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

bool truthy(py::handle v) {
    int r = PyObject_IsTrue(v.ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

bool contains(py::handle container, py::handle item) {
    int r = PySequence_Contains(container.ptr(), item.ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

// The text comes from Python's str() and is converted to a UTF-8 std::string.
std::string str(py::handle v) { return py::str(v).cast<std::string>(); }
std::string repr(py::handle v) { return py::repr(v).cast<std::string>(); }

std::size_t list_position(py::handle index, std::size_t n) {
    if (!PyIndex_Check(index.ptr())) {
        PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s",
                     Py_TYPE(index.ptr())->tp_name);
        throw py::error_already_set();
    }
    // An index too large for Py_ssize_t raises IndexError, as list indexing does.
    Py_ssize_t i = PyNumber_AsSsize_t(index.ptr(), PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) throw py::error_already_set();
    // A negative index counts from the end: with n = 5, -1 gives 4, while -6 stays negative and
    // raises IndexError.
    if (i < 0) i += static_cast<Py_ssize_t>(n);
    if (i < 0 || static_cast<std::size_t>(i) >= n) throw py::index_error("list index out of range");
    return static_cast<std::size_t>(i);
}

void pad_with_empty_strings(py::handle data, std::size_t want) {
    const std::size_t have = py::len(data);
    if (have >= want) return;
    py::list one;
    one.append(py::str(""));
    // Both lengths passed len()'s own check, so their difference fits a Py_ssize_t.
    PyObject *pad = PySequence_Repeat(one.ptr(), static_cast<Py_ssize_t>(want - have));
    if (!pad) throw py::error_already_set();
    data.attr("extend")(py::reinterpret_steal<py::object>(pad));
}

py::object import_sibling(py::handle m, const char *module, const char *name) {
    py::object full = m.attr("__name__");
    py::dict context;
    context["__name__"] = full;
    // The package is the name up to its last dot, so "pkg.sub.Oscilla" gives "pkg.sub", and level
    // 1 imports relative to it.
    context["__package__"] = full.attr("rpartition")(".")[py::int_(0)];
    py::list fromlist;
    fromlist.append(name);
    PyObject *mod = PyImport_ImportModuleLevel(module, context.ptr(), nullptr, fromlist.ptr(), 1);
    if (!mod) throw py::error_already_set();
    py::object sibling = py::reinterpret_steal<py::object>(mod);
    // Python's wording is used when the sibling module loads but lacks the name.
    if (!py::hasattr(sibling, name)) {
        PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name,
                     str(sibling.attr("__name__")).c_str());
        throw py::error_already_set();
    }
    return sibling.attr(name);
}

py::object read_whole(py::handle name, const char *mode, Py_ssize_t size) {
    py::object file = py::module_::import("builtins").attr("open")(name, mode);
    py::object data;
    try {
        data = file.attr("read")(size);
    } catch (...) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    return data;
}

std::string float_str(double x) {
    // Format 'r' with the added ".0" gives the shortest text that reads back to the same double,
    // as float repr does: 1.0 gives "1.0" and 0.1 gives "0.1".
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
    Sum s;
    // Every item counts as Float, so the compensated path applies wherever kCompensated holds.
    for (std::size_t i = 0; i < n; ++i) s.add(v[i], NumKind::Float);
    return s.value();
}

NumKind num_kind(py::handle v) {
    PyObject *o = v.ptr();
    if (PyFloat_CheckExact(o)) return NumKind::Float;
    // bool counts as Int, since sum() treats True as 1.
    if (PyLong_CheckExact(o) || PyBool_Check(o)) return NumKind::Int;
    return NumKind::Other;
}

namespace {
// Compensation is kept only by the interpreters whose sum() keeps it.
constexpr bool kCompensated = PY_VERSION_HEX >= 0x030C0000;
// A zero or non-finite compensation is not added, so an infinite total does not turn into nan.
bool worth_adding(double c) { return c != 0.0 && std::isfinite(c); }
}  // namespace

void Sum::add(double v, NumKind kind) {
    switch (state_) {
        case Ints:  // sum() starts from the int 0: the first other item is added to the ints' total
            // For example, adding 1 (Int) and then 0.5 (Float) gives f_ = 1.5 and moves the state
            // to Floats.
            f_ += v;
            if (kind != NumKind::Int) state_ = kind == NumKind::Float ? Floats : Plain;
            return;
        case Floats:
            if (kCompensated && kind == NumKind::Float) {
                // Neumaier's running compensation, as builtin sum keeps it
                const double t = f_ + v;
                // For f_ = 1e16 and v = 1, t rounds to 1e16 and c_ gains (1e16 - t) + 1 = 1, which
                // value() adds back.
                c_ += std::fabs(f_) >= std::fabs(v) ? (f_ - t) + v : (v - t) + f_;
                f_ = t;
                return;
            }
            // An item of another kind ends compensation: c_ is folded into f_ once and zeroed, and
            // plain addition follows from then on.
            if (kind == NumKind::Other) {
                if (kCompensated && worth_adding(c_)) f_ += c_;
                c_ = 0.0;
                state_ = Plain;
            }
            f_ += v;
            return;
        case Plain:
            f_ += v;
            return;
    }
}

// c_ applies only while every item since the first non-Int item was a float.
double Sum::value() const { return state_ == Floats && kCompensated && worth_adding(c_) ? f_ + c_ : f_; }

// The dictionary pointer is borrowed, so it depends on the module staying alive.
void ModuleGlobals::bind(py::module_ &m) { dict_ = PyModule_GetDict(m.ptr()); }

py::object ModuleGlobals::get(const char *name) const {
    // PyDict_GetItemString gives a borrowed reference, or null with no error set, so a missing
    // name falls through to builtins.
    PyObject *v = PyDict_GetItemString(dict_, name);  // borrowed
    if (v) return py::reinterpret_borrow<py::object>(v);
    PyObject *builtins = PyEval_GetBuiltins();
    if (builtins && (v = PyDict_GetItemString(builtins, name)))
        return py::reinterpret_borrow<py::object>(v);
    // A name in neither dictionary raises the NameError Python's own lookup would raise.
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    throw py::error_already_set();
}

void ModuleGlobals::set(const char *name, py::handle value) const {
    if (PyDict_SetItemString(dict_, name, value.ptr()) < 0) throw py::error_already_set();
}

void ModuleGlobals::snapshot() {
    // A second snapshot releases the first copy; on the first call original_ is null, which
    // Py_XDECREF accepts.
    Py_XDECREF(original_);
    // The copy is shallow, so it holds the same value objects, and unchanged can compare them by
    // identity.
    original_ = PyDict_Copy(dict_);
    if (!original_) throw py::error_already_set();
}

bool ModuleGlobals::unchanged(py::handle name) const {
    PyObject *now = PyDict_GetItem(dict_, name.ptr());
    PyObject *was = original_ ? PyDict_GetItem(original_, name.ptr()) : nullptr;
    // The comparison is by identity: a name now absent, absent from the snapshot, or rebound even
    // to an equal value gives false.
    return now && now == was;
}

PyObject *ModuleGlobals::original(py::handle name) const {
    return original_ ? PyDict_GetItem(original_, name.ptr()) : nullptr;
}

bool ModuleGlobals::unchanged(const char *name) const {
    PyObject *now = PyDict_GetItemString(dict_, name);
    PyObject *was = original_ ? PyDict_GetItemString(original_, name) : nullptr;
    return now && now == was;
}

}  // namespace lumora
