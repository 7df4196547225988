// Scene framing: axis ranges, aspect ratio and camera eye fitted to the
// extent of the drawn nodes. Arithmetic is Python's, so ints stay ints and
// every division is a true division.
#include "tessel/tessel.hpp"

namespace tessel {

namespace {

using lumora::steal;
py::object item(py::handle seq, Py_ssize_t i) { return steal(PySequence_GetItem(seq.ptr(), i)); }
py::object abs_(const py::object &v) { return steal(PyNumber_Absolute(v.ptr())); }
// Python's max() of two: the first wins unless the second is greater.
py::object max_(const py::object &a, const py::object &b) { return b > a ? b : a; }
py::object max_(const py::object &a, const py::object &b, const py::object &c) { return max_(max_(a, b), c); }

struct Box {
    py::object lo[3], hi[3];
    Box(py::handle xrange, py::handle yrange, py::handle zrange) {
        py::handle r[3] = {xrange, yrange, zrange};
        for (int k = 0; k < 3; ++k) lo[k] = item(r[k], 0), hi[k] = item(r[k], 1);
    }
    py::object largest_span() const {
        return max_(abs_(hi[0] - lo[0]), abs_(hi[1] - lo[1]), abs_(hi[2] - lo[2]));
    }
};

const char *const kAxes[3] = {"xaxis", "yaxis", "zaxis"};
const char *const kKeys[3] = {"x", "y", "z"};

void set_boundaries(py::object fig, py::handle xrange, py::handle yrange, py::handle zrange) {
    Box b(xrange, yrange, zrange);
    py::int_ zero(0);
    py::object maxdim = b.largest_span();
    if (maxdim.equal(zero)) maxdim = py::int_(1);
    for (int k = 0; k < 3; ++k)
        if (b.lo[k].equal(zero) && b.hi[k].equal(zero)) {
            b.lo[k] = -maxdim / py::int_(2);
            b.hi[k] = maxdim / py::int_(2);
        }
    py::object margin = py::float_(0.1) * maxdim;
    for (int k = 0; k < 3; ++k) b.lo[k] = b.lo[k] - margin, b.hi[k] = b.hi[k] + margin;
    maxdim = b.largest_span();

    // A framed scene only grows: its box is kept unless the new one passes it.
    py::object scene = fig.attr("layout").attr("scene");
    if (!scene.attr("xaxis").attr("range").is_none()) {
        bool update = false;
        for (int k = 0; k < 3; ++k) {
            py::object old = scene.attr(kAxes[k]).attr("range");
            py::object lo = item(old, 0), hi = item(old, 1);
            if (b.lo[k] < lo) update = true;
            else b.lo[k] = lo;
            if (b.hi[k] > hi) update = true;
            else b.hi[k] = hi;
        }
        if (!update) return;
    }
    py::dict ranges, ratio;
    for (int k = 0; k < 3; ++k) {
        ranges[kAxes[k]] = py::dict(py::arg("range") = py::list(py::make_tuple(b.lo[k], b.hi[k])));
        ratio[kKeys[k]] = (b.hi[k] - b.lo[k]) / maxdim;
    }
    fig.attr("update_layout")(py::arg("scene") = ranges);
    fig.attr("update_layout")(py::arg("scene_aspectmode") = "manual", py::arg("scene_aspectratio") = ratio);
}

void set_zoom(py::object fig, py::handle xrange, py::handle yrange, py::handle zrange) {
    Box b(xrange, yrange, zrange);
    py::object d[3];
    for (int k = 0; k < 3; ++k) d[k] = b.hi[k] - b.lo[k];
    // A flat box borrows the depth of its largest side on the missing one: the
    // high bound moves, and the span is taken again from the moved bound, so
    // that it carries the rounding of that addition.
    py::int_ zero(0);
    auto widen = [&](int k, int i, int j) {
        if (!d[k].equal(zero)) return;
        b.hi[k] = b.lo[k] + max_(d[i], d[j]);
        d[k] = b.hi[k] - b.lo[k];
    };
    widen(0, 1, 2);
    widen(1, 0, 2);
    widen(2, 0, 1);
    py::object x, y, z;
    if (d[0].equal(zero) || d[1].equal(zero)) {
        // A single point (one node, or all nodes at one place) has no shape to
        // fit: look at it as at a cube.
        z = py::int_(1);
        x = y = py::float_(1.25) * z;
    } else {
        py::object m = max_(d[2] / d[1], d[2] / d[0]);
        z = m < py::int_(1) ? py::object(py::int_(1)) : py::object(py::int_(1) + (m - py::int_(1)) * py::float_(0.5));
        x = py::float_(1.25) * z;
        y = py::float_(1.25) * z;
        if (d[0] / d[1] < py::int_(1))
            x = x * (py::int_(1) + (d[1] / d[0] - py::int_(1)) * py::float_(0.7));
    }
    fig.attr("update_layout")(py::arg("scene_camera_eye") = py::dict(py::arg("x") = x, py::arg("y") = y, py::arg("z") = z));
}

}  // namespace

void register_framing(py::module_ &m) {
    m.def(
        "_SetBoudaries",
        [](py::object fig, py::object xrange, py::object yrange, py::object zrange, py::object) {
            set_boundaries(fig, xrange, yrange, zrange);
        },
        py::arg("fig"), py::arg("xrange"), py::arg("yrange"), py::arg("zrange"), py::arg("DimNumb"));
    m.def(
        "_Setzoom",
        [](py::object fig, py::object xrange, py::object yrange, py::object zrange, py::object) {
            set_zoom(fig, xrange, yrange, zrange);
        },
        py::arg("fig"), py::arg("xrange"), py::arg("yrange"), py::arg("zrange"), py::arg("DimNumb"));
}

}  // namespace tessel
