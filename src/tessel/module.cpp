/*
 * Defines the module's shared globals G and fills the module at import: it binds G, stores library
 * aliases and the colour list as module attributes, registers each function group, then calls
 * G.snapshot. Alias imports run in the order written, and the first that fails stops loading
 * there.
 */
#include "common/module_init.hpp"
#include "tessel/tessel.hpp"

namespace tessel {
lumora::ModuleGlobals G;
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
    m.attr("_objs") = lumora::import_sibling(m, "Gantrel", "_objs");
    // The zero-length update reads collist through G at each call, not once at load, so it sees
    // the list even after another layer lengthens it.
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
    // Called last, once every alias, collist and registered function is on the module.
    G.snapshot();
}
