// _isShell (are an element's nodes in one plane, and which normal) and
// ShellSimplices (a planar element cut into triangles).
#include "tessel/geometry/kit.hpp"

#include <pybind11/numpy.h>

namespace tessel::geom {

// Yes and TooFew both reach the default branch; negative() never asks for the TooFew message and
// leaves its payload list empty instead.
const char *shell_message(Shell verdict) {
    switch (verdict) {
    case Shell::UnequalLengths: return "Nodes length are not equal!";
    case Shell::AllOnEachOther: return "Nodes are all on each other";
    case Shell::AlongEachOther: return "Nodes are along each other and do not make a shell";
    case Shell::OffPlane: return "A node is not in the plane of the other nodes";
    default: return "";
    }
}

// Runs the shared algorithm on doubles and copies the outcome field by field; normal stays
// zero-filled unless the verdict is Yes.
ShellTest is_shell(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &z) {
    auto r = k_is_shell<D>(x, y, z);
    return {r.verdict, r.normal, r.p1, r.p2};
}

namespace {

// An exact list or tuple of numbers the C++ road reproduces.
bool read_numbers(py::handle seq, std::vector<double> &out) {
    // Only exact lists and tuples qualify, so their items can be read straight from the
    // fast-sequence array; out may be left partly filled when a later entry is rejected, and the
    // caller then takes the Python road.
    PyObject *o = seq.ptr();
    if (!(PyList_CheckExact(o) || PyTuple_CheckExact(o))) return false;
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(o);
    PyObject **it = PySequence_Fast_ITEMS(o);
    out.resize(n);
    for (Py_ssize_t i = 0; i < n; ++i)
        if (!read_number(it[i], out[i])) return false;
    return true;
}

// Builds the (False, [message]) answer of a failed shell test.
py::tuple negative(Shell verdict) {
    py::list payload;
    if (verdict != Shell::TooFew) payload.append(shell_message(verdict));
    return py::make_tuple(false, payload);
}

py::tuple isShell(py::object NodesX, py::object NodesY, py::object NodesZ) {
    std::vector<double> x, y, z;
    // own() checks _isShell and every kit function it reaches, down to _DotPrdct and _VecSize; all
    // three coordinate sequences must also read as exact numbers, or the whole test runs on the
    // Python objects.
    if (own("_isShell") && read_numbers(NodesX, x) && read_numbers(NodesY, y) && read_numbers(NodesZ, z)) {
        ShellTest r = is_shell(x, y, z);
        // A negative verdict carries no numbers, so the double answer is already final.
        if (r.verdict != Shell::Yes) return negative(r.verdict);
        // The decision is made; the normal is formed from the inputs themselves
        // so that int coordinates give an int normal, as in Python.
        auto from0 = [&](std::size_t i) {
            return Py::list3(Py::item(NodesX, i) - Py::item(NodesX, 0), Py::item(NodesY, i) - Py::item(NodesY, 0),
                             Py::item(NodesZ, i) - Py::item(NodesZ, 0));
        };
        // Same operand order as the double test, vec2 x vec1. Example: nodes (0,0,0), (1,0,0),
        // (0,1,0) give p1 = 1 and p2 = 2, and (0,1,0) x (1,0,0) = (0,0,-1), returned as a tuple of
        // ints.
        return py::make_tuple(true, k_vec_product<Py>(from0(r.p2), from0(r.p1)));
    }
    // Python road: the same algorithm, with each sibling looked up in the module globals when it
    // is called.
    auto r = k_is_shell<Py>(NodesX, NodesY, NodesZ);
    if (r.verdict != Shell::Yes) return negative(r.verdict);
    return py::make_tuple(true, r.normal);
}

// ---------------------------------------------------------------- ShellSimplices

enum class Projection { XZ, YZ, XY };

// The coordinate plane the points are projected on, from a normal of their
// plane; prints and raises when the points span no plane.
template <class K>
Projection k_shell_projection(const std::vector<typename K::V> &pts) {
    const std::size_t n = pts.size();
    // An empty input fails as indexing the first point of an empty list would.
    if (n == 0) raise(PyExc_IndexError, "list index out of range");
    const auto &p1 = pts[0];
    std::size_t i2 = 1;
    while (i2 < n && K::same_point(pts[i2], p1)) ++i2;
    // A single point only prints here; i3 then starts at 1 == n, so the in-a-line error below is
    // the one raised.
    if (i2 == n) {
        lumora::print("Error: all shell points are located on each other");
        if (n > 1) raise(PyExc_ValueError, "shell points span no plane: all points coincide");
    }
    // i3 starts at 1, not past i2: a point equal to p1 gives a zero vector, which counts as
    // parallel (dot 0 equals size product 0), so it is skipped.
    std::size_t i3 = 1;
    for (; i3 < n; ++i3)
        if (K::notParallel(K::Vec(p1, pts[i2]), K::Vec(p1, pts[i3]))) break;
    if (i3 == n) {
        lumora::print("Error: all shell points are in a line");
        raise(PyExc_ValueError, "shell points span no plane: all points are in a line");
    }
    auto vp = K::VecProduct(K::Vec(p1, pts[i2]), K::Vec(p1, pts[i3]));
    // A nonzero z in the normal selects XY; otherwise a zero x selects XZ, else YZ. Example:
    // (0,0,0), (1,0,0), (0,0,1) give (1,0,0) x (0,0,1) = (0,-1,0), so XZ.
    if (!K::is_zero(K::at(vp, 2))) return Projection::XY;
    return K::is_zero(K::at(vp, 0)) ? Projection::XZ : Projection::YZ;
}

// The triangulation's simplices, of the points projected as chosen.
py::object simplices(const std::vector<py::object> &pts, Projection proj) {
    // XZ keeps coordinates 0 and 2, YZ keeps 1 and 2, XY keeps 0 and 1.
    const int a = proj == Projection::YZ ? 1 : 0;
    const int b = proj == Projection::XY ? 1 : 2;
    py::list flat(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        py::list p2(2);
        p2[0] = pts[i][py::int_(a)];
        p2[1] = pts[i][py::int_(b)];
        flat[i] = std::move(p2);
    }
    // The simplices attribute is returned as _Delaunay gives it, without conversion.
    return G.get("_Delaunay")(flat).attr("simplices");
}

py::object shell_simplices_array(py::handle Points3D) {
    // Points3D is collected once, so a one-shot iterator serves both the exactness check and the
    // projection.
    std::vector<py::object> pts = items(Points3D);
    std::vector<Vec3> fast(pts.size());
    PyTypeObject *kind = nullptr;
    bool exact = own("ShellSimplices");
    for (std::size_t i = 0; i < pts.size() && exact; ++i) {
        PyTypeObject *k = nullptr;
        // Each point must be three exact numbers in the same container type as the point before
        // it; one miss sends the choice of plane down the Python road.
        exact = read_point(pts[i], fast[i], &k) && (!kind || k == kind);
        kind = k;
    }
    Projection proj = exact ? k_shell_projection<D>(fast) : k_shell_projection<Py>(pts);
    // Only the choice of plane depends on the road; the projected coordinates always come from the
    // original Python objects.
    return simplices(pts, proj);
}

// The array of simplices becomes nested Python lists through tolist().
py::object ShellSimplices(py::object Points3D) { return shell_simplices_array(Points3D).attr("tolist")(); }

}  // namespace

// Only the verdict is needed, so the double test suffices; otherwise the current module _isShell
// is called and its first item compared with True.
bool shell_flag(py::handle X, py::handle Y, py::handle Z) {
    std::vector<double> x, y, z;
    if (own("_isShell") && read_numbers(X, x) && read_numbers(Y, y) && read_numbers(Z, z))
        return is_shell(x, y, z).verdict == Shell::Yes;
    py::object r = G.get("_isShell")(X, Y, Z);
    return lumora::eq_true(r[py::int_(0)]);
}

std::vector<std::array<long long, 3>> shell_simplices(py::handle Points3D) {
    std::vector<std::array<long long, 3>> out;
    if (own("ShellSimplices")) {
        auto s = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(
            shell_simplices_array(Points3D));
        if (!s) throw py::error_already_set();
        auto r = s.unchecked<2>();
        // Rows narrower than three fail as indexing a short Python list would; zero rows give an
        // empty result.
        if (r.shape(0) > 0 && r.shape(1) < 3) raise(PyExc_IndexError, "list index out of range");
        out.resize(r.shape(0));
        for (py::ssize_t i = 0; i < r.shape(0); ++i)
            out[i] = {r(i, 0), r(i, 1), r(i, 2)};
        return out;
    }
    // A rebound ShellSimplices may return any iterable; the first three items of each entry are
    // cast to long long.
    for (py::handle tri : G.get("ShellSimplices")(Points3D)) {
        py::sequence t = py::reinterpret_borrow<py::sequence>(tri);
        out.push_back({t[0].cast<long long>(), t[1].cast<long long>(), t[2].cast<long long>()});
    }
    return out;
}

void define_shell(py::module_ &m) {
    m.def("_isShell", &isShell, py::arg("NodesX"), py::arg("NodesY"), py::arg("NodesZ"));
    m.def("ShellSimplices", &ShellSimplices, py::arg("Points3D"));
}

}  // namespace tessel::geom
