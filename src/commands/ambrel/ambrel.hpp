// Module Ambrel: the model figure command.
#pragma once

#include "commands/chrome/chrome.hpp"

namespace ambrel {
namespace py = pybind11;

extern lumora::ModuleGlobals G;
extern const chrome::Signature kSignature;  // Ambrel's 33 options

// A test hook over the shared chrome: runs the opening, Ambrel's option steps, `draw(fig)`
// (when not None), the closing and the output, and returns what the option steps made.
py::dict chrome_probe(py::args args, py::kwargs kwargs);

}  // namespace ambrel
