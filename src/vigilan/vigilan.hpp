// The live figure: drawn once by VigilanObj, moved in place by VigilanUpdate.
#pragma once

#include "common/pysem.hpp"

namespace vigilan {
namespace py = pybind11;

// The module's globals: the live-figure state and the functions imported at load,
// all read at each use so that a rebinding is seen by the next call.
extern lumora::ModuleGlobals G;

inline constexpr const char *kReadError = "Err: Error in reading data from OpenSees or TCL data file";

py::object VigilanObj(py::object plotmode, py::kwargs kwargs);
py::object VigilanUpdate(py::kwargs kwargs);

// Pieces of the shared figure chrome used here (glue.cpp).
py::object link_title(py::handle title);
struct StyleDicts {
    py::dict node_colors, element_colors, node_sizes;
};
StyleDicts style_dicts(py::dict options);
void finish_figure(py::object fig, py::object title, py::dict options, int mode);

}  // namespace vigilan
