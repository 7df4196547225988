// Module Kinora: the step recorder and the players of the recorded steps.
#include "kinora/gif.hpp"
#include "kinora/kinora.hpp"

#include "commands/chrome/chrome.hpp"
#include "common/module_init.hpp"

namespace kinora {
lumora::ModuleGlobals G;
}

LUMORA_MODULE(Kinora, m) {
    using namespace kinora;
    G.bind(m);
    // Outside packages first; a missing one stops the import right here.
    chrome::alias(m, "_go", "plotly.graph_objects");
    chrome::alias(m, "_ops", "openseespy.opensees");
    chrome::alias(m, "_iplot", "plotly.offline", "iplot");
    chrome::alias(m, "_plot", "plotly.offline", "plot");
    chrome::alias(m, "_ospath", "os.path");
    chrome::alias(m, "_base64", "base64");
    chrome::alias(m, "_json", "json");
    chrome::alias(m, "_io", "io");
    chrome::alias(m, "_Image", "PIL.Image");
    chrome::alias(m, "_disp", "IPython.display");
    // `_kl` and one call of it, then `_Logpath`.
    chrome::load_logo(m);

    chrome::import_tessel(m, {"_GetOpsData", "_GetOpsDisp", "_SetBoudaries", "_PlotRigids", "_PlotSupports",
                              "_UpdatePlotRigids", "_UpdateSupports", "_PlotZeroLengthElements",
                              "_PlotTwoHeadElements", "_UpdateZeroLengthElement", "_UpdateTwoHeadElements",
                              "_PlotShellElements", "_PlotVolumeElements", "_PlotWireShadow", "_PlotLegend",
                              "_UpdateShellElements", "_UpdateVolumeElements"});

    register_anime(m);
    register_recorder(m);
    register_gif(m);  // after the recorder, as PlotAnimeGif reads through it
    G.snapshot();
}
