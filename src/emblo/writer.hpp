// _KillData: writes the compiled-in logo to "LumoraLogo.png" beside the modules.
#pragma once

#include "common/pysem.hpp"

namespace emblo {
namespace py = pybind11;

extern lumora::ModuleGlobals G;

void kill_data();

}  // namespace emblo
