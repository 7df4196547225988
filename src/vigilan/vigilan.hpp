// The live figure: drawn once by VigilanObj, moved in place by VigilanUpdate.
#pragma once

#include "commands/chrome/chrome.hpp"

namespace vigilan {
namespace py = pybind11;

// The module's globals: the live-figure state and the functions imported at load,
// all read at each use so that a rebinding is seen by the next call.
extern lumora::ModuleGlobals G;

inline constexpr const char *kReadError = "Err: Error in reading data from OpenSees or TCL data file";

py::object VigilanObj(py::args args, py::kwargs kwargs);
py::object VigilanUpdate(py::kwargs kwargs);

}  // namespace vigilan
