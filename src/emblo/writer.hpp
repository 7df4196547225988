// _KillData: keeps "LumoraLogo.png" beside the modules equal to the compiled-in logo.
#pragma once

#include "common/pysem.hpp"

namespace emblo {
namespace py = pybind11;

extern lumora::ModuleGlobals G;

// Writes the logo file when it is missing or holds other bytes. A folder that cannot be
// written (a read-only install) is no error: the figures then embed logo_png() instead.
void kill_data();

// The compiled-in PNG image as a new bytes object.
py::bytes logo_png();

}  // namespace emblo
