// Shared declarations of module Kinora: its globals and the registration function of each
// group of functions.
#pragma once

#include "common/pysem.hpp"

namespace kinora {
namespace py = pybind11;

// The module's globals: aliases, the imported _Tessel functions, the recorder's model cache
// `_AllDataDict` and the module's own functions, always read at the moment of use.
extern lumora::ModuleGlobals G;

void register_anime(py::module_ &m);     // PlotAnime
void register_recorder(py::module_ &m);  // _AllDataDict, RecorderReset, Record and the readers

class StepTable;
// All recorded steps of a recorder file, parsed and held in C++ (what
// _RecorderReadStepListAll returns, one step at a time).
void read_step_table(py::handle recorderfilename, StepTable &table);

}  // namespace kinora
