/*
 * Initialises the Ambrel module by binding its globals, reading the event url, binding the library
 * aliases, loading the logo and fetching the event. It then imports the drawing functions of
 * _Tessel and registers Ambrel and the test hook.
 */
#include "common/module_init.hpp"
#include "commands/ambrel/ambrel.hpp"

LUMORA_MODULE(Ambrel, m) {
    using namespace ambrel;
    G.bind(m);
    // Must precede fetch_event, which reads m.url.
    set_event_url(m);
    chrome::alias(m, "_go", "plotly.graph_objects");
    chrome::alias(m, "_ops", "openseespy.opensees");
    chrome::alias(m, "_iplot", "plotly.offline", "iplot");
    chrome::alias(m, "_plot", "plotly.offline", "plot");
    chrome::alias(m, "_ospath", "os.path");
    chrome::alias(m, "_base64", "base64");
    // fetch_event posts through m._post, so this alias has to exist before it runs.
    chrome::alias(m, "_post", "requests", "post");
    chrome::load_logo(m);
    // Runs during import, bounded to 3 s; any failure leaves the fallback title and link.
    fetch_event(m);
    chrome::import_tessel(m, {"_GetOpsData", "_SetBoudaries", "_Setzoom", "_PlotQuivers", "_PlotFiberSection",
                              "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotIPoints", "_PlotNodes",
                              "_PlotRigids", "_PlotSupports", "_PlotShellElements", "_PlotVolumeElements",
                              "_PlotLegend"});
    // Static, so the string behind c_str() outlives this init function.
    static const std::string doc = kSignature.doc();
    m.def("Ambrel", &ambrel::ambrel, doc.c_str());
    m.def("_ChromeProbe", &chrome_probe, "Test hook: the shared chrome and option steps around draw(fig).");
    // Taken last, after every attribute of the module is set.
    G.snapshot();
}
