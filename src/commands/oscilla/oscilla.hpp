// Module Oscilla: the mode-shape command.
#pragma once

#include "commands/chrome/chrome.hpp"

namespace oscilla {
namespace py = pybind11;

extern lumora::ModuleGlobals G;
extern const chrome::Signature kSignature;  // Oscilla's 34 options

// Oscilla(plotmode=3, scale_factor=1, mode_number=1, ..., Shrink_Size=1, **kwargs).
void oscilla(py::args args, py::kwargs kwargs);

}  // namespace oscilla
