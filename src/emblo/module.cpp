/*
 * Registers the _Emblo module, binding its globals so kill_data can read the module's __file__ at
 * each call.
 */
#include "common/module_init.hpp"
#include "emblo/writer.hpp"

LUMORA_MODULE(_Emblo, m) {
    emblo::G.bind(m);
    m.def("_KillData", &emblo::kill_data,
          "Write the logo image LumoraLogo.png into the package folder when it is missing or differs; "
          "a folder that cannot be written is left as it is.");
    m.def("_LogoPng", &emblo::logo_png, "The logo image, as the PNG bytes compiled into the module.");
}
