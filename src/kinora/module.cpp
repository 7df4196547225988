// Module Kinora: the step recorder and the players of the recorded steps.
#include "kinora/kinora.hpp"

namespace kinora {
lumora::ModuleGlobals G;
}

namespace {
namespace py = pybind11;

py::module_ sibling(py::module_ &m, const char *name) {
    std::string package = m.attr("__name__").attr("rpartition")(".")[py::int_(0)].cast<std::string>();
    return py::module_::import((package + "." + name).c_str());
}

}  // namespace

PYBIND11_MODULE(Kinora, m) {
    using namespace kinora;
    G.bind(m);
    // Outside packages first; a missing one stops the import right here.
    m.attr("_go") = py::module_::import("plotly.graph_objects");
    m.attr("_ops") = py::module_::import("openseespy.opensees");
    py::module_ offline = py::module_::import("plotly.offline");
    m.attr("_iplot") = offline.attr("iplot");
    m.attr("_plot") = offline.attr("plot");
    m.attr("_ospath") = py::module_::import("os.path");
    m.attr("_base64") = py::module_::import("base64");
    m.attr("_json") = py::module_::import("json");
    m.attr("_io") = py::module_::import("io");
    m.attr("_Image") = py::module_::import("PIL.Image");
    m.attr("_disp") = py::module_::import("IPython.display");

    // The logo is written before anything reads it.
    py::object kl = sibling(m, "_Emblo").attr("_KillData");
    m.attr("_kl") = kl;
    kl();
    m.attr("_Logpath") = py::module_::import("os.path").attr("dirname")(m.attr("__file__")) + py::str("\\LumoraLogo.png");

    py::module_ tessel = sibling(m, "_Tessel");
    for (const char *name : {"_GetOpsData", "_GetOpsDisp", "_SetBoudaries", "_PlotRigids", "_PlotSupports",
                             "_UpdatePlotRigids", "_UpdateSupports", "_PlotZeroLengthElements", "_PlotTwoHeadElements",
                             "_UpdateZeroLengthElement", "_UpdateTwoHeadElements", "_PlotShellElements",
                             "_PlotVolumeElements", "_PlotWireShadow", "_PlotLegend", "_UpdateShellElements",
                             "_UpdateVolumeElements"})
        m.attr(name) = tessel.attr(name);

    register_anime(m);
    register_recorder(m);
    // PlotAnimeGif is defined after the recorder.
    G.snapshot();
}
