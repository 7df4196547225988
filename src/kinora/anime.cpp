// PlotAnime: the recorded steps played as the frames of one figure. The model is drawn once,
// undeformed; each recorded step is put into the model data and the six Update functions,
// called without a figure, give the moved traces that make up that step's frame.
#include "kinora/kinora.hpp"
#include "kinora/record_text.hpp"
#include "kinora/steps.hpp"

#include "commands/chrome/chrome.hpp"

#include <string>

namespace kinora {
namespace {
using namespace pybind11::literals;
using lumora::eq_true;

const chrome::Signature kSignature = chrome::command_signature(
    "PlotAnime",
    {
        "plotmode", "dt", "scale_factor", "draw_wire_shadow", "draw_nodes", "show_nodes_tag", "show_elemens_tag",
        "onhover_message", "title", "fig_width", "fig_height", "elements_data_tag", "elements_data",
        "nodes_data_tag", "nodes_data", "TCL_datafile", "image_type", "image_filename", "recorderfilename",
        "tresholdslist", "plot_legends", "vertical_axis", "show_constrained", "not_show_retained_list",
        "constrained_size", "Nodes_color_tag", "Nodes_color", "Element_color_tag", "Elements_color",
        "Nodes_Size_tag", "Nodes_Size", "Elements_width", "supports_size", "show_supports_desc", "RGquivers_size"
    },
    {{"title", chrome::d_str("Lumora Deformation")}});

// The reverse of the model figure: 1 to 3 a plain Figure, 4 to 6 a FigureWidget.
const chrome::FigureModes kAnimeModes{{4, 5, 6}, {1, 2, 3}};

py::object steal(PyObject *o) {
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
}

// `TName, Tdat = result`, with Python's unpacking errors.
std::pair<py::object, py::object> unpack_pair(py::handle result) {
    PyObject *it = PyObject_GetIter(result.ptr());
    if (!it) {
        PyErr_Clear();
        throw py::type_error(std::string("cannot unpack non-iterable ") + Py_TYPE(result.ptr())->tp_name + " object");
    }
    py::object iter = steal(it);
    py::object parts[3];
    int n = 0;
    for (; n < 3; ++n) {
        PyObject *item = PyIter_Next(iter.ptr());
        if (!item) {
            if (PyErr_Occurred()) throw py::error_already_set();
            break;
        }
        parts[n] = steal(item);
    }
    if (n < 2)
        throw py::value_error("not enough values to unpack (expected 2, got " + std::to_string(n) + ")");
    if (n > 2) throw py::value_error("too many values to unpack (expected 2)");
    return {parts[0], parts[1]};
}

class Player {
public:
    Player(const chrome::Bound &b, py::object data, py::dict names)
        : b_(b), data_(std::move(data)), names_(std::move(names)),
          steps_(data_["NodeCoordDict"], b["scale_factor"], b["vertical_axis"]),
          box_(data_["NodeCoordDict"][data_["NodesTags"][py::int_(0)]]) {}

    // One recorded step: its displacement dictionaries, the scene box, and its frame; None,
    // reported, when a displaced position is not finite and so cannot be framed.
    py::object frame(const py::object &record, long long k) {
        py::object disp = steps_.displacements(record);
        py::dict positions = steps_.positions(disp, &box_);
        if (!chrome::finite_nodes(positions, chrome::kDisplaced)) return py::none();
        data_["NodeCoordDispDict"] = positions;
        data_["NodeDispDict"] = disp;

        py::list numbers, traces;
        py::object none = py::none();
        collect(G.get("_UpdateZeroLengthElement")(none, data_, b_["tresholdslist"]), numbers, traces);
        collect(G.get("_UpdatePlotRigids")(none, data_, "RetainedNotPlot"_a = b_["not_show_retained_list"]), numbers,
                traces);
        for (const char *update : {"_UpdateTwoHeadElements", "_UpdateShellElements", "_UpdateVolumeElements",
                                   "_UpdateSupports"})
            collect(G.get(update)(none, data_), numbers, traces);
        // The frame goes to the figure as the properties of its go.Frame: the figure makes the
        // Frame and checks each trace once, where a Frame made here would be checked, then
        // deep-copied and checked again when the figure takes it.
        return py::dict("data"_a = traces, "traces"_a = numbers, "name"_a = py::str("frame" + std::to_string(k)));
    }

    const SceneBox &box() const { return box_; }

private:
    // The traces of one Update function whose names the figure holds, addressed by position.
    void collect(py::handle result, py::list &numbers, py::list &traces) const {
        auto [tnames, tdata] = unpack_pair(result);
        py::list names = py::list(tnames);
        // Walked as Python walks a list, item by item and owned: the lookups below run the
        // names' own __hash__ and __eq__, which may change the list (when it is TName itself).
        for (py::handle name : py::iter(names)) {
            PyObject *at = PyDict_GetItemWithError(names_.ptr(), name.ptr());
            if (!at) {
                if (PyErr_Occurred()) throw py::error_already_set();
                continue;
            }
            numbers.append(py::reinterpret_borrow<py::object>(at));
            traces.append(tdata[names.attr("index")(name)]);
        }
    }

    const chrome::Bound &b_;
    py::object data_;
    py::dict names_;
    SceneSteps steps_;
    SceneBox box_;
};

// Trace name to the position of the last trace drawn under it; legend-only entries (shown in
// the legend, never moved) are left out.
py::dict name_map(py::handle fig) {
    py::dict map;
    Py_ssize_t i = 0;
    for (py::handle trace : fig.attr("data")) {
        if (!eq_true(trace.attr("showlegend"))) map[trace.attr("name")] = py::int_(i);
        ++i;
    }
    return map;
}

py::list list_of(py::object a, py::object b) {
    py::list l;
    l.append(a);
    l.append(b);
    return l;
}

py::dict play_buttons(py::handle dt) {
    // Milliseconds per frame, truncated toward zero.
    py::object ms = py::int_(py::reinterpret_borrow<py::object>(dt) * py::int_(1000));
    py::list pause_target;
    pause_target.append(py::none());
    py::dict play_frame("duration"_a = ms, "redraw"_a = true), pause_frame("duration"_a = 0, "redraw"_a = false);
    py::list buttons;
    buttons.append(py::dict(
        "label"_a = "Play", "method"_a = "animate",
        "args"_a = list_of(py::none(), py::dict("frame"_a = play_frame, "fromcurrent"_a = true,
                                                "transition"_a = py::dict("duration"_a = 0)))));
    buttons.append(py::dict(
        "label"_a = "Pause", "method"_a = "animate",
        "args"_a = list_of(pause_target, py::dict("frame"_a = pause_frame, "mode"_a = "immediate",
                                                  "transition"_a = py::dict("duration"_a = 0)))));
    return py::dict("type"_a = "buttons", "buttons"_a = buttons, "direction"_a = "left", "showactive"_a = true,
                    "x"_a = 0.0, "xanchor"_a = "left", "y"_a = 0.05, "yanchor"_a = "top",
                    "pad"_a = py::dict("r"_a = 0, "t"_a = 0));
}

py::object plot_anime(py::args args, py::kwargs kwargs) {
    chrome::Bound b = kSignature.bind(args, kwargs);
    chrome::refresh_logo(G);
    py::str title = chrome::link_title(b["title"]);
    chrome::Vetted v = chrome::option_steps(b);
    // Only the element hover data are filled up; nodes_data goes to the layers as given.
    py::object elements_data = chrome::fill_hover(b["elements_data_tag"], b["elements_data"]);
    py::object fig = chrome::new_figure(G, b["plotmode"], kAnimeModes);

    py::object data;
    if (!chrome::guard("Err: Error in reading data from OpenSees or TCL data file", [&] {
            data = G.get("_GetOpsData")(b["TCL_datafile"], "VerticalAxis"_a = b["vertical_axis"]);
        }))
        return py::none();
    if (!chrome::finite_nodes(data["NodeCoordDict"], chrome::kCoordinate)) return py::none();

    // The first state: the undeformed model.
    py::object draw_nodes = b["draw_nodes"], show_nodes_tag = b["show_nodes_tag"];
    py::tuple element_args = py::make_tuple(
        fig, data, b["show_elemens_tag"], draw_nodes, show_nodes_tag, b["nodes_data_tag"], b["nodes_data"],
        b["elements_data_tag"], elements_data, b["onhover_message"], v.styles.nodes_color, v.styles.ele_color,
        v.styles.nodes_size);
    py::tuple line_args = py::make_tuple(b["Elements_width"], 1);
    if (eq_true(b["draw_wire_shadow"]))
        chrome::guard("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    chrome::guard("Error in Plotting ZeroLenght Elements",
            [&] { G.get("_PlotZeroLengthElements")(*(element_args + line_args), "plotgray"_a = false); });
    chrome::guard("Error in plotting Two Head Elements",
            [&] { G.get("_PlotTwoHeadElements")(*(element_args + line_args), "plotgray"_a = false); });
    chrome::guard("Error in plotting Shell elements",
                  [&] { G.get("_PlotShellElements")(*element_args, "plotgray"_a = false); });
    chrome::guard("Error in plotting Volume elements",
                  [&] { G.get("_PlotVolumeElements")(*element_args, "plotgray"_a = false); });
    chrome::guard("Error in plotting Legends", [&] {
        if (eq_true(b["plot_legends"]))
            G.get("_PlotLegend")(fig, data, "plot_integration_points"_a = false, "plot_fibers"_a = false,
                                 "supports_size"_a = b["supports_size"]);
    });
    chrome::guard("Error in plotting constrained and retained nodes", [&] {
        if (eq_true(b["show_constrained"]))
            G.get("_PlotRigids")(fig, data, b["constrained_size"], v.rgquivers_size, b["not_show_retained_list"],
                                 draw_nodes, show_nodes_tag, 1, "plotgray"_a = false);
    });
    chrome::guard("Error in plotting supports",
            [&] { G.get("_PlotSupports")(fig, data, b["supports_size"], b["show_supports_desc"]); });

    // One frame per recorded step, from the Update functions in their no-figure form.
    Player player(b, data, name_map(fig));
    py::list frames;
    {
        StepTable table;
        py::handle name = b["recorderfilename"];
        py::list given;  // the steps of a rebound reader, as it gave them
        const bool rebound = !G.unchanged("_RecorderReadStepListAll");
        if (rebound)
            given = py::list(G.get("_RecorderReadStepListAll")(name));
        else
            read_step_table(name, table);
        // A rebound reader's list is walked as Python walks a list, its length read before
        // each step: the Update functions the frames call may change it.
        auto more = [&](std::size_t k) {
            return rebound ? k < std::size_t(PyList_GET_SIZE(given.ptr())) : k < table.size();
        };
        std::size_t n = rebound ? given.size() : table.size();
        py::object bar = py::module_::import("tqdm").attr("tqdm")("total"_a = n);
        lumora::PauseCycleCollector pause;
        try {
            for (std::size_t k = 0; more(k); ++k) {
                py::object record = rebound ? py::object(given[k]) : py::object(table.step(k));
                py::object frame = player.frame(record, (long long)k);
                if (frame.is_none()) {
                    bar.attr("close")();
                    return py::none();
                }
                frames.append(frame);
                bar.attr("update")(1);
            }
        } catch (...) {
            bar.attr("close")();
            throw;
        }
        bar.attr("close")();
    }

    // plotly's FigureWidget holds no frames: the animation of a widget mode goes out as a
    // plain Figure with the same data, layout and frames.
    if (py::isinstance(fig, G.get("_go").attr("FigureWidget"))) fig = G.get("_go").attr("Figure")(fig);
    fig.attr("update")("frames"_a = frames);
    frames = py::list();

    const SceneBox &box = player.box();
    G.get("_SetBoudaries")(fig, box.range(0), box.range(1), box.range(2), data["DimNumb"]);

    chrome::title_block(fig, title, 0.99, 25, b["fig_width"], b["fig_height"]);
    fig.attr("update_layout")("showlegend"_a = true, "legend"_a = py::dict("x"_a = 0.8, "y"_a = 0.95),
                              "margin"_a = py::dict("r"_a = 0, "t"_a = 0, "l"_a = 0, "b"_a = 0));
    chrome::scene_axes(fig);
    chrome::embed_logo(G, fig, 0.01, 0.91);
    chrome::docs_overlay(fig, 0.01, 0.91);
    py::list menus;
    menus.append(play_buttons(b["dt"]));
    fig.attr("update_layout")("updatemenus"_a = menus);
    chrome::output(G, fig, b["plotmode"], b["image_type"], b["image_filename"]);
    return py::none();
}

}  // namespace

void register_anime(py::module_ &m) {
    m.def("PlotAnime", &plot_anime, kSignature.doc().c_str());
}

}  // namespace kinora
