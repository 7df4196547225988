#include <cmath>

#include "commands/chrome/chrome.hpp"
#include "common/snapshot.hpp"

namespace chrome {
using namespace pybind11::literals;

void import_tessel(py::module_ &m, std::initializer_list<const char *> names) {
    for (const char *name : names) py::setattr(m, name, lumora::import_sibling(m, "_Tessel", name));
}

Ranges ranges(py::handle coords) {
    // One pass in C++; the winners stay the caller's own objects, as min() and max() give them.
    py::object lo[3], hi[3];
    double lov[3] = {0, 0, 0}, hiv[3] = {0, 0, 0};
    bool first = true;
    for (py::handle c : py::iter(coords.attr("values")())) {
        for (int k = 0; k < 3; ++k) {
            py::object ck = c[py::int_(k)];
            double v = ck.cast<double>();
            if (first || v < lov[k]) lo[k] = ck, lov[k] = v;
            if (first || v > hiv[k]) hi[k] = ck, hiv[k] = v;
        }
        first = false;
    }
    if (first) {
        PyErr_SetString(PyExc_ValueError, "the model has no nodes");
        throw py::error_already_set();
    }
    Ranges r;
    py::list *out[3] = {&r.x, &r.y, &r.z};
    for (int k = 0; k < 3; ++k) {
        out[k]->append(lo[k]);
        out[k]->append(hi[k]);
    }
    return r;
}

void frame(const ModuleGlobals &G, py::handle fig, const Ranges &r, py::handle dim_numb) {
    G.get("_SetBoudaries")(fig, r.x, r.y, r.z, dim_numb);
    G.get("_Setzoom")(fig, r.x, r.y, r.z, dim_numb);
}

namespace {

// Whether a coordinate value is finite: ints always are; a value that is no
// number of Python's float kind is left to the steps that use it.
bool finite(PyObject *v) {
    if (PyLong_Check(v)) return true;
    double x = PyFloat_Check(v) ? PyFloat_AS_DOUBLE(v) : PyFloat_AsDouble(v);
    if (x == -1.0 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw py::error_already_set();
        PyErr_Clear();
        return true;
    }
    return std::isfinite(x);
}

// Item k of a coordinate sequence as an owned reference; empty when it has none.
py::object component(PyObject *xyz, Py_ssize_t k) {
    try {
        return lumora::sequence_item(xyz, k);
    } catch (py::error_already_set &e) {
        // A short or odd sequence is the ranges' to report.
        if (!e.matches(PyExc_Exception)) throw;
        return {};
    }
}

}  // namespace

bool finite_nodes(py::handle coords, const char *kind) {
    // The tags and coordinates held as our own references, and each component too: a
    // number that is no float converts through its own code, which may change the
    // mapping or the coordinate lists.
    for (const auto &[tag, xyz] : lumora::dict_items(coords)) {
        for (Py_ssize_t k = 0; k < 3; ++k) {
            py::object v = component(xyz.ptr(), k);
            if (!v) break;
            if (!finite(v.ptr())) {
                lumora::print("Err: node " + lumora::str(tag) + " has a " + kind + " that is not finite: " +
                              lumora::str(v));
                return false;
            }
        }
    }
    return true;
}

bool frame_model(const ModuleGlobals &G, py::handle fig, py::handle data, const char *coords_key) {
    py::object coords = data[coords_key];
    if (py::len(coords) == 0) {
        lumora::print("Err: The model has no nodes to draw");
        return false;
    }
    // The model's own coordinates first, so that a node placed at a NaN is
    // reported as such and not as a displacement.
    if (!finite_nodes(data["NodeCoordDict"], kCoordinate)) return false;
    if (std::string(coords_key) != "NodeCoordDict" && !finite_nodes(coords, kDisplaced)) return false;
    frame(G, fig, ranges(coords), data["DimNumb"]);
    return true;
}

py::tuple LayerArgs::element_args(py::handle fig, py::handle data, bool sized) const {
    py::list a;
    a.append(fig);
    a.append(data);
    for (const py::object *o : {&show_elemens_tag, &draw_nodes, &show_nodes_tag, &nodes_data_tag, &nodes_data, &elements_data_tag,
                                &elements_data, &onhover_message})
        a.append(*o);
    a.append(styles.nodes_color);
    a.append(styles.ele_color);
    a.append(styles.nodes_size);
    if (sized) {
        a.append(elements_width);
        a.append(shrink_size);
    }
    return py::tuple(a);
}

LayerArgs layer_args(const Bound &b, const Vetted &v, py::object elements_data, py::object nodes_data) {
    LayerArgs a;
    a.show_elemens_tag = b["show_elemens_tag"];
    a.draw_nodes = b["draw_nodes"];
    a.show_nodes_tag = b["show_nodes_tag"];
    a.nodes_data_tag = b["nodes_data_tag"];
    a.nodes_data = std::move(nodes_data);
    a.elements_data_tag = b["elements_data_tag"];
    a.elements_data = std::move(elements_data);
    a.onhover_message = b["onhover_message"];
    a.styles = v.styles;
    a.elements_width = b["Elements_width"];
    a.shrink_size = v.shrink_size;
    return a;
}

void element_layer(const ModuleGlobals &G, const char *name, py::handle fig, py::handle data, const LayerArgs &a) {
    std::string n(name);
    bool sized = n == "_PlotZeroLengthElements" || n == "_PlotTwoHeadElements";
    G.get(name)(*a.element_args(fig, data, sized), "plotgray"_a = false);
}

void legend_links_supports(const ModuleGlobals &G, py::handle fig, py::handle data, const Bound &b, const Vetted &v,
                           const LayerArgs &a) {
    guard("Error in plotting Legends", [&] {
        if (lumora::eq_true(b["plot_legends"]))
            G.get("_PlotLegend")(fig, data, "plot_integration_points"_a = false, "plot_fibers"_a = false,
                                 "supports_size"_a = b["supports_size"]);
    });
    guard("Error in plotting constrained and retained nodes", [&] {
        if (lumora::eq_true(b["show_constrained"]))
            G.get("_PlotRigids")(fig, data, b["constrained_size"], v.rgquivers_size, b["not_show_retained_list"],
                                 a.draw_nodes, a.show_nodes_tag, v.shrink_size, "plotgray"_a = false);
    });
    guard("Error in plotting supports",
          [&] { G.get("_PlotSupports")(fig, data, b["supports_size"], b["show_supports_desc"]); });
}

py::dict merged(py::handle base, py::handle result) {
    py::dict d = py::reinterpret_steal<py::dict>(PyDict_Copy(base.ptr()));
    if (!d) throw py::error_already_set();
    d.attr("update")(result);
    return d;
}

}  // namespace chrome
