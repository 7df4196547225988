#include "common/module_init.hpp"
#include "vigilan/vigilan.hpp"

// A package missing at load reaches the importer as its own ModuleNotFoundError.
LUMORA_MODULE(Vigilan, m) {
    using namespace vigilan;
    G.bind(m);
    // Outside packages, in load order; a missing one stops loading right here.
    chrome::alias(m, "_go", "plotly.graph_objects");
    chrome::alias(m, "_ops", "openseespy.opensees");
    chrome::alias(m, "_ospath", "os.path");
    chrome::alias(m, "_base64", "base64");
    chrome::alias(m, "_iplot", "plotly.offline", "iplot");
    chrome::alias(m, "_plot", "plotly.offline", "plot");
    chrome::alias(m, "_disp", "IPython.display", "display");
    chrome::load_logo(m);

    // Siblings are imported relative to the package, so Vigilan only loads as its member.
    chrome::import_tessel(m, {"_SetBoudaries", "_PlotZeroLengthElements", "_PlotTwoHeadElements",
                              "_PlotShellElements", "_PlotVolumeElements", "_PlotWireShadow", "_Setzoom",
                              "_GetOpsData", "_SetKWarg", "_PlotLegend", "_PlotRigids", "_PlotSupports",
                              "_UpdateZeroLengthElement", "_UpdateTwoHeadElements", "_UpdateShellElements",
                              "_UpdateVolumeElements", "_GetOpsDisp", "_UpdatePlotRigids", "_UpdateSupports"});

    // The live-figure state; Gnot_show_retained_list appears with the first VigilanObj.
    py::setattr(m, "_figReal", py::list());
    py::setattr(m, "_allData", py::list());
    py::setattr(m, "GVerticalAxis", py::int_(3));

    m.def("VigilanObj", &VigilanObj,
          "VigilanObj(plotmode=7, **options)\n\nDraw the model once into the live figure kept by the module and "
          "show it.");
    m.def("VigilanUpdate", &VigilanUpdate, "Move the live figure in place to the current displacements of the model.");
}
