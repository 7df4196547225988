// _PlotIPoints: a dark-red marker at every integration point of every element
// that reports section locations, with the section's data in the hover.
#include "tessel/layers/sections.hpp"

#include <cmath>

namespace tessel {
namespace sections {
namespace {

// Unit vector from node I to node J and the element's length, computed like the
// vector kit's `_Vec`/`_VecSize`; through the module's globals when a caller
// has rebound either name.
struct Axis {
    Point3 unit;
    std::string length;  // the length in str() form, for the hover
};

[[noreturn]] void zero_division() {
    PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
    throw py::error_already_set();
}

Axis element_axis(py::handle p1, py::handle p2, const Point3 &a, const Point3 &b) {
    Axis out;
    if (G.unchanged("_Vec") && G.unchanged("_VecSize")) {
        Point3 v{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double size = std::pow(std::pow(v[0], 2.0) + std::pow(v[1], 2.0) + std::pow(v[2], 2.0), 0.5);
        if (size == 0.0) zero_division();
        for (int k = 0; k < 3; ++k) out.unit[k] = v[k] / size;
        out.length = lumora::float_str(size);
        return out;
    }
    py::object v = G.get("_Vec")(p1, p2);
    py::object size = G.get("_VecSize")(v);
    for (int k = 0; k < 3; ++k) {
        PyObject *c = PyNumber_TrueDivide(item(v, Py_ssize_t(k)).ptr(), size.ptr());
        if (!c) throw py::error_already_set();
        out.unit[k] = number(py::reinterpret_steal<py::object>(c));
    }
    out.length = text(size);
    return out;
}

// Exactly two node tags, as `i, j = nodes` demands.
std::pair<py::object, py::object> node_pair(py::handle nodes) {
    py::object seq = py::reinterpret_steal<py::object>(PySequence_Fast(nodes.ptr(), "cannot unpack non-iterable object"));
    if (!seq) throw py::error_already_set();
    Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
    if (n != 2) {
        if (n > 2)
            PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
        else
            PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %zd)", n);
        throw py::error_already_set();
    }
    PyObject **it = PySequence_Fast_ITEMS(seq.ptr());
    return {py::reinterpret_borrow<py::object>(it[0]), py::reinterpret_borrow<py::object>(it[1])};
}

py::object fast_list(py::handle v) {
    PyObject *seq = PySequence_Fast(v.ptr(), "expected a sequence");
    if (!seq) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(seq);
}

}  // namespace

void plot_ipoints(py::handle fig, py::handle data) {
    py::object coords = item(data, "NodeCoordDict");
    py::object ele_nodes = item(data, "EleTagNodes");
    py::object locations = item(data, "EleSectionLocations");
    py::object sec_tags = item(data, "EleSectionTag");
    py::object weights = item(data, "EleIPWeights");

    bool any = false;
    for (py::handle v : locations.attr("values")())
        if (!lumora::is_none(v)) {
            any = true;
            break;
        }
    if (!any) return;

    std::vector<double> xx, yy, zz;
    py::list txt;
    for (py::handle entry : locations.attr("items")()) {
        py::object tag = item(entry, Py_ssize_t(0));
        py::object locs = item(entry, Py_ssize_t(1));
        if (lumora::is_none(locs)) continue;
        py::object loc_seq = fast_list(locs);
        // An element without sections (every element of a stored model) has
        // nothing to mark: leave it before its geometry, which may not be that
        // of a two-node element at all.
        if (PySequence_Fast_GET_SIZE(loc_seq.ptr()) == 0) continue;

        auto [n1, n2] = node_pair(item(ele_nodes, tag));
        py::object p1 = item(coords, n1), p2 = item(coords, n2);
        py::object w = item(weights, tag), t = item(sec_tags, tag);
        py::object w_seq = fast_list(w), t_seq = fast_list(t);
        Py_ssize_t count = std::min({PySequence_Fast_GET_SIZE(loc_seq.ptr()), PySequence_Fast_GET_SIZE(w_seq.ptr()),
                                     PySequence_Fast_GET_SIZE(t_seq.ptr())});
        if (count == 0) continue;

        Point3 a = point3(p1);
        Axis axis = element_axis(p1, p2, a, point3(p2));
        const std::string head = "ElemenTag: " + lumora::str(tag) + " with Total Length: " + axis.length +
                                 "<br>Section Location: ";
        const std::string tail = "<br><br>All Sections Location: " + lumora::str(locs) +
                                 "<br>All Sections Weight: " + lumora::str(w) + " <br>All Sections Tag: " +
                                 lumora::str(t) + " ";
        PyObject **L = PySequence_Fast_ITEMS(loc_seq.ptr());
        PyObject **W = PySequence_Fast_ITEMS(w_seq.ptr());
        PyObject **T = PySequence_Fast_ITEMS(t_seq.ptr());
        for (Py_ssize_t i = 0; i < count; ++i) {
            py::handle loc(L[i]);
            double s = number(loc);
            xx.push_back(a[0] + s * axis.unit[0]);
            yy.push_back(a[1] + s * axis.unit[1]);
            zz.push_back(a[2] + s * axis.unit[2]);
            txt.append(py::str(head + text(loc) + " <br>Section Weight: " + text(W[i]) + " <br>Section Tag: " +
                               text(T[i]) + " " + tail));
        }
    }

    py::dict cols;
    cols["XX"] = column(xx);
    cols["YY"] = column(yy);
    cols["ZZ"] = column(zz);
    cols["TXT"] = txt;
    py::object df = G.get("_pdDataFrame")(cols);
    if (lumora::truthy(df.attr("empty"))) return;

    py::dict font("family"_a = "Balto", "size"_a = 14, "color"_a = "rgba(255, 255, 255, 1)");
    fig.attr("add_scatter3d")(
        "x"_a = df["XX"], "y"_a = df["YY"], "z"_a = df["ZZ"], "mode"_a = "markers",
        "marker"_a = py::dict("size"_a = 4, "color"_a = "rgba(153, 0, 0, 1)"), "hoverinfo"_a = "text",
        "hovertext"_a = df["TXT"],
        "hoverlabel"_a = py::dict("bgcolor"_a = "rgba(204, 0, 0, 1)", "bordercolor"_a = "rgba(0, 0, 0, 1)",
                                  "font"_a = font),
        "showlegend"_a = false, "legendgroup"_a = "IP Points");
}

}  // namespace sections
}  // namespace tessel
