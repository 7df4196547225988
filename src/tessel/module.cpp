#include "common/module_init.hpp"
#include "tessel/tessel.hpp"

namespace tessel {
lumora::ModuleGlobals G;

namespace {

// `from .<module> import <name>`: relative to the package that holds _Tessel,
// so loaded on its own, outside that package, it fails as Python would.
py::object import_sibling(py::module_ &m, const char *module, const char *name) {
    py::object full = m.attr("__name__");
    py::dict context;
    context["__name__"] = full;
    context["__package__"] = full.attr("rpartition")(".")[py::int_(0)];
    py::list fromlist;
    fromlist.append(name);
    PyObject *mod = PyImport_ImportModuleLevel(module, context.ptr(), nullptr, fromlist.ptr(), 1);
    if (!mod) throw py::error_already_set();
    py::object sibling = py::reinterpret_steal<py::object>(mod);
    if (!py::hasattr(sibling, name)) {
        PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name,
                     py::str(sibling.attr("__name__")).cast<std::string>().c_str());
        throw py::error_already_set();
    }
    return sibling.attr(name);
}

}  // namespace
}  // namespace tessel

// A failing import surfaces as its own error, not wrapped by pybind11.
LUMORA_MODULE(_Tessel, m) {
    using namespace tessel;
    G.bind(m);
    // Aliases in load order; a failing import stops loading right there.
    m.attr("_Delaunay") = py::module_::import("scipy.spatial").attr("Delaunay");
    py::module_ np = py::module_::import("numpy");
    m.attr("_ar") = np.attr("array");
    m.attr("_asr") = np.attr("asarray");
    m.attr("_go") = py::module_::import("plotly.graph_objects");
    m.attr("_combinations") = py::module_::import("itertools").attr("combinations");
    m.attr("_math") = py::module_::import("math");
    m.attr("_pdDataFrame") = py::module_::import("pandas").attr("DataFrame");
    m.attr("_copy") = py::module_::import("copy").attr("deepcopy");
    m.attr("_objs") = import_sibling(m, "Gantrel", "_objs");
    py::list collist;
    for (const char *c : {"magenta", "red", "blue", "brown", "yellow", "purple", "Chocolate", "gray", "navy", "black",
                          "orange", "springgreen"})
        collist.append(c);
    m.attr("collist") = collist;

    register_geometry(m);
    register_options(m);
    register_collect(m);
    register_framing(m);
    register_point_layers(m);
    register_line_layers(m);
    register_section_layers(m);
    register_surface_layers(m);
    G.snapshot();
}
