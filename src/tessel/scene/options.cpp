// _SetKWarg: one keyword option of a figure command, the caller's value when
// it passed one (None included), else the command's default.
#include "tessel/tessel.hpp"

namespace tessel {

namespace {

py::object SetKWarg(py::object name, py::object KWargsList, py::object defaults) {
    // Presence of the key decides, not its value; the value itself is handed
    // back, never a copy.
    if (lumora::contains(KWargsList.attr("keys")(), name)) return KWargsList[name];
    return defaults[name];
}

}  // namespace

void register_options(py::module_ &m) {
    m.def("_SetKWarg", &SetKWarg, py::arg("name"), py::arg("KWargsList"), py::arg("defaults"));
}

}  // namespace tessel
