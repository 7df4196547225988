// Python semantics for C++ code that must behave exactly like the Python it stands for.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace lumora {
namespace py = pybind11;

// `a == b` as Python evaluates it (so 1 == True, 1.0 == True, "yes" != True).
bool eq(py::handle a, py::handle b);
inline bool eq_true(py::handle v) { return eq(v, Py_True); }
inline bool eq_false(py::handle v) { return eq(v, Py_False); }
// Plain truth value, for the few places that really test `if x:`.
bool truthy(py::handle v);
// `item in container` as Python evaluates it: `__contains__` when the type has
// one, else iteration; the answer taken by truth value.
bool contains(py::handle container, py::handle item);

// `type(v) is T`: a bool is no int, a NumPy float no float, an OrderedDict no dict.
inline bool is_exact(py::handle v, PyTypeObject *t) { return Py_TYPE(v.ptr()) == t; }
inline bool is_exact_int(py::handle v) { return is_exact(v, &PyLong_Type); }
inline bool is_exact_float(py::handle v) { return is_exact(v, &PyFloat_Type); }
inline bool is_exact_str(py::handle v) { return is_exact(v, &PyUnicode_Type); }
inline bool is_exact_dict(py::handle v) { return is_exact(v, &PyDict_Type); }
inline bool is_exact_list(py::handle v) { return is_exact(v, &PyList_Type); }
inline bool is_exact_tuple(py::handle v) { return is_exact(v, &PyTuple_Type); }
inline bool is_none(py::handle v) { return v.ptr() == Py_None; }

// `str(v)` and `repr(v)` as UTF-8.
std::string str(py::handle v);
std::string repr(py::handle v);
// `str(x)` of a Python float holding `x` ("3.0", "4.242640687119285", "inf"), without a Python call.
std::string float_str(double x);

// `x ** y` of two Python floats with a finite result: the C library's pow, which float.__pow__
// calls. Written as pow(x, 2.0) the compiler makes it x * x, which rounds some ties the other way.
double float_pow(double x, double y);

// The builtin `sum()` of a list of Python floats, as the running interpreter computes it
// (plain left-to-right addition up to 3.11, compensated summation from 3.12 on).
double float_sum(const double *v, std::size_t n);

// How `sum()` takes a number: an exact int (or a bool), an exact float, or anything else (a
// NumPy float). The product of two numbers has the larger kind of the two.
enum class NumKind : unsigned char { Int, Float, Other };
NumKind num_kind(py::handle v);
inline NumKind product_kind(NumKind a, NumKind b) { return a > b ? a : b; }

// The builtin `sum()` of Python numbers fed one at a time, as the running interpreter adds
// them: ints exactly up to the first other item; then, from 3.12 on, exact floats with
// compensation and ints without; after any other number, everything plainly (the
// compensation gathered so far added first). Ints are exact while their sums fit a double.
class Sum {
public:
    void add(double v, NumKind kind);
    double value() const;

private:
    enum State : unsigned char { Ints, Floats, Plain } state_ = Ints;
    double f_ = 0.0, c_ = 0.0;
};

// The position that `some_list[index]` reads in a list of `n` items: TypeError for an index
// that is no integer, a negative one counted from the end, IndexError ("list index out of
// range") outside the list. The index is Python's to compute (a subclass's arithmetic, an
// __index__), so it is checked here before any C++ storage is indexed with it.
std::size_t list_position(py::handle index, std::size_t n);

// `data.extend([""] * (want - len(data)))` when `data` is shorter than `want` items: missing
// hover data read as empty strings. A length that some __len__ made up fails at once with
// MemoryError, as Python's repetition does, instead of growing memory one item at a time.
void pad_with_empty_strings(py::handle data, std::size_t want);

// Python's own `print`, looked up in builtins at each call so notebooks and
// pytest's capture (which swap sys.stdout) see the line.
template <typename... Args>
void print(Args &&...args) {
    py::module_::import("builtins").attr("print")(std::forward<Args>(args)...);
}

// `from .<module> import <name>` as the extension module `m` would write it: relative
// to the package that holds `m`, so a module loaded outside its package fails to load.
py::object import_sibling(py::handle m, const char *module, const char *name);

// `open(name, mode).read(size)` with the file closed again before returning, also
// when reading fails: no handle outlives the call. The whole file for a negative size.
py::object read_whole(py::handle name, const char *mode = "r", Py_ssize_t size = -1);

// A new reference from the C API as an owned object; a null one raises the error it set.
inline py::object steal(PyObject *p) {
    if (!p) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(p);
}

// `seq[k]` for k >= 0 as PySequence_GetItem reads it (with its IndexError), straight from an
// exact list or tuple; owned, since Python code run afterwards may empty the sequence.
inline py::object sequence_item(PyObject *seq, Py_ssize_t k) {
    if (PyList_CheckExact(seq) && k < PyList_GET_SIZE(seq))
        return py::reinterpret_borrow<py::object>(PyList_GET_ITEM(seq, k));
    if (PyTuple_CheckExact(seq) && k < PyTuple_GET_SIZE(seq))
        return py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(seq, k));
    return steal(PySequence_GetItem(seq, k));
}

// Python's cycle collector held off while C++ builds many fresh containers without cycles
// (trees of lists, tuples and dicts), which it would otherwise walk again and again; left as
// the caller had it, as gc.disable() and gc.enable() would.
class PauseCycleCollector {
public:
    PauseCycleCollector() : was_enabled_(PyGC_Disable()) {}
    ~PauseCycleCollector() {
        if (was_enabled_) PyGC_Enable();
    }
    PauseCycleCollector(const PauseCycleCollector &) = delete;
    PauseCycleCollector &operator=(const PauseCycleCollector &) = delete;

private:
    int was_enabled_;
};

// The globals of one extension module, read at every use so that a rebinding
// (a test swapping `_go`, a layer lengthening `collist`) is seen by later calls.
class ModuleGlobals {
public:
    void bind(py::module_ &m);
    // The current binding of `name`; NameError like Python when it is gone.
    py::object get(const char *name) const;
    void set(const char *name, py::handle value) const;
    // Remember the current bindings; `unchanged(name)` then tells whether a
    // name still holds the object the module defined, so C++ can take the
    // direct road and fall back to a Python call only after a rebinding.
    void snapshot();
    bool unchanged(const char *name) const;
    // The same for a name given as a Python str (keep it interned and reuse
    // it: no str is built per call, for tests made once per element).
    bool unchanged(py::handle name) const;
    // What `name` held at the snapshot (borrowed: the snapshot lives as long
    // as the process), or null; for a caller that keeps it to ask quickly.
    PyObject *original(py::handle name) const;
    py::dict dict() const { return py::reinterpret_borrow<py::dict>(dict_); }

private:
    PyObject *dict_ = nullptr;      // borrowed from the module, which lives for the process
    PyObject *original_ = nullptr;  // a copy of the dict taken by snapshot(), leaked on purpose
};

}  // namespace lumora
