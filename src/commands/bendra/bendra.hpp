// Module Bendra: the deformed-shape command.
#pragma once

#include "commands/chrome/chrome.hpp"

namespace bendra {
namespace py = pybind11;

extern lumora::ModuleGlobals G;
extern const chrome::Signature kSignature;  // Bendra's 33 options

// Bendra(plotmode=3, scale_factor=1, draw_wire_shadow=True, ..., Shrink_Size=1, **kwargs).
void bendra(py::args args, py::kwargs kwargs);

}  // namespace bendra
