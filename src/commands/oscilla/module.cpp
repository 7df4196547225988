/*
 * Initialises the Oscilla module. It binds G to the module's dictionary and stores the aliases and
 * sibling helpers that the command looks up by name. It then registers the command with its
 * signature text as the docstring, and takes the globals snapshot last, so the snapshot includes
 * every name stored before it.
 */
#include "common/module_init.hpp"
#include "commands/oscilla/oscilla.hpp"

LUMORA_MODULE(Oscilla, m) {
    using namespace oscilla;
    G.bind(m);
    chrome::alias(m, "_go", "plotly.graph_objects");
    chrome::alias(m, "_math", "math");
    chrome::alias(m, "_iplot", "plotly.offline", "iplot");
    chrome::alias(m, "_plot", "plotly.offline", "plot");
    chrome::alias(m, "_ospath", "os.path");
    chrome::alias(m, "_base64", "base64");
    chrome::load_logo(m);
    chrome::import_tessel(m, {"_SetBoudaries", "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
                              "_PlotVolumeElements", "_PlotWireShadow", "_Setzoom", "_GetOpsData", "_GetOpsEigens",
                              "_PlotLegend", "_PlotRigids", "_PlotSupports"});
    // The static string outlives this call, so the c_str pointer stays valid.
    static const std::string doc = kSignature.doc();
    m.def("Oscilla", &oscilla::oscilla, doc.c_str());
    G.snapshot();
}
