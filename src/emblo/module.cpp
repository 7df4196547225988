#include "common/module_init.hpp"
#include "emblo/writer.hpp"

LUMORA_MODULE(_Emblo, m) {
    emblo::G.bind(m);
    m.def("_KillData", &emblo::kill_data, "Write the logo image LumoraLogo.png into the package folder.");
}
