// _meshv: the points of one volume element as a triangle mesh, numbered from
// a running offset so that many elements share one mesh trace.
#include "tessel/geometry/kit.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <set>
#include <string>

namespace tessel::geom {

namespace {

using Tri = std::array<long long, 3>;

// The element's 3-D triangulation: its points, and three faces of every
// tetrahedron (s0 s1 s2, s1 s2 s3, s2 s3 s0), each ordered triple kept once.
struct Triangulated {
    py::object points;
    std::vector<Tri> triangles;
};

Triangulated triangulate(py::handle pts) {
    py::object tri = G.get("_Delaunay")(G.get("_ar")(pts));
    auto simplices = py::array_t<long long, py::array::c_style | py::array::forcecast>::ensure(tri.attr("simplices"));
    if (!simplices) throw py::error_already_set();
    auto s = simplices.unchecked<2>();
    // Points of fewer than three coordinates give simplices of fewer than four
    // corners: the corner s3 is then missing, as NumPy would say.
    if (s.shape(0) > 0 && s.shape(1) < 4)
        raise(PyExc_IndexError, "index " + std::to_string(s.shape(1)) + " is out of bounds for axis 0 with size " +
                                    std::to_string(s.shape(1)));
    Triangulated out{tri.attr("points"), {}};
    std::set<Tri> seen;
    for (py::ssize_t r = 0; r < s.shape(0); ++r)
        for (int k = 0; k < 3; ++k) {
            Tri t{s(r, k), s(r, k + 1), s(r, (k + 2) % 4)};
            if (seen.insert(t).second) out.triangles.push_back(t);
        }
    return out;
}

std::vector<double> column(py::handle points, int c) {
    auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(points);
    if (!a) throw py::error_already_set();
    auto v = a.unchecked<2>();
    if (v.shape(1) <= c)
        raise(PyExc_IndexError, "index " + std::to_string(c) + " is out of bounds for axis 1 with size " +
                                    std::to_string(v.shape(1)));
    std::vector<double> out(v.shape(0));
    for (py::ssize_t i = 0; i < v.shape(0); ++i) out[i] = v(i, c);
    return out;
}

VolumeMesh mesh_of(const Triangulated &t, long long lasttag) {
    VolumeMesh m;
    m.x = column(t.points, 0);
    m.y = column(t.points, 1);
    m.z = column(t.points, 2);
    long long top = 0;
    for (const Tri &tri : t.triangles) {
        m.i.push_back(tri[0] + lasttag);
        m.j.push_back(tri[1] + lasttag);
        m.k.push_back(tri[2] + lasttag);
        top = std::max({top, tri[0], tri[1], tri[2]});
    }
    m.lasttag = top + lasttag + 2;
    return m;
}

template <class T>
py::list to_list(const std::vector<T> &v) {
    py::list l(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) l[i] = py::cast(v[i]);
    return l;
}

py::tuple to_tuple(const VolumeMesh &m) {
    return py::make_tuple(to_list(m.x), to_list(m.y), to_list(m.z), to_list(m.i), to_list(m.j), to_list(m.k),
                          m.lasttag);
}

// Offsets and corners the C++ road can add without leaving a long long. A rebound _Delaunay
// may name corners anywhere; such sums are NumPy's to wrap.
constexpr long long kPlain = 1LL << 60;
bool plain(long long v) { return v > -kPlain && v < kPlain; }

bool plain_offset(py::handle lasttag, long long &out) {
    if (!lumora::is_exact_int(lasttag)) return false;
    int overflow = 0;
    out = PyLong_AsLongLongAndOverflow(lasttag.ptr(), &overflow);
    return !overflow && plain(out);
}

bool plain_triangles(const Triangulated &t) {
    return std::all_of(t.triangles.begin(), t.triangles.end(),
                       [](const Tri &tri) { return plain(tri[0]) && plain(tri[1]) && plain(tri[2]); });
}

// Through the arrays themselves, so the offset adds as NumPy adds it.
py::tuple numpy_mesh(const Triangulated &t, py::handle lasttag) {
    py::list tris(t.triangles.size());
    for (std::size_t r = 0; r < t.triangles.size(); ++r)
        tris[r] = py::make_tuple(t.triangles[r][0], t.triangles[r][1], t.triangles[r][2]);
    py::object corners = py::object(G.get("_asr")(tris).attr("T")) + lasttag;
    py::list ijk[3];
    py::object top;
    for (int c = 0; c < 3; ++c) {
        ijk[c] = corners[py::int_(c)].attr("tolist")();
        py::object most = py::module_::import("builtins").attr("max")(ijk[c]);
        if (!top || top < most) top = most;
    }
    py::object points = t.points;
    py::object xyz[3];
    for (int c = 0; c < 3; ++c) xyz[c] = points[py::make_tuple(py::slice(py::none(), py::none(), py::none()), c)]
                                             .attr("tolist")();
    return py::make_tuple(xyz[0], xyz[1], xyz[2], ijk[0], ijk[1], ijk[2], top + py::int_(2));
}

py::tuple meshv_py(py::object pts, py::object lasttag) {
    Triangulated t = triangulate(pts);
    long long offset = 0;
    if (own("_meshv") && plain_offset(lasttag, offset) && plain_triangles(t)) return to_tuple(mesh_of(t, offset));
    return numpy_mesh(t, lasttag);
}

}  // namespace

VolumeMesh meshv(py::handle pts, long long lasttag) {
    py::tuple r;
    if (own("_meshv")) {
        Triangulated t = triangulate(pts);
        if (plain(lasttag) && plain_triangles(t)) return mesh_of(t, lasttag);
        r = numpy_mesh(t, py::int_(lasttag));
    } else {
        r = G.get("_meshv")(pts, lasttag);
    }
    VolumeMesh m;
    auto read = [&](int c, auto &out) {
        for (py::handle v : r[c]) out.push_back(v.cast<typename std::decay_t<decltype(out)>::value_type>());
    };
    read(0, m.x);
    read(1, m.y);
    read(2, m.z);
    read(3, m.i);
    read(4, m.j);
    read(5, m.k);
    m.lasttag = r[6].cast<long long>();
    return m;
}

void define_mesh(py::module_ &m) {
    m.def("_meshv", &meshv_py, py::arg("pts"), py::arg("lasttag") = 0);
}

}  // namespace tessel::geom
