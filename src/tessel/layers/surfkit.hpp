// What the shell and volume layers share beyond the layer toolkit: nodes with
// their coordinate entries, index columns, colour scales, the calls into the
// geometry kit and the test that lets a layer leave out a triangulation.
#pragma once

#include "tessel/layers/toolkit.hpp"

#include <array>
#include <cstddef>
#include <optional>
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

// Triangle corners of one mesh trace, with the None rows the volume mesh
// puts after each element.
struct Corners {
    std::vector<long long> i, j, k;
    std::vector<bool> gap;
    bool gaps = false;
    void add(long long a, long long b, long long c) { i.push_back(a), j.push_back(b), k.push_back(c), gap.push_back(false); }
    void add_gap() { i.push_back(0), j.push_back(0), k.push_back(0), gap.push_back(true), gaps = true; }
    // One corner list as an int64 column, or float64 with NaN at the gaps
    // (what pandas makes of the same list with None in it).
    py::object column(const std::vector<long long> &v) const;
};
py::object float_column(const std::vector<double> &v);

// The drawn mesh as the shell and volume layers stage it: the vertices in "xx", "yy", "zz";
// the corners in "i", "j", "k" beside the cell "intensity".
struct MeshStage {
    kit::Stage df, dfi;
};
MeshStage stage_mesh(kit::XYZ &&vertices, const Corners &corners, const std::vector<double> &intensity);

// The end of an Update function that moves one mesh and one outline. Frame
// form: the pair of names and partial traces (vertices and corners, outline).
// In place: the mesh's vertices, then the outline's points when it has any,
// the triangles staying those of the drawing. `columns` names the staging
// columns of the vertices and the corners.
py::object finish_update(py::handle fig, bool frame, kit::XYZ &&vertices, const Corners &corners, kit::XYZ &&outline,
                         const std::array<const char *, 6> &columns, const kit::Live &mesh, const kit::Live &lines);

// Distinct colours in first-seen order, doubled when there is only one, as
// [position, colour] stops from 0.0 to 1.0; and the stop position of each
// entry of `colours`.
struct ColourScale {
    py::list colorscale;
    std::vector<double> intensity;
};
ColourScale colour_scale(const std::vector<PyObject *> &colours);

// Node hover texts. The user-data tags are first read for the first text: a
// layer drawn without hover texts never looks at them.
class Hover {
public:
    Hover(py::handle tags, py::handle data)
        : tags_(py::reinterpret_borrow<py::object>(tags)), data_(py::reinterpret_borrow<py::object>(data)) {}
    py::str operator()(py::handle tag, const kit::Point &p);

private:
    py::object tags_, data_;
    std::optional<kit::UserData> user_;
};

py::dict hoverlabel();
// The outline trace of the shell and volume layers, from its staged "x", "y",
// "z", "Nodecolor" and "NodesSize" columns, when the table is not empty.
void add_outline(py::handle fig, const kit::Stage &df, int width, py::handle draw_nodes, bool shadow, bool hover,
                 py::object hovertext, const char *shadow_name, const kit::Live &live);

// The closed perimeter of every outer face of one element, as node tags.
std::vector<py::object> perimeters(py::handle coords, py::handle elenodes);

// Whether `ShellSimplices` / `_meshv` (and what they call) are still the
// module's own and would surely succeed without a word on these points, so
// that a caller that draws no triangles may leave the call out and still
// raise and print exactly as the real call would.
bool shell_triangulation_skippable(const std::vector<Node> &nodes);
bool solid_triangulation_skippable(const std::vector<Node> &nodes);

}  // namespace tessel::surf
