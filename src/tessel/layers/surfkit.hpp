// What the shell and volume layers share beyond the layer toolkit: nodes with
// their coordinate entries, index columns, colour scales, the calls into the
// geometry kit and the test that lets a layer leave out a triangulation.
#pragma once

#include "tessel/layers/toolkit.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace tessel::surf {

// `o[k]` with Python's own errors (KeyError, IndexError, TypeError).
py::object getitem(py::handle o, py::handle k);

// One node as drawn: its coordinate entry and the entry's items 0, 1 and 2.
struct Node {
    py::object entry;
    kit::Point p;
};
Node read_node(py::handle coords, py::handle tag);
// The nodes of `tags` (an element's node list) in order.
std::vector<Node> read_nodes(py::handle coords, py::handle tags);
// The coordinate entries themselves, as the geometry kit takes them.
py::list entries(const std::vector<Node> &nodes);

// Integer indices as an int64 column, or float64 with NaN where `gap` is set
// (what pandas makes of the same list with None in it).
py::object index_column(const std::vector<long long> &v, const std::vector<bool> &gap);
py::object float_column(const std::vector<double> &v);

// Distinct colours in first-seen order, doubled when there is only one, as
// [position, colour] stops from 0.0 to 1.0; and the stop position of each
// entry of `colours`.
struct ColourScale {
    py::list colorscale;
    std::vector<double> intensity;
};
ColourScale colour_scale(const std::vector<PyObject *> &colours);

py::dict hoverlabel();
// The outline's markers: `marker` and `line` of the shell and volume outlines.
py::dict outline_line(int width, bool shadow);
py::dict outline_marker(const kit::Stage &st, py::handle draw_nodes, bool shadow);

// Geometry kit calls: direct while the module's own functions are bound.
std::vector<std::array<int, 3>> shell_simplices(const py::list &points3d);
struct SolidMesh {
    std::vector<py::object> x, y, z;  // one float per point
    std::vector<long long> i, j, k;
};
SolidMesh meshv(const py::list &pts, long long lasttag);
// The closed perimeter of every outer face of one element, as node tags.
std::vector<py::object> perimeters(py::handle coords, py::handle elenodes);

// Whether `ShellSimplices` / `_meshv` (and what they call) are still the
// module's own and would surely succeed without a word on these points, so
// that a caller that draws no triangles may leave the call out and still
// raise and print exactly as the real call would.
bool shell_triangulation_skippable(const std::vector<Node> &nodes);
bool solid_triangulation_skippable(const std::vector<Node> &nodes);

}  // namespace tessel::surf
