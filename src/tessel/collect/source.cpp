#include "common/pysem.hpp"
#include "tessel/collect/collect.hpp"
#include "tessel/collect/pycall.hpp"

namespace tessel::collect {

py::object data_source() {
    py::object stored = G.get("_objs").attr("BaseDataObj");
    int set = PyObject_RichCompareBool(stored.ptr(), Py_None, Py_NE);
    if (set < 0) throw py::error_already_set();
    if (set) return stored;
    return py::module_::import("openseespy.opensees");
}

bool queries_source(py::handle dataFile) { return lumora::eq(dataFile, py::str("")); }

int vertical_axis(py::handle value) {
    if (lumora::eq(value, py::int_(2))) return 2;
    if (lumora::eq(value, py::int_(1))) return 1;
    return 3;
}

int dimension(py::handle value) {
    for (int d : {3, 2, 1})
        if (lumora::eq(value, py::int_(d))) return d;
    return 0;
}

std::array<py::object, 6> scene_vector(py::handle raw, int dim, int va) {
    Items items(raw, "a node vector must be a sequence");
    Py_ssize_t n = items.size();
    auto at = [&](Py_ssize_t i) { return items.get(i); };
    py::object zero = py::int_(0);
    std::array<py::object, 6> v;
    v.fill(zero);
    if (dim == 2 && n == 3) {
        v[0] = at(0), v[1] = at(1), v[5] = at(2);
    } else if (dim == 2 && n == 2) {
        v[0] = at(0), v[1] = at(1);
    } else {
        // Three-dimensional and one-dimensional vectors keep their order; any
        // count the dimension does not explain is padded with zeros as well,
        // since the scene reads six components.
        for (Py_ssize_t i = 0; i < n && i < 6; ++i) v[i] = at(i);
    }
    // A 2-D model lies in the scene's X-Z plane: its uy goes to Z and its rz
    // becomes the rotation about Y, as its coordinates do.
    if (dim == 2) std::swap(v[1], v[2]), std::swap(v[4], v[5]);
    if (va == 2) std::swap(v[1], v[2]), std::swap(v[4], v[5]);
    if (va == 1) std::swap(v[0], v[2]), std::swap(v[3], v[5]);
    return v;
}

std::array<py::object, 3> node_xyz(py::handle coords, py::handle tag) {
    py::object xyz = steal(PyObject_GetItem(coords.ptr(), tag.ptr()));
    Items c(xyz, "node coordinates must be a sequence");
    if (c.size() != 3) {
        PyErr_Format(PyExc_ValueError, "node %R has %zd coordinates, expected 3", tag.ptr(), c.size());
        throw py::error_already_set();
    }
    return {c.get(0), c.get(1), c.get(2)};
}

}  // namespace tessel::collect
