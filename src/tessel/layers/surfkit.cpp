#include "tessel/layers/surfkit.hpp"

#include "tessel/geometry/geometry.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <limits>

namespace tessel::surf {

using namespace pybind11::literals;

py::object getitem(py::handle o, py::handle k) {
    PyObject *v = PyObject_GetItem(o.ptr(), k.ptr());
    if (!v) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(v);
}

Node read_node(py::handle coords, py::handle tag) {
    Node n;
    n.entry = getitem(coords, tag);
    n.p = kit::point_of(n.entry);
    return n;
}

std::vector<Node> read_nodes(py::handle coords, py::handle tags) {
    std::vector<Node> out;
    kit::each(tags, [&](py::handle t) { out.push_back(read_node(coords, t)); });
    return out;
}

py::list entries(const std::vector<Node> &nodes) {
    py::list l(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) l[n] = nodes[n].entry;
    return l;
}

py::object index_column(const std::vector<long long> &v, const std::vector<bool> &gap) {
    const auto n = static_cast<py::ssize_t>(v.size());
    if (std::find(gap.begin(), gap.end(), true) == gap.end()) {
        py::array_t<long long> a(n);
        std::copy(v.begin(), v.end(), a.mutable_data());
        return std::move(a);
    }
    py::array_t<double> a(n);
    double *out = a.mutable_data();
    for (py::ssize_t i = 0; i < n; ++i)
        out[i] = gap[i] ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v[i]);
    return std::move(a);
}

py::object float_column(const std::vector<double> &v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return std::move(a);
}

ColourScale colour_scale(const std::vector<PyObject *> &colours) {
    // A dict finds a colour's first position in one probe, with the equality
    // (and the TypeError for an unhashable colour) of a set of the colours.
    py::dict position;
    py::list colors;
    std::vector<Py_ssize_t> which(colours.size());
    for (std::size_t t = 0; t < colours.size(); ++t) {
        PyObject *at = PyDict_GetItemWithError(position.ptr(), colours[t]);
        if (!at) {
            if (PyErr_Occurred()) throw py::error_already_set();
            py::int_ pos(py::len(colors));
            if (PyDict_SetItem(position.ptr(), colours[t], pos.ptr()) < 0) throw py::error_already_set();
            colors.append(py::handle(colours[t]));
            at = pos.ptr();
        }
        which[t] = PyLong_AsSsize_t(at);
    }
    if (py::len(colors) == 1) colors.append(colors[0]);
    const auto n = static_cast<Py_ssize_t>(py::len(colors));
    ColourScale out;
    std::vector<double> stop(n);
    for (Py_ssize_t p = 0; p < n; ++p) {
        stop[p] = static_cast<double>(p) / static_cast<double>(n - 1);
        out.colorscale.append(py::list(py::make_tuple(stop[p], colors[p])));
    }
    out.intensity.reserve(which.size());
    for (Py_ssize_t w : which) out.intensity.push_back(stop[w]);
    return out;
}

py::dict hoverlabel() {
    return py::dict("bgcolor"_a = "rgba(0, 0, 0, 1)", "bordercolor"_a = "rgba(255, 0, 0, 1)",
                    "font"_a = py::dict("family"_a = "Balto", "size"_a = 14, "color"_a = "rgba(255, 255, 255, 1)"));
}

py::dict outline_line(int width, bool shadow) {
    return py::dict("width"_a = width, "color"_a = shadow ? kit::kShadowColour : "black");
}

py::dict outline_marker(const kit::Stage &st, py::handle draw_nodes, bool shadow) {
    // Hidden markers keep a trace of opacity: 0.0001, not 0.
    py::object opacity = kit::off(draw_nodes) ? py::object(py::float_(0.0001)) : py::object(py::int_(1));
    return py::dict("size"_a = st["NodesSize"], "opacity"_a = opacity,
                    "color"_a = shadow ? py::object(py::str(kit::kShadowColour)) : st["Nodecolor"]);
}

namespace {

long long as_index(py::handle v) {
    long long n = PyLong_AsLongLong(v.ptr());
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    return n;
}

py::object at(py::handle seq, Py_ssize_t i) { return getitem(seq, py::int_(i)); }

}  // namespace

std::vector<std::array<int, 3>> shell_simplices(const py::list &points3d) { return geom::shell_simplices(points3d); }

SolidMesh meshv(const py::list &pts, long long lasttag) {
    py::object r = G.get("_meshv")(pts, lasttag);
    SolidMesh m;
    auto objects = [&](Py_ssize_t i, std::vector<py::object> &out) {
        kit::each(at(r, i), [&](py::handle v) { out.push_back(py::reinterpret_borrow<py::object>(v)); });
    };
    auto indices = [&](Py_ssize_t i, std::vector<long long> &out) {
        kit::each(at(r, i), [&](py::handle v) { out.push_back(as_index(v)); });
    };
    objects(0, m.x), objects(1, m.y), objects(2, m.z);
    indices(3, m.i), indices(4, m.j), indices(5, m.k);
    return m;
}

std::vector<py::object> perimeters(py::handle coords, py::handle elenodes) {
    std::vector<py::object> out;
    py::object sort = G.get("_SortPremeterNodes");
    kit::each(G.get("_FindSidePlates")(coords, elenodes), [&](py::handle plate) { out.push_back(sort(coords, plate)); });
    return out;
}

}  // namespace tessel::surf
