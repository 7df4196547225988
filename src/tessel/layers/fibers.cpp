// _PlotFiberSection: the fibres of every section as points in the plane of the
// element's local y and z axes, centred on the section's area centroid and
// coloured by material from the module's `collist`.
#include "tessel/layers/sections.hpp"

#include <algorithm>
#include <array>

namespace tessel::sections {
namespace {

using Vec3 = std::array<double, 3>;

Vec3 vec3(py::handle p) {
    kit::Point q = kit::point_of(p);
    return {q.num(0), q.num(1), q.num(2)};
}

// The colour of each distinct material of one section: its place in the
// section's set of tags picks a name of `collist`, which is first rebound to a
// repetition of itself when the section holds more materials than it has names.
py::dict material_colours(const std::vector<PyObject *> &tags) {
    py::set distinct;
    for (PyObject *t : tags)
        if (PySet_Add(distinct.ptr(), t) < 0) throw py::error_already_set();
    py::object names = G.get("collist");
    const Py_ssize_t have = py::len(names), need = py::len(distinct);
    if (have < need) {
        if (have == 0) {
            PyErr_SetString(PyExc_ZeroDivisionError, "division by zero");
            throw py::error_already_set();
        }
        PyObject *longer = PySequence_Repeat(names.ptr(), need / have + 1);
        if (!longer) throw py::error_already_set();
        names = py::reinterpret_steal<py::object>(longer);
        G.set("collist", names);
    }
    py::dict colour;
    Py_ssize_t k = 0;
    for (py::handle tag : distinct) colour[tag] = names[py::int_(k++)];
    return colour;
}

// One section's block of the flat fibre list, split into its columns:
// y at 0, 6, 12, ...; z at 1, 7, ...; A at 2, 8, ...; the material at 3, 9, ...
// Each number keeps its kind, since sum() adds ints and floats differently.
struct Block {
    std::vector<double> y, z, area;
    std::vector<lumora::NumKind> yk, zk, ak;
    std::vector<PyObject *> mat;  // borrowed from the flat list

    void read(PyObject *const *v, Py_ssize_t n) {
        y.clear(), z.clear(), area.clear(), yk.clear(), zk.clear(), ak.clear(), mat.clear();
        for (Py_ssize_t i = 0; i < n; ++i) switch (i % 6) {
                case 0: y.push_back(number(v[i])), yk.push_back(lumora::num_kind(v[i])); break;
                case 1: z.push_back(number(v[i])), zk.push_back(lumora::num_kind(v[i])); break;
                case 2: area.push_back(number(v[i])), ak.push_back(lumora::num_kind(v[i])); break;
                case 3: mat.push_back(v[i]); break;
            }
    }

    // Shift every fibre so that the area centroid lies at the origin.
    void centre() {
        lumora::Sum at, sy, sz;
        for (size_t i = 0; i < area.size(); ++i) at.add(area[i], ak[i]);
        for (size_t i = 0; i < std::min(y.size(), area.size()); ++i)
            sy.add(y[i] * area[i], lumora::product_kind(yk[i], ak[i]));
        for (size_t i = 0; i < std::min(z.size(), area.size()); ++i)
            sz.add(z[i] * area[i], lumora::product_kind(zk[i], ak[i]));
        if (at.value() == 0.0) zero_division();
        const double ybar = sy.value() / at.value(), zbar = sz.value() / at.value();
        for (double &v : y) v -= ybar;
        for (double &v : z) v -= zbar;
    }
};

}  // namespace

void plot_fiber_section(py::handle fig, py::handle data) {
    if (!lumora::eq(kit::item(data, "DimNumb"), py::int_(3))) return;
    py::object coords = kit::item(data, "NodeCoordDict");
    py::object ele_nodes = kit::item(data, "EleTagNodes");
    py::object locations = kit::item(data, "EleSectionLocations");
    py::object fibres = kit::item(data, "EleFiberData");
    py::object axes = kit::item(data, "EleAxis");

    bool any = false;
    lumora::for_each_item(fibres, [&](py::handle, py::handle f) { any = any || !kit::is_empty_list(f); });
    if (!any) return;

    kit::XYZ pts;
    kit::Column colours;
    Block b;
    lumora::for_each_item(locations, [&](py::handle tag, py::handle locs) {
        if (lumora::is_none(locs)) return;
        py::object node_i = coords[py::object(py::object(ele_nodes[tag])[py::int_(0)])];
        py::object ax = axes[tag];
        py::object xo = ax[py::int_(0)], yo = ax[py::int_(1)], zo = ax[py::int_(2)];
        const std::vector<py::object> L = kit::items(locs);
        const std::vector<py::object> flat = kit::items(py::object(fibres[tag]));
        const Py_ssize_t nsec = static_cast<Py_ssize_t>(L.size()), nflat = static_cast<Py_ssize_t>(flat.size());
        std::vector<PyObject *> F(flat.size());
        std::transform(flat.begin(), flat.end(), F.begin(), [](const py::object &o) { return o.ptr(); });
        for (Py_ssize_t k = 0; k < nsec; ++k) {
            if (nflat == 0) continue;
            const Py_ssize_t size = nflat / nsec;
            if (size == 0) continue;
            b.read(F.data() + k * size, size);
            b.centre();
            py::dict colour = material_colours(b.mat);
            const Vec3 o = vec3(node_i), xa = vec3(xo), ya = vec3(yo), za = vec3(zo);
            const double s = number(L[k]);
            const Vec3 sec{o[0] + s * xa[0], o[1] + s * xa[1], o[2] + s * xa[2]};
            const size_t n = std::min({b.y.size(), b.z.size(), b.mat.size()});
            for (size_t i = 0; i < n; ++i) {
                const double ly = b.y[i], lz = b.z[i];
                pts.add(sec[0] + ly * ya[0] + lz * za[0], sec[1] + ly * ya[1] + lz * za[1],
                        sec[2] + ly * ya[2] + lz * za[2]);
                colours.add(py::object(colour[py::handle(b.mat[i])]));
            }
        }
    });

    kit::Stage st;
    st.add(std::move(pts), "xx", "yy", "zz");
    st.add("PointColors", std::move(colours));
    if (!st.build().filled()) return;
    py::dict props("x"_a = st["xx"], "y"_a = st["yy"], "z"_a = st["zz"], "mode"_a = "markers",
                   "marker"_a = py::dict("size"_a = 2, "color"_a = st["PointColors"]), "name"_a = "FiberPoints",
                   "hoverinfo"_a = "text", "hovertext"_a = "", "showlegend"_a = false,
                   "legendgroup"_a = "Fiber Sections");
    fig.attr("add_trace")(kit::trace("Scatter3d", props));
}

}  // namespace tessel::sections
