// The vector kit: _Vec, _VecProduct, _DotPrdct, _VecSize, _NVec, _isSideLine,
// _isParallel; plus what both roads of the kit share (number reading, the
// policies' operations, node tables, the "still our own" test).
#include "tessel/geometry/kit.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace tessel::geom {

// ---------------------------------------------------------------- shared helpers

void raise(PyObject *type, const std::string &message) {
    // The Python error is set first, so error_already_set captures this type and message when
    // thrown.
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// Mirrors int() of a float while keeping a double: nan and inf raise Python's errors, anything
// else truncates toward zero, e.g. -2.7 gives -2.0.
double py_int(double x) {
    if (std::isnan(x)) raise(PyExc_ValueError, "cannot convert float NaN to integer");
    if (std::isinf(x)) raise(PyExc_OverflowError, "cannot convert float infinity to integer");
    return std::trunc(x);
}

namespace {

// Ints up to this size keep every product the kit forms (up to the fourth
// power of a coordinate difference, summed) below 2**53, so a double holds
// the exact int result and the two roads cannot part.
constexpr long kSmallInt = 2048;

// What each module function calls of the kit: the C++ road may stand in for a
// function only while it and all of these are the module's own.
const std::map<std::string, std::vector<std::string>> kCalls = {
    {"_isParallel", {"_DotPrdct", "_VecSize", "_VecProduct"}},
    {"_NVec", {"_VecSize", "_DotPrdct"}},
    {"_isSideLine", {"_NVec", "_DotPrdct"}},
    {"_isShell", {"_VecProduct", "_isParallel"}},
    {"ShellSimplices", {"_Vec", "_VecProduct", "_isParallel"}},
    {"_isOutsidePlate", {"_isShell", "_DotPrdct"}},
    {"_FindSidePlates", {"_isShell", "_isOutsidePlate", "_combinations"}},
    {"_SortPremeterNodes", {"_isSideLine"}},
    {"_meshv", {"_asr"}},
};

// Depth-first walk of kCalls; the membership check stops repeats and cycles, and names without an
// entry are leaves. Example: _isSideLine gives _isSideLine, _NVec, _VecSize, _DotPrdct.
void close_over(const std::string &name, std::vector<std::string> &names) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    auto it = kCalls.find(name);
    if (it != kCalls.end())
        for (const auto &callee : it->second) close_over(callee, names);
}

}  // namespace

const std::vector<py::object> &own_names(const char *name) {
    // Each function's closure of module names, as interned strs, made once;
    // deliberately leaked, like the module they belong to.
    static auto *closures = new std::map<std::string, std::vector<py::object>>();
    // Each closure is built on the first request for its name and reused afterwards; the key is
    // the text, so equal strings share one entry.
    auto it = closures->find(name);
    if (it == closures->end()) {
        std::vector<std::string> names;
        close_over(name, names);
        std::vector<py::object> keys;
        for (const auto &n : names)
            keys.push_back(py::reinterpret_steal<py::object>(PyUnicode_InternFromString(n.c_str())));
        it = closures->emplace(name, std::move(keys)).first;
    }
    return it->second;
}

bool own(const char *name) {
    // One name that G no longer reports unchanged is enough: a rebound _DotPrdct, say, turns off
    // the C++ road for _isParallel, _NVec, _isSideLine and each kCalls entry reaching them.
    for (const auto &key : own_names(name))
        if (!G.unchanged(key)) return false;
    return true;
}

bool read_number(py::handle v, double &out) {
    // Only exact floats and ints count, so subclasses take the Python road; a float must be
    // finite, and an int outside ±kSmallInt, or too large for a long, is refused.
    if (lumora::is_exact_float(v)) {
        out = PyFloat_AS_DOUBLE(v.ptr());
        return std::isfinite(out);
    }
    if (lumora::is_exact_int(v)) {
        int overflow = 0;
        long i = PyLong_AsLongAndOverflow(v.ptr(), &overflow);
        if (overflow || i < -kSmallInt || i > kSmallInt) return false;
        out = static_cast<double>(i);
        return true;
    }
    return false;
}

// Exactly three entries are required; kind is written only on success and lets callers demand one
// container type across points.
bool read_point(py::handle p, Vec3 &out, PyTypeObject **kind) {
    PyObject *o = p.ptr();
    if (!(PyList_CheckExact(o) || PyTuple_CheckExact(o)) || PySequence_Fast_GET_SIZE(o) != 3) return false;
    PyObject **items = PySequence_Fast_ITEMS(o);
    for (int i = 0; i < 3; ++i)
        if (!read_number(items[i], out[i])) return false;
    if (kind) *kind = Py_TYPE(o);
    return true;
}

// Holds owned references to every item, so a generator can be walked again afterwards.
std::vector<py::object> items(py::handle iterable) {
    std::vector<py::object> out;
    for (py::handle h : py::iter(iterable)) out.push_back(py::reinterpret_borrow<py::object>(h));
    return out;
}

// Turns row indices back into the tag objects, e.g. rows {2, 0} give [tags[2], tags[0]].
py::list Table::list(const std::vector<std::size_t> &rows) const {
    py::list out(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out[i] = tags[rows[i]];
    return out;
}

std::optional<Table> read_table(py::handle coords, const std::vector<py::object> &tags) {
    if (!lumora::is_exact_dict(coords)) return std::nullopt;
    Table t;
    const std::size_t n = tags.size();
    t.tags = py::list(n);
    t.cls.resize(n);
    t.pts.resize(n);
    // Plain int tags (the usual case) are told apart in C++; anything else by
    // Python's own ==, as `in` and `list.remove` would.
    std::vector<long long> ints(n);
    bool all_ints = true;
    // Tags compare as long longs only when every tag is an exact int that fits; a single other tag
    // switches all comparisons to Python ==.
    for (std::size_t i = 0; i < n && all_ints; ++i) {
        int overflow = 0;
        all_ints = lumora::is_exact_int(tags[i]) && (ints[i] = PyLong_AsLongLongAndOverflow(tags[i].ptr(), &overflow),
                                                     !overflow);
    }
    PyTypeObject *kind = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        t.tags[i] = tags[i];
        std::size_t c = i;
        // Each tag takes the class of the first earlier tag equal to it, else its own row, e.g.
        // tags [5, 7, 5] give classes [0, 1, 0]; the scan is quadratic in the tag count.
        for (std::size_t j = 0; j < i; ++j)
            if (all_ints ? ints[j] == ints[i] : lumora::eq(tags[j], tags[i])) {
                c = t.cls[j];
                break;
            }
        t.cls[i] = c;
        PyObject *entry = PyDict_GetItemWithError(coords.ptr(), tags[i].ptr());
        // A null with no error set means the tag is absent from coords, which gives up the C++
        // road for the whole call.
        if (!entry) {
            if (PyErr_Occurred()) throw py::error_already_set();  // an unhashable tag
            return std::nullopt;
        }
        PyTypeObject *k = nullptr;
        // The first entry fixes the container type; a list among tuples, or the reverse, gives up
        // the C++ road.
        if (!read_point(entry, t.pts[i], &k) || (kind && k != kind)) return std::nullopt;
        kind = k;
    }
    return t;
}

// ---------------------------------------------------------------- policy operations

Vec3 D::Vec(const V &a, const V &b) { return k_vec<D>(a, b); }
// The D policy reaches its siblings directly in C++; whether module functions were rebound is
// settled once by own() before this road is chosen.
Vec3 D::VecProduct(const V &a, const V &b) { return k_vec_product<D>(a, b); }
double D::DotPrdct(const V &a, const V &b) { return k_dot<D>(a, b); }
double D::VecSize(const V &v) { return k_size<D>(v); }
bool D::isParallel(const V &a, const V &b) { return k_is_parallel<D>(a, b); }
D::NV D::NVec(const V &p, const V &a, const V &l) { return nvec(p, a, l); }

// A list, unlike tuple3, so what it builds compares unequal to a tuple of the same items.
py::object Py::list3(S a, S b, S c) {
    py::list l(3);
    l[0] = std::move(a);
    l[1] = std::move(b);
    l[2] = std::move(c);
    return std::move(l);
}

// An int exponent keeps int input an int, as x ** 2 does in Python.
py::object Py::square(const S &a) {
    PyObject *r = PyNumber_Power(a.ptr(), py::int_(2).ptr(), Py_None);
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

// The float exponent makes the root a float even for int input, e.g. 25 gives 5.0.
py::object Py::root(const S &a) {
    PyObject *r = PyNumber_Power(a.ptr(), py::float_(0.5).ptr(), Py_None);
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

// Scales, then truncates with int(), so the test is |a| < 1/k; with k = 10**10, 5e-11 scales to
// 0.5 and counts as zero while 2e-10 scales to 2 and does not.
bool Py::int_is_zero(const S &a, long long k) {
    py::object scaled = a * py::int_(k);
    PyObject *i = PyNumber_Long(scaled.ptr());
    if (!i) throw py::error_already_set();
    return lumora::eq(py::reinterpret_steal<py::object>(i), py::int_(0));
}

// ---------------------------------------------------------------- kernels

Vec3 vec(const Vec3 &p1, const Vec3 &p2) { return k_vec<D>(p1, p2); }
// Public double kernels, built from the same templates as the D policy.
Vec3 vec_product(const Vec3 &a, const Vec3 &b) { return k_vec_product<D>(a, b); }
double dot(const Vec3 &a, const Vec3 &b) { return k_dot<D>(a, b); }
double vec_size(const Vec3 &v) { return k_size<D>(v); }
bool is_parallel(const Vec3 &a, const Vec3 &b) { return k_is_parallel<D>(a, b); }

namespace {

// Matches Python's float division, which raises on a zero divisor instead of giving inf or nan;
// nvec meets this when l has length zero.
double divide(double a, double b) {
    if (b == 0.0) raise(PyExc_ZeroDivisionError, "float division by zero");
    return a / b;
}

// One component of a unit vector, cut (not rounded) after its tenth decimal.
double cut10(double c) { return py_int(c * 1e10) / 1e10; }

}  // namespace

// Normalises l to n, projects p - a onto it as z, and subtracts z times n to leave the
// perpendicular from the line to p. Example: p = (1,1,0), a = (0,0,0), l = (2,0,0) give n =
// (1,0,0), z = 1, v = (0,1,0) and the result (0,1,0).
std::optional<Vec3> nvec(const Vec3 &p, const Vec3 &a, const Vec3 &l) {
    const double ls = vec_size(l);
    const Vec3 n{divide(l[0], ls), divide(l[1], ls), divide(l[2], ls)};
    const double z = dot({p[0] - a[0], p[1] - a[1], p[2] - a[2]}, n);
    const Vec3 v{p[0] - a[0] - z * n[0], p[1] - a[1] - z * n[1], p[2] - a[2] - z * n[2]};
    const double vs = vec_size(v);
    // A perpendicular shorter than 1e-4 means p is taken to lie on the line, e.g. |v| = 5e-5 gives
    // 0.5, truncated to 0, hence nullopt.
    if (py_int(vs * 10000.0) == 0.0) return std::nullopt;
    return Vec3{cut10(v[0] / vs), cut10(v[1] / vs), cut10(v[2] / vs)};
}

namespace {

// _NVec on Python objects: whole sequences, zipped as far as the shortest.
py::object nvec_py(py::handle P, py::handle a, py::handle L) {
    // Components of L are each divided by its size; differences p - a stop at the shorter of P and
    // a, and v also at the length of N, as zip would stop.
    py::object ls = Py::VecSize(py::reinterpret_borrow<py::object>(L));
    py::list N;
    for (py::handle c : py::iter(L)) N.append(py::reinterpret_borrow<py::object>(c) / ls);
    std::vector<py::object> ps = items(P), as = items(a);
    py::list pa;
    for (std::size_t i = 0; i < ps.size() && i < as.size(); ++i) pa.append(ps[i] - as[i]);
    py::object z = Py::DotPrdct(pa, N);
    py::list v;
    for (std::size_t i = 0; i < ps.size() && i < as.size() && i < N.size(); ++i)
        v.append(ps[i] - as[i] - z * py::object(N[i]));
    py::object vs = Py::VecSize(v);
    // Int 0 marks a point on the line, as nullopt does on the double road.
    if (Py::int_is_zero(vs, 10000)) return py::int_(0);
    const py::int_ scale(10000000000LL);
    py::list out;
    // Walked as a Python for loop walks it: the list went to _VecSize, which may keep it,
    // and the arithmetic below may run Python code that changes it.
    for (py::handle c : py::iter(v)) {
        // c / vs * scale, truncated by int() and divided back by scale: the same cut after ten
        // decimals as cut10, in Python arithmetic.
        PyObject *i = PyNumber_Long((py::reinterpret_borrow<py::object>(c) / vs * scale).ptr());
        if (!i) throw py::error_already_set();
        out.append(py::reinterpret_steal<py::object>(i) / scale);
    }
    return std::move(out);
}

// Unlike read_point, three or more entries are accepted and only the first three are read,
// matching the Python road's indexing of items 0 to 2.
bool read_vector(py::handle v, Vec3 &out) {
    PyObject *o = v.ptr();
    if (!(PyList_CheckExact(o) || PyTuple_CheckExact(o)) || PySequence_Fast_GET_SIZE(o) < 3) return false;
    PyObject **it = PySequence_Fast_ITEMS(o);
    return read_number(it[0], out[0]) && read_number(it[1], out[1]) && read_number(it[2], out[2]);
}

py::object isParallel(py::object V1, py::object V2) {
    Vec3 a, b;
    // Either road hands back a Python bool.
    if (own("_isParallel") && read_vector(V1, a) && read_vector(V2, b)) return py::bool_(is_parallel(a, b));
    return py::bool_(k_is_parallel<Py>(V1, V2));
}

// Each argument must be an exact three-number point; the answer is then a list of three floats, or
// int 0 on the line, the same shapes nvec_py gives.
py::object NVec(py::object P, py::object a, py::object L) {
    Vec3 p, q, l;
    if (own("_NVec") && read_point(P, p) && read_point(a, q) && read_point(L, l)) {
        auto n = nvec(p, q, l);
        if (!n) return py::int_(0);
        py::list out(3);
        for (int i = 0; i < 3; ++i) out[i] = py::float_((*n)[i]);
        return std::move(out);
    }
    return nvec_py(P, a, L);
}

py::object isSideLine(py::object NodeCoordDict, py::object PlateNodes, py::object TwoLineNodes) {
    std::vector<py::object> plate = items(PlateNodes);
    // The C++ road needs an exact list or tuple of two tags, so items 0 and 1 are the whole line.
    const bool pair = (PyList_CheckExact(TwoLineNodes.ptr()) || PyTuple_CheckExact(TwoLineNodes.ptr())) &&
                      py::len(TwoLineNodes) == 2;
    if (own("_isSideLine") && pair) {
        // The line tags go after the plate, so rows plate.size() and plate.size() + 1 hold them
        // and the plate keeps rows 0 to n-1.
        std::vector<py::object> tags = plate;
        tags.push_back(TwoLineNodes[py::int_(0)]);
        tags.push_back(TwoLineNodes[py::int_(1)]);
        if (auto t = read_table(NodeCoordDict, tags)) {
            const std::size_t t0 = plate.size(), t1 = plate.size() + 1;
            std::vector<std::size_t> rows(plate.size());
            for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
            // Exclusion goes by tag class, so a plate node equal to a line tag is skipped just as
            // `in` skips it on the Python road.
            auto excluded = [&](std::size_t n) { return t->same(n, t0) || t->same(n, t1); };
            return py::bool_(k_is_side_line<D>(*t, rows, t0, t1, excluded));
        }
    }
    // Python road: membership through `in` on TwoLineNodes, whatever its length, while only items
    // 0 and 1 form the line.
    auto excluded = [&](const py::object &n) { return lumora::contains(TwoLineNodes, n); };
    return py::bool_(k_is_side_line<Py>(NodeCoordDict, plate, TwoLineNodes[py::int_(0)],
                                         TwoLineNodes[py::int_(1)], excluded));
}

}  // namespace

// _Vec, _VecProduct, _DotPrdct and _VecSize always run on the Py policy, so int input gives int
// results and any indexable input works; only _NVec, _isSideLine and _isParallel choose a road.
void define_vectors(py::module_ &m) {
    m.def("_Vec", [](py::object Point1, py::object Point2) { return k_vec<Py>(Point1, Point2); },
          py::arg("Point1"), py::arg("Point2"));
    m.def("_VecProduct", [](py::object V1, py::object V2) { return k_vec_product<Py>(V1, V2); },
          py::arg("V1"), py::arg("V2"));
    m.def("_DotPrdct", [](py::object V1, py::object V2) { return k_dot<Py>(V1, V2); }, py::arg("V1"), py::arg("V2"));
    m.def("_VecSize", [](py::object V) { return k_size<Py>(V); }, py::arg("V"));
    m.def("_NVec", &NVec, py::arg("P"), py::arg("a"), py::arg("L"));
    m.def("_isSideLine", &isSideLine, py::arg("NodeCoordDict"), py::arg("PlateNodes"), py::arg("TwoLineNodes"));
    m.def("_isParallel", &isParallel, py::arg("V1"), py::arg("V2"));
}

}  // namespace tessel::geom
