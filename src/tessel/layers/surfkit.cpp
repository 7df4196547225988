#include "tessel/layers/surfkit.hpp"

#include <pybind11/numpy.h>

#include <cmath>
#include <limits>

namespace tessel::surf {

py::object item(py::handle seq, Py_ssize_t i) {
    PyObject *s = seq.ptr();
    if (PyList_CheckExact(s) && i < PyList_GET_SIZE(s)) return py::reinterpret_borrow<py::object>(PyList_GET_ITEM(s, i));
    if (PyTuple_CheckExact(s) && i < PyTuple_GET_SIZE(s))
        return py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(s, i));
    return getitem(seq, py::int_(i));
}

bool frame_form(py::handle fig) { return lumora::is_none(fig) || lumora::eq(fig, py::str("")); }

py::object drawing_coords(py::handle all) {
    py::str disp("NodeCoordDispDict");
    if (contains(all, disp)) return getitem(all, disp);
    return getitem(all, "NodeCoordDict");
}

Point read_point(py::handle coords, py::handle tag) {
    Point p;
    p.entry = getitem(coords, tag);
    for (int k = 0; k < 3; ++k) p.c[k] = item(p.entry, k);
    return p;
}

bool exact_double(PyObject *o, double &v, double int_limit) {
    if (PyFloat_Check(o)) {
        v = PyFloat_AS_DOUBLE(o);
        return true;
    }
    if (!PyLong_CheckExact(o)) return false;
    int overflow = 0;
    long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow || (n == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return false;
    }
    v = static_cast<double>(n);
    return std::fabs(v) <= int_limit;
}

py::object NumColumn::build() const {
    bool all_int = true, numeric = true, any_value = false;
    for (const auto &o : v_) {
        PyObject *p = o.ptr();
        if (p == Py_None) {
            all_int = false;
            continue;
        }
        any_value = true;
        double d;
        if (!exact_double(p, d)) {
            numeric = false;
            break;
        }
        if (!PyLong_CheckExact(p)) all_int = false;
    }
    const std::size_t n = v_.size();
    if (numeric && any_value && all_int) {
        py::array_t<long long> a(static_cast<py::ssize_t>(n));
        auto *out = a.mutable_data();
        for (std::size_t i = 0; i < n; ++i) out[i] = PyLong_AsLongLong(v_[i].ptr());
        return std::move(a);
    }
    if (numeric && any_value) {
        py::array_t<double> a(static_cast<py::ssize_t>(n));
        auto *out = a.mutable_data();
        for (std::size_t i = 0; i < n; ++i) {
            PyObject *p = v_[i].ptr();
            double d = std::numeric_limits<double>::quiet_NaN();
            if (p != Py_None) exact_double(p, d);
            out[i] = d;
        }
        return std::move(a);
    }
    py::list l(n);
    for (std::size_t i = 0; i < n; ++i) PyList_SET_ITEM(l.ptr(), i, v_[i].inc_ref().ptr());
    return std::move(l);
}

py::object int_column(const std::vector<long long> &v, const std::vector<bool> &gap) {
    const std::size_t n = v.size();
    bool gaps = false;
    for (bool g : gap) gaps = gaps || g;
    if (!gaps) {
        py::array_t<long long> a(static_cast<py::ssize_t>(n));
        std::copy(v.begin(), v.end(), a.mutable_data());
        return std::move(a);
    }
    py::array_t<double> a(static_cast<py::ssize_t>(n));
    auto *out = a.mutable_data();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = gap[i] ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v[i]);
    return std::move(a);
}

py::object float_column(const std::vector<double> &v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return std::move(a);
}

StyleCopy::StyleCopy(py::handle caller, py::handle layer_default) {
    py::object items = caller.attr("items")();
    d_ = steal(PyDict_New());
    if (PyDict_MergeFromSeq2(d_.ptr(), items.ptr(), 1) < 0) throw py::error_already_set();
    PyObject *v = PyDict_SetDefault(d_.ptr(), py::str("default").ptr(), layer_default.ptr());
    if (!v) throw py::error_already_set();
    dflt_ = py::reinterpret_borrow<py::object>(v);
}

PyObject *StyleCopy::lookup(py::handle tag) const {
    PyObject *v = PyDict_GetItemWithError(d_.ptr(), tag.ptr());
    if (v) return v;
    if (PyErr_Occurred()) throw py::error_already_set();
    return dflt_.ptr();
}

NodeHover::NodeHover(py::handle data_tags, py::handle data)
    : tags_(py::reinterpret_borrow<py::object>(data_tags)), data_(py::reinterpret_borrow<py::object>(data)) {
    // A dict of first positions answers `tag in nodes_data_tag` and `.index`
    // in one probe; tags that cannot be hashed keep the list's own search.
    if (!PyList_CheckExact(tags_.ptr())) return;
    Py_ssize_t n = PyList_GET_SIZE(tags_.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject *t = PyList_GET_ITEM(tags_.ptr(), i);
        if (PyObject_Hash(t) == -1) {
            PyErr_Clear();
            return;
        }
        py::int_ pos(i);
        if (!PyDict_SetDefault(first_.ptr(), t, pos.ptr())) throw py::error_already_set();
    }
    hashed_ = true;
}

py::str NodeHover::text(py::handle tag, const Point &p) {
    std::string s = "NodeTag: " + lumora::str(tag) + "<br>Coord: [" + lumora::str(p.c[0]) + ", " +
                    lumora::str(p.c[1]) + ", " + lumora::str(p.c[2]) + "]<br><br>";
    py::object pos;
    if (hashed_) {
        PyObject *v = PyDict_GetItemWithError(first_.ptr(), tag.ptr());
        if (!v && PyErr_Occurred()) throw py::error_already_set();
        if (v) pos = py::reinterpret_borrow<py::object>(v);
    } else if (contains(tags_, tag)) {
        pos = tags_.attr("index")(tag);
    }
    if (pos) s += "UserData: " + lumora::str(getitem(data_, pos));
    return py::str(s);
}

ColourScale colour_scale(const std::vector<PyObject *> &colours) {
    py::dict index;  // colour -> position in `colors`, first seen first
    py::list colors;
    std::vector<Py_ssize_t> which(colours.size());
    for (std::size_t t = 0; t < colours.size(); ++t) {
        PyObject *c = colours[t];
        PyObject *at = PyDict_GetItemWithError(index.ptr(), c);
        if (!at) {
            if (PyErr_Occurred()) throw py::error_already_set();
            py::int_ pos(py::len(colors));
            if (PyDict_SetItem(index.ptr(), c, pos.ptr()) < 0) throw py::error_already_set();
            colors.append(c);
            at = pos.ptr();
        }
        which[t] = PyLong_AsSsize_t(at);
    }
    if (py::len(colors) == 1) colors.append(colors[0]);
    const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(colors));
    ColourScale out;
    std::vector<double> position(n);
    for (Py_ssize_t p = 0; p < n; ++p) {
        position[p] = static_cast<double>(p) / static_cast<double>(n - 1);
        py::list stop;
        stop.append(py::float_(position[p]));
        stop.append(colors[p]);
        out.colorscale.append(stop);
    }
    out.intensity.reserve(which.size());
    for (Py_ssize_t w : which) out.intensity.push_back(position[w]);
    return out;
}

py::object data_frame(std::initializer_list<std::pair<const char *, py::object>> cols) {
    py::dict d;
    for (const auto &c : cols) d[py::str(c.first)] = c.second;
    return G.get("_pdDataFrame")(d);
}

py::dict name_selector(const char *name) {
    py::dict s;
    s["name"] = name;
    return s;
}

py::dict hoverlabel() {
    py::dict font, label;
    font["family"] = "Balto";
    font["size"] = 14;
    font["color"] = "rgba(255, 255, 255, 1)";
    label["bgcolor"] = "rgba(0, 0, 0, 1)";
    label["bordercolor"] = "rgba(255, 0, 0, 1)";
    label["font"] = font;
    return label;
}

namespace {

long long as_index(py::handle v) {
    long long n = PyLong_AsLongLong(v.ptr());
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    return n;
}

void push_all(std::vector<py::object> &out, py::handle seq) {
    for (py::handle v : seq) out.push_back(py::reinterpret_borrow<py::object>(v));
}
void push_all(std::vector<long long> &out, py::handle seq) {
    for (py::handle v : seq) out.push_back(as_index(v));
}

}  // namespace

std::vector<std::array<long long, 3>> shell_simplices(const py::list &points3d) {
    py::object simp = G.get("ShellSimplices")(points3d);
    std::vector<std::array<long long, 3>> tris;
    for (py::handle t : simp) tris.push_back({as_index(item(t, 0)), as_index(item(t, 1)), as_index(item(t, 2))});
    return tris;
}

SolidMesh meshv(const py::list &pts, long long lasttag) {
    py::object r = G.get("_meshv")(pts, lasttag);
    SolidMesh m;
    push_all(m.x, item(r, 0));
    push_all(m.y, item(r, 1));
    push_all(m.z, item(r, 2));
    push_all(m.i, item(r, 3));
    push_all(m.j, item(r, 4));
    push_all(m.k, item(r, 5));
    return m;
}

py::list find_side_plates(py::handle coords, py::handle elenodes) {
    return py::list(G.get("_FindSidePlates")(coords, elenodes));
}

py::list sort_perimeter(py::handle coords, py::handle plate) {
    return py::list(G.get("_SortPremeterNodes")(coords, plate));
}

}  // namespace tessel::surf
