// _GetOpsDisp and _GetOpsEigens: node displacements and one mode shape of a
// collected model, as six-component vectors in the scene frame.
#include <cmath>

#include "common/pysem.hpp"
#include "tessel/collect/collect.hpp"
#include "tessel/collect/pycall.hpp"
#include "tessel/collect/tclfile.hpp"

namespace tessel::collect {

namespace {

// A file table as a dict, so that a node tag is looked up as Python looks it
// up (5.0 finds 5) and a missing one raises KeyError naming it.
py::dict as_dict(const TagTable<Floats> &t) {
    py::dict d;
    for (size_t i = 0; i < t.tags.size(); ++i) {
        py::list l(t.values[i].size());
        for (size_t k = 0; k < t.values[i].size(); ++k) l[k] = t.values[i][k];
        d[t.tags[i]] = l;
    }
    return d;
}

py::object item(py::handle d, py::handle key) { return steal(PyObject_GetItem(d.ptr(), key.ptr())); }

// The three model keys the results are built on.
struct Nodes {
    py::object tags, coords;
    int dim;
    explicit Nodes(py::handle all)
        : tags(item(all, py::str("NodesTags"))),
          coords(item(all, py::str("NodeCoordDict"))),
          dim(dimension(item(all, py::str("DimNumb")))) {}
};

}  // namespace

py::dict get_ops_disp(py::handle AllDataDict, py::handle scale_factor, py::handle VerticalAxis, py::handle dataFile) {
    PauseCycleCollector pause;
    py::object ops = data_source();
    Nodes nodes(AllDataDict);
    int va = vertical_axis(VerticalAxis);
    bool query = queries_source(dataFile);
    py::object source = query ? py::object() : py::object(as_dict(TclFile(dataFile).floats("%NodeDisp%")));

    py::dict disp, moved;
    Py_ssize_t dofs = 0;
    for (py::handle tag : nodes.tags) {
        if (query && !source) source = ops.attr("nodeDisp");
        py::object raw = query ? call(source, tag) : item(source, tag);
        dofs = Items(raw, "a node displacement must be a sequence").size();
        auto u = scene_vector(raw, nodes.dim, va);
        disp[tag] = py::make_tuple(u[0], u[1], u[2], u[3], u[4], u[5]);
        auto xyz = node_xyz(nodes.coords, tag);
        moved[tag] = py::make_tuple(xyz[0] + scale_factor * u[0], xyz[1] + scale_factor * u[1],
                                    xyz[2] + scale_factor * u[2]);
    }
    py::dict out;
    out["NodeDispDict"] = disp;
    out["NodeCoordDispDict"] = moved;
    out["DofNumb"] = py::int_(dofs);
    return out;
}

py::object get_ops_eigens(py::handle AllDataDict, py::handle mode_number, py::handle round_digit,
                          py::handle scale_factor, py::handle VerticalAxis, py::handle dataFile) {
    PauseCycleCollector pause;
    py::object ops = data_source();
    bool query = queries_source(dataFile);
    py::object eigenvalues, vectors;
    if (query) {
        // Only the eigen analysis is guarded: a failed analysis is an expected
        // answer for a mode the model does not have. An interrupt still ends the call.
        try {
            eigenvalues = call(ops.attr("eigen"), mode_number);
        } catch (py::error_already_set &e) {
            if (!e.matches(PyExc_Exception)) throw;
            lumora::print("EigenValues Results Error for Entered mode Number (" + lumora::str(mode_number) + ")!");
            return py::none();
        }
    } else {
        TclFile file(dataFile);
        Floats values = file.first_values("%EigenValues%");
        py::list l(values.size());
        for (size_t k = 0; k < values.size(); ++k) l[k] = values[k];
        eigenvalues = l;
        vectors = as_dict(file.floats("%NodeEigenVector%"));
    }

    Nodes nodes(AllDataDict);
    int va = vertical_axis(VerticalAxis);
    py::object round = py::module_::import("builtins").attr("round");
    py::int_ cut(100000000);
    py::dict shape, moved;
    py::list texts;
    for (py::handle tag : nodes.tags) {
        if (query && !vectors) vectors = ops.attr("nodeEigenvector");
        py::object raw = query ? call(vectors, tag, mode_number) : item(vectors, tag);
        Items r(raw, "a mode vector must be a sequence");
        for (Py_ssize_t i = 0; i < r.size(); ++i)
            if (std::isnan(as_double(r[i]))) {
                lumora::print("\"NaN\" value in the results and no Mode shape is shown");
                return py::none();
            }
        auto v = scene_vector(raw, nodes.dim, va);
        std::array<py::object, 3> e;
        std::string text = "<br>Eigen Vector (Eigen Values Are Multiplied by Scale Factor):<br>[";
        for (int k = 0; k < 3; ++k) {
            py::object scaled = scale_factor * v[k];
            // Cut toward zero after eight decimals.
            e[k] = steal(PyNumber_Long((scaled * cut).ptr())) / cut;
            text += lumora::str(round(scaled, round_digit)) + (k < 2 ? "," : "]<br>");
        }
        shape[tag] = py::make_tuple(e[0], e[1], e[2]);
        texts.append(text);
    }
    for (auto [tag, e] : shape) {
        auto xyz = node_xyz(nodes.coords, tag);
        moved[tag] = py::make_tuple(xyz[0] + e[py::int_(0)], xyz[1] + e[py::int_(1)], xyz[2] + e[py::int_(2)]);
    }
    py::dict out;
    out["NodesEigenDict"] = shape;
    out["NodeCoordDispDict"] = moved;
    out["nodes_data_tag"] = nodes.tags;
    out["nodes_data"] = texts;
    out["EigenValues"] = eigenvalues;
    return out;
}

}  // namespace tessel::collect
