// Shared declarations of module _Tessel: its globals and the registration
// function of each group of functions.
#pragma once

#include "common/pysem.hpp"

namespace tessel {
namespace py = pybind11;

// The module's globals: aliases, `collist`, `support_sz` and the functions
// themselves, always read at the moment of use.
extern lumora::ModuleGlobals G;

void register_geometry(py::module_ &m);        // vector kit, shell test, triangulation, faces, _meshv
void register_options(py::module_ &m);         // _SetKWarg
void register_collect(py::module_ &m);         // _GetOpsData, _GetOpsDisp, _GetOpsEigens
void register_framing(py::module_ &m);         // _SetBoudaries, _Setzoom
void register_point_layers(py::module_ &m);    // nodes, supports, rigid links
void register_line_layers(py::module_ &m);     // zero-length and two-node elements
void register_section_layers(py::module_ &m);  // integration points, fibre sections, local axes
void register_surface_layers(py::module_ &m);  // shells, volumes, wire shadow, legend

}  // namespace tessel
