#include "common/extent.hpp"
#include "vigilan/vigilan.hpp"

namespace vigilan {
using namespace pybind11::literals;

namespace {

py::dict update_defaults() {
    py::dict d;
    d["scale_factor"] = 1;
    d["title"] = "Lumora Vigilan";
    d["auto_zoom"] = true;
    d["tresholdslist"] = py::none();
    return d;
}

// {**data, **result}: a new dictionary, the result's keys winning.
py::dict merged(py::handle data, py::handle result) {
    py::dict m;
    if (PyDict_Update(m.ptr(), data.ptr()) < 0 || PyDict_Update(m.ptr(), result.ptr()) < 0)
        throw py::error_already_set();
    return m;
}

}  // namespace

py::object VigilanUpdate(py::kwargs kwargs) {
    py::dict defaults = update_defaults();
    py::object setkw = G.get("_SetKWarg");
    py::object scale_factor = setkw("scale_factor", kwargs, defaults);
    py::object title = setkw("title", kwargs, defaults);
    py::object auto_zoom = setkw("auto_zoom", kwargs, defaults);
    py::object thresholds = setkw("tresholdslist", kwargs, defaults);

    py::dict data;
    bool read = chrome::guard(kReadError, [&] {
        py::object kept = G.get("_allData");
        data = merged(kept, G.get("_GetOpsDisp")(kept, scale_factor, "VerticalAxis"_a = G.get("GVerticalAxis")));
    });
    if (!read) return py::none();
    // A step the scene cannot be fitted to leaves the live figure and its data where they were.
    bool zoom = lumora::eq_true(auto_zoom);
    if (zoom && !chrome::finite_nodes(data["NodeCoordDispDict"], chrome::kDisplaced)) return py::none();
    G.set("_allData", data);

    if (zoom) {
        auto r = lumora::extents(data["NodeCoordDispDict"].attr("values")());
        G.get("_SetBoudaries")(G.get("_figReal"), r[0], r[1], r[2], data["DimNumb"]);
    }

    // The six in-place updates, each in its own guard, on the live figure and data as the module
    // holds them at that moment.
    auto move = [](const char *message, const char *update) {
        chrome::guard(message, [&] { G.get(update)(G.get("_figReal"), G.get("_allData")); });
    };
    chrome::guard("Error in Updating ZeroLenght Elements", [&] {
        G.get("_UpdateZeroLengthElement")(G.get("_figReal"), G.get("_allData"), thresholds);
    });
    chrome::guard("Error in Updating Constrained Elements", [&] {
        G.get("_UpdatePlotRigids")(G.get("_figReal"), G.get("_allData"),
                                   "RetainedNotPlot"_a = G.get("Gnot_show_retained_list"));
    });
    move("Error in Updating Two Head Elements", "_UpdateTwoHeadElements");
    move("Error in Updating Shell elements", "_UpdateShellElements");
    move("Error in Updating Volume elements", "_UpdateVolumeElements");
    move("Error in updating supports", "_UpdateSupports");

    G.get("_figReal").attr("update_layout")("title"_a = py::dict("text"_a = chrome::link_title(title)));
    return py::none();
}

}  // namespace vigilan
