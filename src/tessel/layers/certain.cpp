// When can a layer leave out a triangulation whose triangles it does not
// draw? Only when the real call would surely succeed and print nothing: then
// skipping it changes no result and no error. These tests replay the steps of
// `ShellSimplices` and `_meshv` in doubles and answer "certain" only with a
// wide margin from every threshold and every exact-zero test they meet; any
// doubt sends the caller to the real call, which then raises and prints as
// it always does.
#include "tessel/layers/surfkit.hpp"

#include "tessel/geometry/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessel::surf {

namespace {

using V3 = std::array<double, 3>;

// Ints up to 2^25 keep every product of differences exact in doubles, so the
// double replay matches the exact integer arithmetic of the kit.
constexpr double kIntLimit = 33554432.0;
constexpr double kRel = 1e-6;  // margin from flat or collinear, relative to the element size
// Qhull's roundoff grows with the coordinates themselves, not with the element
// size: an element far from the origin needs its spread clear of that too.
constexpr double kAbs = 1e-9;
// Beyond this the kit's squares and products overflow (Python raises
// OverflowError) or Qhull's precision gives out; such points take the real call.
constexpr double kReach = 1e100;

// A float, or an int (not a bool) small enough for the exact replay.
bool number(PyObject *o, double &v) {
    if (PyFloat_Check(o)) {
        v = PyFloat_AS_DOUBLE(o);
        return std::isfinite(v);
    }
    if (!PyLong_CheckExact(o)) return false;
    int overflow = 0;
    long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow || (n == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return false;
    }
    v = static_cast<double>(n);
    return std::fabs(v) <= kIntLimit;
}

// The numbers of the points, when all of them are plain finite numbers held
// the same way (all lists or all tuples of three), so that Python's whole-point
// equality and NumPy's array of the points see exactly these values, and none
// is beyond `kReach`. `reach` receives the largest magnitude among them.
bool plain_numbers(const std::vector<Node> &pts, std::vector<V3> &out, double &reach) {
    if (pts.empty()) return false;
    reach = 0;
    PyTypeObject *kind = Py_TYPE(pts[0].entry.ptr());
    if (kind != &PyList_Type && kind != &PyTuple_Type) return false;
    out.resize(pts.size());
    for (std::size_t n = 0; n < pts.size(); ++n) {
        PyObject *e = pts[n].entry.ptr();
        if (Py_TYPE(e) != kind || Py_SIZE(e) != 3) return false;
        for (int k = 0; k < 3; ++k) {
            if (!number(pts[n].p.v[k].ptr(), out[n][k])) return false;
            reach = std::max(reach, std::fabs(out[n][k]));
        }
    }
    return reach <= kReach;
}

// Whether a triangulation function, all it calls and the triangulation class
// are still the module's own. Asked once per element, so the names and what
// the module bound to them are read once: each question is then one lookup a
// name, with the answer `G.unchanged` would give.
class Own {
public:
    Own(const char *function, std::initializer_list<const char *> aliases) {
        for (const char *alias : aliases) keep(py::reinterpret_steal<py::object>(PyUnicode_InternFromString(alias)));
        for (const auto &name : geom::own_names(function)) keep(name);
    }
    bool operator()() const {
        PyObject *now = G.dict().ptr();
        for (const auto &[name, was] : names_)
            if (!was || PyDict_GetItem(now, name.ptr()) != was) return false;
        return true;
    }

private:
    void keep(py::object name) {
        if (!name) throw py::error_already_set();
        PyObject *was = G.original(name);
        names_.emplace_back(std::move(name), was);
    }
    std::vector<std::pair<py::object, PyObject *>> names_;
};

V3 sub(const V3 &a, const V3 &b) { return {b[0] - a[0], b[1] - a[1], b[2] - a[2]}; }  // _Vec(a, b)
// _VecProduct, term by term as the kit writes it.
V3 cross(const V3 &a, const V3 &b) {
    return {a[1] * b[2] - a[2] * b[1], (-a[0]) * b[2] + a[2] * b[0], a[0] * b[1] - b[0] * a[1]};
}
double dot(const V3 &a, const V3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double size(const V3 &v) { return std::sqrt(dot(v, v)); }

// A spread clear of flat or collinear, for the element and for its place.
bool clear(double spread, double scale, double reach) { return spread > kRel * scale && spread > kAbs * reach; }

// Every two points either the same or clearly apart: Qhull takes points that
// nearly coincide, relative to where they lie, for a flat initial simplex.
bool apart(const std::vector<V3> &p, double scale, double reach) {
    for (std::size_t a = 0; a < p.size(); ++a)
        for (std::size_t b = a + 1; b < p.size(); ++b) {
            const double d = size(sub(p[a], p[b]));
            if (d != 0 && !clear(d, scale, reach)) return false;
        }
    return true;
}

enum class Answer { yes, no, unsure };

// `_isParallel(a, b)`, or unsure near either of its two thresholds.
Answer parallel(const V3 &a, const V3 &b) {
    const double c = size(cross(a, b)) * 1e10;
    if (c < 0.5) return Answer::yes;  // the cross-product test holds whatever the rounding
    if (c <= 2.0) return Answer::unsure;
    const double prod = size(a) * size(b);
    if (std::fabs(dot(a, b) - prod) <= 1e-12 * prod) return Answer::unsure;  // the exact-equality test
    return Answer::no;
}

double span(const std::vector<V3> &p) {
    V3 lo = p[0], hi = p[0];
    for (const auto &q : p)
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
    return size(sub(lo, hi));
}

// Farthest point from `a`, and its distance.
std::size_t farthest(const std::vector<V3> &p, const V3 &a, double &d) {
    std::size_t best = 0;
    d = 0;
    for (std::size_t n = 0; n < p.size(); ++n) {
        double e = size(sub(a, p[n]));
        if (e > d) d = e, best = n;
    }
    return best;
}

}  // namespace

bool shell_triangulation_skippable(const std::vector<Node> &pts) {
    static const Own &own = *new Own("ShellSimplices", {"_Delaunay"});  // leaked, like the module
    std::vector<V3> p;
    double reach;
    if (pts.size() < 3 || !own() || !plain_numbers(pts, p, reach)) return false;
    const double scale = span(p);
    if (!(scale > 0)) return false;
    // point2: the first point that differs from point1.
    std::size_t i2 = 1;
    while (i2 < p.size() && p[i2] == p[0]) ++i2;
    if (i2 == p.size()) return false;
    const V3 v1 = sub(p[0], p[i2]);
    // point3: the first point whose direction is not parallel to point1-point2.
    V3 v2{};
    bool found = false;
    for (std::size_t n = 1; n < p.size() && !found; ++n) {
        V3 v = sub(p[0], p[n]);
        switch (parallel(v1, v)) {
            case Answer::unsure: return false;
            case Answer::no: v2 = v, found = true; break;
            case Answer::yes: break;
        }
    }
    if (!found) return false;
    // The projection plane follows exact zero tests on the normal; a tiny but
    // non-zero component could fall either way under other rounding.
    const V3 vp = cross(v1, v2);
    const double m = std::max({std::fabs(vp[0]), std::fabs(vp[1]), std::fabs(vp[2])});
    for (double c : vp)
        if (c != 0 && std::fabs(c) < 1e-9 * m) return false;
    int a = 0, b = 1;  // kept coordinates
    if (vp[2] == 0 && vp[0] == 0) a = 0, b = 2;
    else if (vp[2] == 0) a = 1, b = 2;
    // The 2-D Delaunay succeeds once the projected points clearly span a plane.
    std::vector<V3> q(p.size());
    for (std::size_t n = 0; n < p.size(); ++n) q[n] = {p[n][a], p[n][b], 0.0};
    const double qscale = span(q);
    double d1;
    const V3 far = q[farthest(q, q[0], d1)];
    if (!(qscale > 0) || !clear(d1, qscale, reach) || !apart(q, qscale, reach)) return false;
    const V3 dir = sub(q[0], far);
    double off = 0;
    for (const auto &r : q) off = std::max(off, size(cross(dir, sub(q[0], r))) / d1);
    return clear(off, qscale, reach);
}

bool solid_triangulation_skippable(const std::vector<Node> &pts) {
    static const Own &own = *new Own("_meshv", {"_Delaunay", "_ar"});
    std::vector<V3> p;
    double reach;
    if (pts.size() < 4 || !own() || !plain_numbers(pts, p, reach)) return false;
    const double scale = span(p);
    if (!(scale > 0)) return false;
    double d1;
    const V3 b = p[farthest(p, p[0], d1)];
    if (!clear(d1, scale, reach) || !apart(p, scale, reach)) return false;
    const V3 dir = sub(p[0], b);
    // The point farthest from the line, then the one farthest from the plane.
    double d2 = 0;
    V3 c = p[0];
    for (const auto &r : p) {
        double e = size(cross(dir, sub(p[0], r))) / d1;
        if (e > d2) d2 = e, c = r;
    }
    if (!clear(d2, scale, reach)) return false;
    V3 normal = cross(dir, sub(p[0], c));
    const double nn = size(normal);
    double d3 = 0;
    for (const auto &r : p) d3 = std::max(d3, std::fabs(dot(normal, sub(p[0], r))) / nn);
    return clear(d3, scale, reach);
}

}  // namespace tessel::surf
