/*
 * The toolkit behind the drawing functions. It provides Python lookups that raise Python's own
 * errors, and builders for (names, traces) pairs plus the update_traces call. Hover texts match
 * str, repr and format output. It also offers tag-to-position indices, style dicts with a default,
 * and typed columns that become NumPy arrays, lists or tuples. Staging tables are built with the
 * module's DataFrame, and a coordinate copy shrinks two-node elements. Values flow from Python
 * containers into Column cells, from Columns into a Stage whose build() makes the DataFrame, and
 * from that table into plotly traces. Several paths check G.unchanged on a module global and take
 * a shortcut only while that global is still the module's own.
 */
#include "tessel/layers/toolkit.hpp"

#include "common/snapshot.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tessel::kit {

// Grey at 15% opacity, used for shadow traces.
const char *const kShadowColour = "rgba(0, 0, 0, 0.15)";

namespace {

// Propagates the Python exception that a failed C API call has already set.
[[noreturn]] void raise() { throw py::error_already_set(); }

using lumora::steal;

// Adds a reference, for items borrowed from lists, tuples and dicts.
py::object borrow(PyObject *o) { return py::reinterpret_borrow<py::object>(o); }

// obj[i] as Python indexes a sequence (IndexError when short).
py::object index(py::handle seq, Py_ssize_t i) {
    PyObject *s = seq.ptr();
    // An in-range index into an exact list or tuple is read directly. A short exact list or tuple
    // goes through PySequence_GetItem so the IndexError is Python's own. Anything else is indexed
    // with an int key, as obj[i] would be.
    if ((PyList_CheckExact(s) && i < PyList_GET_SIZE(s)) || (PyTuple_CheckExact(s) && i < PyTuple_GET_SIZE(s)))
        return borrow(PySequence_Fast_GET_ITEM(s, i));
    if (PyList_CheckExact(s) || PyTuple_CheckExact(s)) return steal(PySequence_GetItem(s, i));
    py::object key = steal(PyLong_FromSsize_t(i));
    return steal(PyObject_GetItem(s, key.ptr()));
}

// d[key] with the mapping's own error on a miss.
py::object lookup(py::handle d, py::handle key) {
    // An exact dict is probed without raising. On a miss it falls through to PyObject_GetItem, so
    // the KeyError raised is the ordinary one.
    if (PyDict_CheckExact(d.ptr())) {
        PyObject *v = PyDict_GetItemWithError(d.ptr(), key.ptr());
        if (v) return borrow(v);
        if (PyErr_Occurred()) raise();
    }
    return steal(PyObject_GetItem(d.ptr(), key.ptr()));
}

double as_double(PyObject *o) {
    // Floats and float subclasses are read directly. Exact ints go through PyLong_AsDouble, which
    // raises OverflowError for huge ints. Everything else takes PyFloat_AsDouble's conversion.
    if (PyFloat_Check(o)) return PyFloat_AS_DOUBLE(o);
    double d = PyLong_CheckExact(o) ? PyLong_AsDouble(o) : PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) raise();
    return d;
}

// An exact int or an integral float within long long range, as that integer.
bool integral_key(PyObject *o, long long &key) {
    // An int outside long long range reports false rather than an error.
    if (PyLong_CheckExact(o)) {
        int overflow = 0;
        key = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (key == -1 && PyErr_Occurred()) raise();
        return overflow == 0;
    }
    if (PyFloat_CheckExact(o)) {
        double d = PyFloat_AS_DOUBLE(o);
        // Floats beyond ±9e18 are refused, since long long ends near 9.22e18. For example, 3.0
        // gives key 3, while 3.5, NaN and infinities are refused.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) return false;
        key = static_cast<long long>(d);
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------ contract

bool absent(py::handle fig) {
    // Equal to None or to the empty string. Update functions then return partial traces instead of
    // changing the figure.
    if (lumora::eq(fig, Py_None)) return true;
    // Interned once and kept for the life of the process.
    static PyObject *empty = PyUnicode_InternFromString("");
    return lumora::eq(fig, empty);
}

// The (names, traces) form with nothing in it.
py::tuple empty_pair() { return py::make_tuple(py::list(), py::list()); }

// Names and traces are taken in matching order, as the frame form of an Update returns them.
py::tuple pair(std::initializer_list<const char *> names, std::initializer_list<py::object> traces) {
    py::list n, t;
    for (const char *name : names) n.append(py::str(name));
    for (const py::object &tr : traces) t.append(tr);
    return py::make_tuple(n, t);
}

// Picks traces by name and legend group with showlegend False, matching how the layers add them.
py::dict selector(const Live &live) {
    py::dict s;
    s["name"] = live.name;
    s["showlegend"] = false;
    s["legendgroup"] = live.group;
    return s;
}

namespace {

bool is_nan_float(PyObject *o) { return PyFloat_Check(o) && std::isnan(PyFloat_AS_DOUBLE(o)); }

// `v` itself when none of its n cells is a gap; else a new one-dimensional object array of
// its cells, None at each gap and `cell(i)` (a new reference) elsewhere.
template <typename IsGap, typename Cell>
py::object none_at_gaps(py::handle v, py::ssize_t n, IsGap &&is_gap, Cell &&cell) {
    // Scans for the first gap. If there is none, the input itself is returned and no array is
    // allocated.
    py::ssize_t first = 0;
    while (first < n && !is_gap(first)) ++first;
    if (first == n) return py::reinterpret_borrow<py::object>(v);
    py::array out(py::dtype("O"), std::vector<py::ssize_t>{n});
    auto **p = static_cast<PyObject **>(out.mutable_data());
    for (py::ssize_t i = 0; i < n; ++i) {
        // Both branches produce a new reference that the array slot takes over.
        PyObject *x = is_gap(i) ? Py_NewRef(Py_None) : cell(i);
        PyObject *old = p[i];  // numpy may have filled the new array with None
        p[i] = x;
        Py_XDECREF(old);
    }
    return std::move(out);
}

}  // namespace

// Turns NaN cells into None. Exact lists and tuples, and one-dimensional float arrays or objects
// with a float dtype, are converted. Anything else passes through unchanged.
py::object gaps_as_none(py::handle v) {
    PyObject *o = v.ptr();
    if (PyTuple_CheckExact(o) || PyList_CheckExact(o)) {
        // nothing below calls into Python, so the items stay where they are
        PyObject *const *items = PySequence_Fast_ITEMS(o);
        return none_at_gaps(v, PySequence_Fast_GET_SIZE(o), [&](py::ssize_t i) { return is_nan_float(items[i]); },
                            [&](py::ssize_t i) { return Py_NewRef(items[i]); });
    }
    // A NumPy array, or what holds one (a pandas Series): a float column may hold NaN.
    py::object dtype;
    // str and dict are excluded before probing for a dtype attribute, which a pandas Series also
    // has.
    if (py::isinstance<py::array>(v) || (!PyUnicode_Check(o) && !PyDict_Check(o) && PyObject_HasAttrString(o, "dtype")))
        dtype = v.attr("dtype");
    // Only float kinds ('f') can hold NaN; int, object and other dtypes pass through.
    if (!dtype || !py::isinstance<py::dtype>(dtype) || py::reinterpret_borrow<py::dtype>(dtype).kind() != 'f')
        return py::reinterpret_borrow<py::object>(v);
    // c_style with forcecast may copy into a contiguous float64 buffer. d points into a, which
    // outlives the lambdas below.
    auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(v);
    if (!a) throw py::error_already_set();
    // Inputs with more than one dimension are left as they are.
    if (a.ndim() != 1) return py::reinterpret_borrow<py::object>(v);
    const double *d = a.data();
    return none_at_gaps(v, a.shape(0), [&](py::ssize_t i) { return std::isnan(d[i]); }, [&](py::ssize_t i) {
        PyObject *x = PyFloat_FromDouble(d[i]);
        if (!x) raise();
        return x;
    });
}

// Each property value goes through gaps_as_none. Then update_traces runs with the selector of
// live, so only traces with that name, group and showlegend False change.
void update(py::handle fig, const Live &live, const py::dict &props) {
    py::dict kw;
    for (const auto &[key, value] : lumora::dict_items(props)) {
        if (PyDict_SetItem(kw.ptr(), key.ptr(), gaps_as_none(value).ptr()) < 0) raise();
    }
    kw["selector"] = selector(live);
    py::object f = fig.attr("update_traces");
    f(**kw);
}

// Instantiates the named class from the module global _go; trace("Cone", props) calls
// _go.Cone(**props).
py::object trace(const char *type, const py::dict &props) {
    py::object cls = G.get("_go").attr(type);
    return cls(**props);
}

// Empty x, y and z lists, each a new list.
py::dict empty_xyz() {
    py::dict d;
    d["x"] = py::list();
    d["y"] = py::list();
    d["z"] = py::list();
    return d;
}

// ------------------------------------------------------------- inputs

py::object get(py::handle d, py::handle key) { return lookup(d, key); }
py::object at(py::handle seq, Py_ssize_t i) { return index(seq, i); }

// Like lookup, with the key given as a C string.
py::object item(py::handle d, const char *key) {
    py::str k(key);
    return lookup(d, k);
}

// Uses `in`, so for a dict it tests the keys; an error during the test is raised.
bool has(py::handle d, const char *key) {
    py::str k(key);
    int r = PySequence_Contains(d.ptr(), k.ptr());
    if (r < 0) raise();
    return r == 1;
}

// Displaced coordinates are used when the dictionary has them.
py::object drawn_coords(py::handle AllDataDict) {
    return item(AllDataDict, has(AllDataDict, "NodeCoordDispDict") ? "NodeCoordDispDict" : "NodeCoordDict");
}

// Equality with a new empty list, so an empty tuple does not count as empty here.
bool is_empty_list(py::handle v) { return lumora::eq(v, py::list()); }
bool is_empty_dict(py::handle v) { return lumora::eq(v, py::dict()); }

// Reserves space only for exact lists and tuples; each() walks any other iterable.
std::vector<py::object> items(py::handle seq) {
    std::vector<py::object> out;
    if (PyList_CheckExact(seq.ptr()) || PyTuple_CheckExact(seq.ptr())) out.reserve(PySequence_Fast_GET_SIZE(seq.ptr()));
    each(seq, [&](py::handle v) { out.push_back(py::reinterpret_borrow<py::object>(v)); });
    return out;
}

// Converts the stored object on each call; nothing is cached.
double Point::num(int i) const { return as_double(v[i].ptr()); }

Point point(py::handle coords, py::handle tag) { return point_of(lookup(coords, tag)); }

// Keeps items 0, 1 and 2 of the entry as objects. Extra items are ignored, and a shorter entry
// raises IndexError.
Point point_of(py::handle entry) {
    Point p;
    for (int i = 0; i < 3; ++i) p.v[i] = index(entry, i);
    return p;
}

// Makes new Python floats, unlike point_of, which keeps the caller's objects.
Point point(double x, double y, double z) {
    Point p;
    p.v[0] = steal(PyFloat_FromDouble(x));
    p.v[1] = steal(PyFloat_FromDouble(y));
    p.v[2] = steal(PyFloat_FromDouble(z));
    return p;
}

// Unpacks the element's entry into exactly two node tags, with the ValueError texts that Python's
// a, b = entry gives.
std::pair<py::object, py::object> two_nodes(py::handle ele_tag_nodes, py::handle tag) {
    py::object entry = lookup(ele_tag_nodes, tag);
    std::vector<py::object> v;
    PyObject *e = entry.ptr();
    if (PyList_CheckExact(e) || PyTuple_CheckExact(e)) {
        Py_ssize_t n = PySequence_Fast_GET_SIZE(e);
        if (n == 2) return {borrow(PySequence_Fast_GET_ITEM(e, 0)), borrow(PySequence_Fast_GET_ITEM(e, 1))};
        if (n > 2) {
            PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
            raise();
        }
        PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %zd)", n);
        raise();
    }
    // any other iterable: unpack as Python does
    py::iterator it = py::iter(entry);
    // Stops as soon as a third item appears, so a longer iterable is not consumed further.
    for (py::handle x : it) {
        if (v.size() == 2) {
            PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
            raise();
        }
        v.push_back(borrow(x.ptr()));
    }
    if (v.size() < 2) {
        PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %zd)",
                     static_cast<Py_ssize_t>(v.size()));
        raise();
    }
    return {v[0], v[1]};
}

// ------------------------------------------------------------ TagIndex

TagIndex::TagIndex(py::handle seq) : items_(items(seq)) {
    // Each tag is first tried as an integral key. A single non-integral tag turns the table form
    // off.
    const Py_ssize_t n = size();
    std::vector<long long> keys(items_.size());
    long long lo = std::numeric_limits<long long>::max(), hi = std::numeric_limits<long long>::min();
    for (Py_ssize_t i = 0; i < n && integral_; ++i) {
        if (!integral_key(items_[i].ptr(), keys[i])) {
            integral_ = false;
            break;
        }
        lo = std::min(lo, keys[i]);
        hi = std::max(hi, keys[i]);
    }
    if (integral_ && n > 0) {
        // Node and element tags are dense in practice: a plain table answers in one step.
        unsigned long long span = static_cast<unsigned long long>(hi) - static_cast<unsigned long long>(lo);
        // The table is used when the key span is at most 4n + 4096. For example, 100 tags from 1
        // to 1000 give span 999, under 4496, so the table has 1000 slots.
        if (span <= static_cast<unsigned long long>(4 * n + 4096)) {
            lo_ = lo;
            first_.assign(static_cast<size_t>(span) + 1, -1);
            // Filled from the end, so the lowest position of a repeated tag wins, as list.index
            // finds it.
            for (Py_ssize_t i = n - 1; i >= 0; --i) first_[static_cast<size_t>(keys[i] - lo_)] = i;
            return;
        }
    }
    // An empty sequence needs no index; first() returns -1 at once.
    if (n == 0) return;
    // Sparse or other tags: each entry to its first position, so a lookup is one hashed step.
    integral_ = false;
    hashed_ = steal(PyDict_New());
    for (Py_ssize_t i = 0; i < n; ++i) {
        py::object pos = steal(PyLong_FromSsize_t(i));
        // SetDefault keeps the first position of a repeated tag.
        if (!PyDict_SetDefault(hashed_.ptr(), items_[static_cast<size_t>(i)].ptr(), pos.ptr())) {
            // unhashable entries (`in` never hashes): every question is answered by comparing
            PyErr_Clear();
            hashed_ = py::object();
            return;
        }
    }
}

bool TagIndex::key_of(py::handle tag, long long &key) const { return integral_key(tag.ptr(), key); }

// Identity is checked first, as `in` does, so an object unequal to itself is still found at its
// own position.
Py_ssize_t TagIndex::scan(py::handle tag) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].ptr() == tag.ptr()) return static_cast<Py_ssize_t>(i);
        int r = PyObject_RichCompareBool(items_[i].ptr(), tag.ptr(), Py_EQ);
        if (r < 0) raise();
        if (r) return static_cast<Py_ssize_t>(i);
    }
    return -1;
}

// The first position of tag among the items, or -1 when it is absent.
Py_ssize_t TagIndex::first(py::handle tag) const {
    if (items_.empty()) return -1;
    PyObject *t = tag.ptr();
    if (integral_) {
        long long key;
        if (key_of(tag, key)) {
            // unsigned: the distance from a far-off key may not fit a long long
            const unsigned long long at = static_cast<unsigned long long>(key) - static_cast<unsigned long long>(lo_);
            // A key below lo_ wraps around in unsigned arithmetic, so both bounds are checked
            // before indexing.
            if (key < lo_ || at >= first_.size()) return -1;
            return first_[static_cast<size_t>(at)];
        }
        // an exact int out of range, a fractional float or a str equals no integral entry
        if (PyLong_CheckExact(t) || PyFloat_CheckExact(t) || PyUnicode_CheckExact(t)) return -1;
        // Other objects may equal an integral tag through their own __eq__, so they are compared
        // one by one.
        return scan(tag);
    }
    if (hashed_) {
        PyObject *pos = PyDict_GetItemWithError(hashed_.ptr(), t);
        // The stored position was made from a Py_ssize_t, so it converts back without loss.
        if (pos) return PyLong_AsSsize_t(pos);
        if (!PyErr_Occurred()) return -1;
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) raise();
        PyErr_Clear();  // an unhashable tag: compare one by one as `in` does
    }
    return scan(tag);
}

// Adds nothing when the tag is not among the user-data tags. Otherwise it appends the datum at the
// same position in data_, through format() or str().
void UserData::append(std::string &out, py::handle tag, bool format) const {
    Py_ssize_t pos = index_.first(tag);
    if (pos < 0) return;
    out += "UserData: ";
    py::object datum = index(data_, pos);
    if (format)
        append_format(out, datum);
    else
        append_str(out, datum);
}

// --------------------------------------------------------------- texts

namespace {
// Raises on a string that cannot be encoded, such as one with lone surrogates.
void append_utf8(std::string &out, PyObject *s) {
    Py_ssize_t n = 0;
    const char *c = PyUnicode_AsUTF8AndSize(s, &n);
    if (!c) raise();
    out.append(c, static_cast<size_t>(n));
}

// Fast paths for exact int, float and str that give str()'s text. Returns false for anything else,
// including ints beyond long long, which then go through Python.
bool append_number(std::string &out, PyObject *o) {
    if (PyLong_CheckExact(o)) {
        int overflow = 0;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow) return false;
        char buf[24];
        // 24 bytes hold any long long with its sign.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
        return true;
    }
    if (PyFloat_CheckExact(o)) {
        // float.__repr__ itself: shortest round-trip digits, ".0" on integral values
        char *s = PyOS_double_to_string(PyFloat_AS_DOUBLE(o), 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
        if (!s) raise();
        out += s;
        PyMem_Free(s);
        return true;
    }
    if (PyUnicode_CheckExact(o)) {
        append_utf8(out, o);
        return true;
    }
    return false;
}
}  // namespace

// str(v), through the fast path when it applies.
void append_str(std::string &out, py::handle v) {
    if (append_number(out, v.ptr())) return;
    py::object s = steal(PyObject_Str(v.ptr()));
    append_utf8(out, s.ptr());
}

// format(v) with no format spec, through the fast path when it applies.
void append_format(std::string &out, py::handle v) {
    if (append_number(out, v.ptr())) return;
    py::object s = steal(PyObject_Format(v.ptr(), nullptr));
    append_utf8(out, s.ptr());
}

// Decodes the assembled UTF-8 text into a Python str; a decoding error is raised.
py::str to_py(const std::string &s) {
    return py::reinterpret_steal<py::str>(steal(PyUnicode_DecodeUTF8(s.data(), s.size(), nullptr)).release());
}

// The hover font: family Balto in the given size and colour.
py::dict font(int size, const char *color) {
    py::dict f;
    f["family"] = "Balto";
    f["size"] = size;
    f["color"] = color;
    return f;
}

// Font size is fixed at 14.
py::dict hoverlabel(const char *bg, const char *border, const char *text) {
    py::dict h;
    h["bgcolor"] = bg;
    h["bordercolor"] = border;
    h["font"] = font(14, text);
    return h;
}

// For example, tag 5 at coordinates (1.0, 2, 3.5) gives "NodeTag: 5<br>Coord: [1.0, 2,
// 3.5]<br><br>", then any UserData text.
std::string node_hover(py::handle tag, const Point &p, const UserData &user) {
    std::string s = "NodeTag: ";
    append_str(s, tag);
    s += "<br>Coord: [";
    append_str(s, p.v[0]);
    s += ", ";
    append_str(s, p.v[1]);
    s += ", ";
    append_str(s, p.v[2]);
    s += "]<br><br>";
    user.append(s, tag);
    return s;
}

// -------------------------------------------------------------- styles

Style::Style(py::handle d) {
    // Copies d.items() into the Style's own dict, so complete() never changes the caller's dict.
    py::object its = d.attr("items")();
    for (py::handle kv : py::iter(its)) {
        py::object k = index(kv, 0), v = index(kv, 1);
        if (PyDict_SetItem(copy_.ptr(), k.ptr(), v.ptr()) < 0) raise();
    }
}

// Adds a "default" entry only when none exists, so a default the caller supplied wins.
void Style::complete(py::handle fallback) {
    if (!PyDict_SetDefault(copy_.ptr(), py::str("default").ptr(), fallback.ptr())) raise();
}

// A tag missing from the dict falls back to the "default" entry, and KeyError is raised when there
// is none.
py::object Style::operator()(py::handle tag) const {
    PyObject *v = PyDict_GetItemWithError(copy_.ptr(), tag.ptr());
    if (v) return borrow(v);
    if (PyErr_Occurred()) raise();
    return fallback();
}

py::object Style::fallback() const { return item(copy_, "default"); }

// ------------------------------------------------------------- columns

Column::Column(Column &&o) noexcept
    : cells_(std::move(o.cells_)), kind_(o.kind_), any_value_(o.any_value_), objects_(o.objects_) {
    // The source is emptied and owns no references, so its destructor releases nothing a second
    // time.
    o.cells_.clear();
    o.objects_ = false;
}

Column &Column::operator=(Column &&o) noexcept {
    if (this != &o) {
        // The target's own references are dropped before it takes over the source's cells.
        release();
        cells_ = std::move(o.cells_);
        o.cells_.clear();
        kind_ = o.kind_, any_value_ = o.any_value_, objects_ = o.objects_;
        o.objects_ = false;
    }
    return *this;
}

Column::~Column() { release(); }

// Only Object cells hold references, and objects_ says whether any exist.
void Column::release() {
    if (objects_)
        for (Cell &c : cells_)
            if (c.type == Cell::Object) Py_DECREF(c.o);
    objects_ = false;
    cells_.clear();
}

// Exact floats, and exact ints in long long range, are stored unboxed, and None becomes a gap.
// Anything else is kept by a new reference. note() records the kind the column must take.
void Column::add(py::handle v) {
    PyObject *o = v.ptr();
    Cell c;
    if (PyFloat_CheckExact(o)) {
        c.type = Cell::Float, c.d = PyFloat_AS_DOUBLE(o);
        note(kFloat);
    } else if (PyLong_CheckExact(o)) {
        int overflow = 0;
        long long i = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow) {
            // An int beyond long long keeps the object and marks the column as object kind.
            c.type = Cell::Object, c.o = o;
            note(kObject);
        } else {
            c.type = Cell::Int, c.i = i;
            note(kInt);
        }
    } else if (o == Py_None) {
        gap();
        return;
    } else {
        // a float subclass (NumPy's float64) still makes a float64 column; the object is kept
        c.type = Cell::Object, c.o = o;
        note(PyFloat_Check(o) ? kFloat : kObject);
    }
    // The reference taken here is released in release().
    if (c.type == Cell::Object) Py_INCREF(o), objects_ = true;
    any_value_ = true;
    cells_.push_back(c);
}

// A raw double marks a float column, the same as an exact Python float.
void Column::add(double v) {
    any_value_ = true;
    note(kFloat);
    Cell c;
    c.type = Cell::Float, c.d = v;
    cells_.push_back(c);
}

void Column::gap() {
    // a None among numbers makes pandas choose float64 with NaN
    note(kFloat);
    Cell c;
    c.type = Cell::Gap, c.d = std::numeric_limits<double>::quiet_NaN();
    cells_.push_back(c);
}

// Returns a new reference. Unboxed cells are boxed again, so an int cell comes back as an equal
// int, not the same object.
PyObject *Column::value(const Cell &c) const {
    PyObject *v;
    switch (c.type) {
        case Cell::Float: v = PyFloat_FromDouble(c.d); break;
        case Cell::Int: v = PyLong_FromLongLong(c.i); break;
        case Cell::Gap: Py_INCREF(Py_None); return Py_None;
        default: Py_INCREF(c.o); return c.o;
    }
    if (!v) raise();
    return v;
}

double Column::number(const Cell &c) const {
    switch (c.type) {
        case Cell::Float:
        case Cell::Gap: return c.d;
        case Cell::Int: return static_cast<double>(c.i);
        default: return PyFloat_AS_DOUBLE(c.o);  // only float subclasses reach a float64 column
    }
}

// Each slot takes the new reference from value(), as PyList_SET_ITEM requires.
py::list Column::list() const {
    const auto n = static_cast<Py_ssize_t>(cells_.size());
    py::list out = py::reinterpret_steal<py::list>(steal(PyList_New(n)).release());
    for (Py_ssize_t i = 0; i < n; ++i) PyList_SET_ITEM(out.ptr(), i, value(cells_[static_cast<size_t>(i)]));
    return out;
}

py::object Column::array() const {
    // A column with no value cells, or of object kind, goes out as a Python list of its cells.
    if (!any_value_ || kind_ == kObject) return list();
    const auto n = static_cast<py::ssize_t>(cells_.size());
    // The int kind becomes int64; every other remaining column becomes float64 through number().
    if (kind_ == kInt) {
        py::array_t<long long> a(n);
        long long *p = a.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) p[i] = cells_[static_cast<size_t>(i)].i;
        return std::move(a);
    }
    py::array_t<double> a(n);
    double *p = a.mutable_data();
    for (py::ssize_t i = 0; i < n; ++i) p[i] = number(cells_[static_cast<size_t>(i)]);
    return std::move(a);
}

py::tuple Column::tuple() const {
    const auto n = static_cast<Py_ssize_t>(cells_.size());
    py::tuple out = py::reinterpret_steal<py::tuple>(steal(PyTuple_New(n)).release());
    // In a float column each cell, ints included, comes back as a Python float, as a tuple of a
    // float64 column gives.
    const bool as_float = any_value_ && kind_ == kFloat;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const Cell &c = cells_[static_cast<size_t>(i)];
        PyObject *v;
        if (as_float) {
            v = PyFloat_FromDouble(number(c));
            if (!v) raise();
        } else {
            v = value(c);
        }
        PyTuple_SET_ITEM(out.ptr(), i, v);
    }
    return out;
}

// --------------------------------------------------------------- Stage

void Stage::add(const char *name, Column &&c) {
    // order_ records the name so build() keeps the sequence in which columns were added.
    cols_.emplace_back(name, std::move(c));
    order_.emplace_back(name);
}

// A ready value goes into the table as given, without conversion.
void Stage::add(const char *name, py::object value) {
    ready_.emplace_back(name, std::move(value));
    order_.emplace_back(name);
}

void Stage::add(XYZ &&p, const char *x, const char *y, const char *z) {
    add(x, std::move(p.x));
    add(y, std::move(p.y));
    add(z, std::move(p.z));
}

const Column *Stage::find(const char *name) const {
    for (const auto &c : cols_)
        if (c.first == name) return &c.second;
    return nullptr;
}

// Names keep the order they were added in. Columns become arrays, ready values pass as they are,
// and the dict goes to the module global _pdDataFrame.
Stage &Stage::build() {
    py::dict d;
    for (const std::string &name : order_) {
        if (const Column *c = find(name.c_str())) {
            d[py::str(name)] = c->array();
        } else {
            // A name staged more than once as a ready value keeps the last one in the dict.
            for (const auto &r : ready_)
                if (r.first == name) d[py::str(name)] = r.second;
        }
    }
    df_ = G.get("_pdDataFrame")(d);
    return *this;
}

// Reads the DataFrame's empty flag, so build() must have run first.
bool Stage::filled() const { return lumora::eq_false(df_.attr("empty")); }

py::object Stage::operator[](const char *name) const { return lookup(df_, py::str(name)); }

py::tuple Stage::tuple(const char *name) const {
    const Column *c = find(name);
    // While _pdDataFrame is the module's own, the tuple comes straight from the Column without
    // going through the DataFrame.
    if (c && G.unchanged("_pdDataFrame")) return c->tuple();
    return py::reinterpret_steal<py::tuple>(steal(PySequence_Tuple((*this)[name].ptr())).release());
}

// ----------------------------------------------------------- CoordCopy

CoordCopy::CoordCopy(py::handle coords) {
    // With the module's own _copy, nothing is copied: moves go to moved_ and the caller's
    // coordinates stay untouched. Otherwise _copy(coords) is called and moves are written into
    // that copy.
    if (G.unchanged("_copy")) {
        base_ = py::reinterpret_borrow<py::object>(coords);
    } else {
        base_ = G.get("_copy")(coords);
        own_ = true;
    }
}

Point CoordCopy::at(py::handle tag) const {
    // Moved points take precedence over the base entries.
    if (!own_ && PyDict_GET_SIZE(moved_.ptr()) > 0) {
        PyObject *v = PyDict_GetItemWithError(moved_.ptr(), tag.ptr());
        if (v) {
            Point p;
            // Entries of moved_ come only from set() and are 3-item lists, so their items are read
            // unchecked.
            for (int i = 0; i < 3; ++i) p.v[i] = borrow(PyList_GET_ITEM(v, i));
            return p;
        }
        if (PyErr_Occurred()) raise();
    }
    return point(base_, tag);
}

void CoordCopy::set(py::handle tag, double x, double y, double z) {
    py::list l(3);
    PyList_SET_ITEM(l.ptr(), 0, PyFloat_FromDouble(x));
    PyList_SET_ITEM(l.ptr(), 1, PyFloat_FromDouble(y));
    PyList_SET_ITEM(l.ptr(), 2, PyFloat_FromDouble(z));
    if (own_) {
        if (PyObject_SetItem(base_.ptr(), tag.ptr(), l.ptr()) < 0) raise();
    } else if (PyDict_SetItem(moved_.ptr(), tag.ptr(), l.ptr()) < 0) {
        raise();
    }
}

py::object shrink_two_node_ends(CoordCopy &copy, py::handle AllDataDict, py::handle ele_tag_nodes,
                                py::handle Shrink_Size) {
    // A Shrink_Size equal to 1 moves nothing and is returned as it came.
    if (lumora::eq(Shrink_Size, py::int_(1))) return py::reinterpret_borrow<py::object>(Shrink_Size);
    py::int_ one(1);
    // f = 1 - Shrink_Size is computed by Python, so the returned object has Python's type. For
    // example, Shrink_Size 0.8 gives f close to 0.2, and each end moves about 10% of the length
    // toward the other.
    py::object f = steal(PyNumber_Subtract(one.ptr(), Shrink_Size.ptr()));
    const double fd = as_double(f.ptr());
    each(item(AllDataDict, "TwoHeadElements"), [&](py::handle tag) {
        py::object nodes = lookup(ele_tag_nodes, tag);
        py::object a = index(nodes, 0), b = index(nodes, 1);
        // Both ends are read before either is set. A node shared by two elements is moved twice,
        // the second time from its already moved place.
        Point pa = copy.at(a), pb = copy.at(b);
        double A[3], B[3];
        for (int k = 0; k < 3; ++k) A[k] = pa.num(k), B[k] = pb.num(k);
        // N1 + (N2 - N1) * f / 2 and N2 + (N1 - N2) * f / 2, both from the values before the move
        double NA[3], NB[3];
        for (int k = 0; k < 3; ++k) {
            NA[k] = A[k] + (B[k] - A[k]) * fd / 2.0;
            NB[k] = B[k] + (A[k] - B[k]) * fd / 2.0;
        }
        copy.set(a, NA[0], NA[1], NA[2]);
        copy.set(b, NB[0], NB[1], NB[2]);
    });
    return f;
}

}  // namespace tessel::kit
