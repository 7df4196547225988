// Module Ambrel: the model figure command.
#pragma once

#include "commands/chrome/chrome.hpp"

namespace ambrel {
namespace py = pybind11;

extern lumora::ModuleGlobals G;
extern const chrome::Signature kSignature;  // Ambrel's 33 options

// Ambrel(plotmode=3, ..., Shrink_Size=1, **kwargs): draws the undeformed model.
void ambrel(py::args args, py::kwargs kwargs);

// Load step: `url` from $LUMORA_EVENT_URL (empty by default).
void set_event_url(py::module_ &m);
// Load step: `_Event` and `_EventLink` from one POST to `url`, bounded to 3 s and 256 KiB, or the fallback.
void fetch_event(py::module_ &m);
// The cut of an event page's answer into (title, link); raises on a short answer.
std::pair<py::object, py::object> cut_event(py::handle content);

// A test hook over the shared chrome: runs the opening, Ambrel's option steps, `draw(fig)`
// (when not None), the closing and the output, and returns what the option steps made.
py::dict chrome_probe(py::args args, py::kwargs kwargs);

}  // namespace ambrel
