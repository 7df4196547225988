/*
 * Initialises Bendra: it binds its globals, the plotly, OpenSees, os.path and base64 aliases and
 * the logo. It then imports the drawing functions of _Tessel, including _GetOpsDisp and
 * _PlotWireShadow, and registers Bendra before snapshotting G. There is no requests alias and no
 * event fetch.
 */
#include "common/module_init.hpp"
#include "commands/bendra/bendra.hpp"

LUMORA_MODULE(Bendra, m) {
    using namespace bendra;
    G.bind(m);
    chrome::alias(m, "_go", "plotly.graph_objects");
    chrome::alias(m, "_ops", "openseespy.opensees");
    chrome::alias(m, "_iplot", "plotly.offline", "iplot");
    chrome::alias(m, "_plot", "plotly.offline", "plot");
    chrome::alias(m, "_ospath", "os.path");
    chrome::alias(m, "_base64", "base64");
    chrome::load_logo(m);
    chrome::import_tessel(m, {"_GetOpsData", "_GetOpsDisp", "_SetBoudaries", "_Setzoom", "_PlotWireShadow",
                              "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
                              "_PlotVolumeElements", "_PlotLegend", "_PlotRigids", "_PlotSupports"});
    // Static, so the doc string outlives this init function.
    static const std::string doc = kSignature.doc();
    m.def("Bendra", &bendra::bendra, doc.c_str());
    G.snapshot();
}
