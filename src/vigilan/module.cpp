#include "vigilan/vigilan.hpp"

#include <string>

PYBIND11_MODULE(Vigilan, m) {
    using namespace vigilan;
    G.bind(m);
    // Outside packages, in load order; a missing one stops loading right here.
    m.attr("_go") = py::module_::import("plotly.graph_objects");
    m.attr("_ops") = py::module_::import("openseespy.opensees");
    m.attr("_ospath") = py::module_::import("os.path");
    m.attr("_base64") = py::module_::import("base64");
    py::module_ offline = py::module_::import("plotly.offline");
    m.attr("_iplot") = offline.attr("iplot");
    m.attr("_plot") = offline.attr("plot");
    m.attr("_disp") = py::module_::import("IPython.display").attr("display");

    // Siblings are imported relative to the package, so Vigilan only loads as its member.
    std::string package = m.attr("__name__").attr("rpartition")(".")[py::int_(0)].cast<std::string>();
    m.attr("_kl") = py::module_::import((package + "._Emblo").c_str()).attr("_KillData");
    m.attr("_kl")();
    py::object ospath = m.attr("_ospath");
    m.attr("_Logpath") = ospath.attr("join")(ospath.attr("dirname")(m.attr("__file__")), "LumoraLogo.png");

    py::module_ tessel = py::module_::import((package + "._Tessel").c_str());
    for (const char *name : {"_SetBoudaries", "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
                             "_PlotVolumeElements", "_PlotWireShadow", "_Setzoom", "_GetOpsData", "_SetKWarg",
                             "_PlotLegend", "_PlotRigids", "_PlotSupports", "_UpdateZeroLengthElement",
                             "_UpdateTwoHeadElements", "_UpdateShellElements", "_UpdateVolumeElements", "_GetOpsDisp",
                             "_UpdatePlotRigids", "_UpdateSupports"})
        m.attr(name) = tessel.attr(name);

    // The live-figure state; Gnot_show_retained_list appears with the first VigilanObj.
    m.attr("_figReal") = py::list();
    m.attr("_allData") = py::list();
    m.attr("GVerticalAxis") = 3;

    m.def("VigilanObj", &VigilanObj, py::arg("plotmode") = 7,
          "Draw the model once into the live figure kept by the module and show it.");
    m.def("VigilanUpdate", &VigilanUpdate,
          "Move the live figure in place to the current displacements of the model.");
}
