// A recorded step brought into the scene: the displacements the Update functions read
// (`NodeDispDict`) and the displaced node positions (`NodeCoordDispDict`), with the scene box
// that grows over the steps. Shared by the two players.
#pragma once

#include "common/pysem.hpp"
#include "common/snapshot.hpp"

namespace kinora {
namespace py = pybind11;

// The box over every displaced position seen: each bound replaced only by a strictly smaller
// (larger) min(x) (max(x)) of a step, the way Python's min and max pick them; the bounds are
// the coordinates' own objects.
class SceneBox {
public:
    // The box starts at one point (x, y, z), a sequence of three.
    explicit SceneBox(py::handle point);
    // [lo, hi] of axis k, for _SetBoudaries.
    py::list range(int k) const;

private:
    friend class SceneSteps;
    void see(PyObject *const v[3]);  // borrowed until the end of the step
    void end_step();                 // min() of a step without nodes raises as in Python

    py::object lo_[3], hi_[3];
    PyObject *mn_[3] = {}, *mx_[3] = {};
    bool empty_ = true;
};

class SceneSteps {
public:
    // `coords` is NodeCoordDict; a vertical axis other than 1 and 2 keeps records whole, as 3.
    SceneSteps(py::handle coords, py::handle scale_factor, py::handle vertical_axis);

    // NodeDispDict of a record: the record itself for vertical axis 3, else
    // {tag: [d[axx], d[axy], d[axz]]}, the three translations in the scene's axes.
    py::object displacements(const py::object &record) const;

    // NodeCoordDispDict: {tag: (X + s*d[0], Y + s*d[1], Z + s*d[2])} over the nodes of `disp`,
    // from the undeformed coordinates, with Python's arithmetic (an int where all three are
    // ints); widens `box` when one is given.
    py::dict positions(const py::object &disp, SceneBox *box = nullptr) const;

private:
    py::object coords_, scale_;
    int order_[3] = {0, 1, 2};
    bool reorder_ = false;
};

}  // namespace kinora
