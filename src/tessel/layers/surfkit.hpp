// Building blocks of the shell and volume layers: point reading, staging
// columns, colour scales and the calls into the geometry kit.
#pragma once

#include "tessel/tessel.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tessel::surf {

inline py::object steal(PyObject *o) {
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
}
// `o[k]` with Python's own errors (KeyError, IndexError, TypeError).
inline py::object getitem(py::handle o, py::handle k) { return steal(PyObject_GetItem(o.ptr(), k.ptr())); }
inline py::object getitem(py::handle o, const char *k) { return getitem(o, py::str(k)); }
py::object item(py::handle seq, Py_ssize_t i);
inline bool contains(py::handle container, py::handle v) {
    int r = PySequence_Contains(container.ptr(), v.ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
}
// `fig is None or fig == ""`: the Update functions then return frame traces.
bool frame_form(py::handle fig);
// `AllDataDict["NodeCoordDispDict"]` when present, else `AllDataDict["NodeCoordDict"]`.
py::object drawing_coords(py::handle all);

// One node as drawn: its coordinate entry and the entry's items 0, 1 and 2.
struct Point {
    py::object entry;
    std::array<py::object, 3> c;
};
Point read_point(py::handle coords, py::handle tag);

// A number that a float64 column (and a float64 point array) holds exactly:
// an int (not a bool) of at most `int_limit` in size, or a float.
bool exact_double(PyObject *o, double &v, double int_limit = 9007199254740992.0);

// One staging column of numbers with None gaps. It becomes a NumPy array when
// pandas would infer int64 or float64 from the same list anyway, and stays a
// list otherwise, so the frame holds what it would hold for the list.
class NumColumn {
public:
    void reserve(std::size_t n) { v_.reserve(n); }
    void push(py::handle o) { v_.push_back(py::reinterpret_borrow<py::object>(o)); }
    void push_none() { v_.push_back(py::none()); }
    std::size_t size() const { return v_.size(); }
    py::object build() const;

private:
    std::vector<py::object> v_;
};

// Integer indices (or floats) with None gaps, known to be numbers.
py::object int_column(const std::vector<long long> &v, const std::vector<bool> &gap);
py::object float_column(const std::vector<double> &v);

// A per-tag style dictionary as a layer sees it: a copy made from the
// caller's `items()`, completed with the layer's own "default".
class StyleCopy {
public:
    StyleCopy(py::handle caller, py::handle layer_default);
    // Borrowed: the tag's own entry, else the "default" entry.
    PyObject *lookup(py::handle tag) const;
    PyObject *fallback() const { return dflt_.ptr(); }

private:
    py::dict d_;
    py::object dflt_;
};

// The hover text of a node: tag, drawn coordinates and the user data the
// caller attached through `nodes_data_tag` / `nodes_data`.
class NodeHover {
public:
    NodeHover(py::handle data_tags, py::handle data);
    py::str text(py::handle tag, const Point &p);

private:
    py::object tags_, data_;
    py::dict first_;  // tag -> first position, when every tag is hashable
    bool hashed_ = false;
};

// Distinct colours of the triangles, in first-seen order, and the position in
// the colour scale that each triangle takes.
struct ColourScale {
    py::list colorscale;
    std::vector<double> intensity;
};
ColourScale colour_scale(const std::vector<PyObject *> &colours);

py::object data_frame(std::initializer_list<std::pair<const char *, py::object>> cols);
inline bool frame_empty(py::handle df) { return lumora::truthy(df.attr("empty")); }
inline py::object col(py::handle df, const char *name) { return getitem(df, name); }
// The in-place selector of one traced name.
py::dict name_selector(const char *name);
py::dict hoverlabel();

// Geometry kit calls, direct when the module's own function is still bound.
std::vector<std::array<long long, 3>> shell_simplices(const py::list &points3d);
struct SolidMesh {
    std::vector<py::object> x, y, z;  // float objects, one per point
    std::vector<long long> i, j, k;
};
SolidMesh meshv(const py::list &pts, long long lasttag);
py::list find_side_plates(py::handle coords, py::handle elenodes);
py::list sort_perimeter(py::handle coords, py::handle plate);

// Whether `ShellSimplices` / `_meshv` would surely succeed without a word on
// these points, so that a caller that does not need the triangles may leave
// them out and still raise and print exactly as the real call would.
bool shell_triangulation_certain(const std::vector<Point> &pts);
bool solid_triangulation_certain(const std::vector<Point> &pts);

}  // namespace tessel::surf
