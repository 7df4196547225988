#include "kinora/gif.hpp"
#include "kinora/kinora.hpp"

#include "commands/chrome/chrome.hpp"
#include "common/extent.hpp"
#include "common/guard.hpp"

#include <string>
#include <utility>
#include <vector>

namespace kinora {
namespace py = pybind11;
using namespace pybind11::literals;

namespace {

const chrome::Signature &gif_signature() {
    using namespace chrome;
    static const Signature sig("PlotAnimeGif",
                               {{"dt", d_float(0.01)},
                                {"scale_factor", d_int(1)},
                                {"draw_wire_shadow", d_bool(true)},
                                {"draw_nodes", d_bool(true)},
                                {"show_nodes_tag", d_bool(false)},
                                {"show_elemens_tag", d_bool(false)},
                                {"onhover_message", d_bool(false)},
                                {"title", d_str("Lumora Deformation")},
                                {"fig_width", d_int(1000)},
                                {"fig_height", d_int(800)},
                                {"elements_data_tag", d_list()},
                                {"elements_data", d_list()},
                                {"nodes_data_tag", d_list()},
                                {"nodes_data", d_list()},
                                {"image_type", d_none()},
                                {"recorderfilename", d_str("HalcRecorder.txt")},
                                {"tresholdslist", d_none()},
                                {"vertical_axis", d_int(3)},
                                {"show_constrained", d_bool(false)},
                                {"not_show_retained_list", d_list()},
                                {"constrained_size", d_int(6)},
                                {"RGquivers_size", d_int(0)},
                                {"Nodes_color_tag", d_list()},
                                {"Nodes_color", d_list()},
                                {"Element_color_tag", d_list()},
                                {"Elements_color", d_list()},
                                {"Nodes_Size_tag", d_list()},
                                {"Nodes_Size", d_list()},
                                {"Elements_width", d_int(3)},
                                {"supports_size", d_none()},
                                {"show_supports_desc", d_bool(true)},
                                {"Shrink_Size", d_int(1)}});
    return sig;
}

// The positions of the translations of a record in the scene's axes, by vertical axis; a value
// other than 1 or 2 keeps the record as it is, as for the default 3.
struct Axes {
    bool reorder = false;
    int a[3] = {0, 1, 2};
};
Axes scene_axes_of(py::handle vertical_axis) {
    Axes ax;
    if (lumora::eq(vertical_axis, py::int_(2))) ax = {true, {0, 2, 1}};
    if (lumora::eq(vertical_axis, py::int_(1))) ax = {true, {2, 1, 0}};
    return ax;
}

// `c + f * v` as Python computes it. With c and v floats and f a float or a plain int, Python
// itself computes in doubles (an int factor converted exactly), so C++ does the same.
class Shift {
public:
    explicit Shift(py::handle factor) : f_(factor) {
        if (PyFloat_CheckExact(factor.ptr())) {
            fast_ = true, fd_ = PyFloat_AS_DOUBLE(factor.ptr());
        } else if (PyLong_CheckExact(factor.ptr())) {
            int overflow = 0;
            long long i = PyLong_AsLongLongAndOverflow(factor.ptr(), &overflow);
            if (!overflow && i > -(1LL << 53) && i < (1LL << 53)) fast_ = true, fd_ = static_cast<double>(i);
        }
    }
    py::object operator()(PyObject *c, PyObject *v) const {
        if (fast_ && PyFloat_CheckExact(c) && PyFloat_CheckExact(v))
            return py::float_(PyFloat_AS_DOUBLE(c) + fd_ * PyFloat_AS_DOUBLE(v));
        py::object fv = py::reinterpret_steal<py::object>(PyNumber_Multiply(f_.ptr(), v));
        if (!fv) throw py::error_already_set();
        py::object r = py::reinterpret_steal<py::object>(PyNumber_Add(c, fv.ptr()));
        if (!r) throw py::error_already_set();
        return r;
    }

private:
    py::handle f_;
    bool fast_ = false;
    double fd_ = 0;
};

py::object item(py::handle seq, int k) {
    py::object v = py::reinterpret_steal<py::object>(PySequence_GetItem(seq.ptr(), k));
    if (!v) throw py::error_already_set();
    return v;
}

// One recorded step in the scene's axes: the displacements the update functions read
// (`NodeDispDict`) and the displaced node positions (`NodeCoordDispDict`), always from the
// undeformed coordinates.
struct Step {
    py::object disp;
    py::dict coords;
};

Step scene_step(py::handle record, const Axes &ax, py::handle coords, const Shift &shift) {
    Step s;
    if (!ax.reorder) {
        s.disp = py::reinterpret_borrow<py::object>(record);
    } else {
        py::dict d;
        for (py::handle kv : record.attr("items")()) {
            py::object v = kv[py::int_(1)];
            py::list moved;
            for (int k : ax.a) moved.append(item(v, k));
            d[kv[py::int_(0)]] = moved;
        }
        s.disp = d;
    }
    for (py::handle kv : s.disp.attr("items")()) {
        py::object tag = kv[py::int_(0)], v = kv[py::int_(1)];
        py::object c = coords[tag];
        s.coords[tag] = py::make_tuple(shift(item(c, 0).ptr(), item(v, 0).ptr()), shift(item(c, 1).ptr(), item(v, 1).ptr()),
                                       shift(item(c, 2).ptr(), item(v, 2).ptr()));
    }
    return s;
}

// The image engine renders without MathJax, so nothing is fetched from the network; the engine
// process is started once and stays up for every later image.
void quiet_image_engine() {
    py::object scope = py::module_::import("plotly.io").attr("kaleido").attr("scope");
    if (!scope.is_none() && !scope.attr("mathjax").is_none()) py::setattr(scope, "mathjax", py::none());
}

py::object render(py::handle fig) {
    py::object png = fig.attr("to_image")("format"_a = "png");
    return G.get("_Image").attr("open")(G.get("_io").attr("BytesIO")(png));
}

py::object PlotAnimeGif(py::args args, py::kwargs kwargs) {
    chrome::Bound b = gif_signature().bind(args, kwargs);
    chrome::refresh_logo(G);
    py::object title = chrome::link_title(b["title"]);
    chrome::Vetted v = chrome::option_steps(b);
    py::object elements_data = chrome::fill_hover(b["elements_data_tag"], b["elements_data"]);

    py::object fig = G.get("_go").attr("Figure")();
    fig.attr("update_layout")("plot_bgcolor"_a = "white");

    py::object data;
    if (!lumora::guarded("Err: Error in reading data from OpenSees or TCL data file", [&] {
            data = G.get("_GetOpsData")(v.tcl_datafile, "VerticalAxis"_a = b["vertical_axis"]);
        }))
        return py::none();

    auto element_layer = [&](const char *layer, bool line_layer) {
        py::list a;
        for (py::object x : {fig, data, b["show_elemens_tag"], b["draw_nodes"], b["show_nodes_tag"],
                             b["nodes_data_tag"], b["nodes_data"], b["elements_data_tag"], elements_data,
                             b["onhover_message"], py::object(v.styles.nodes_color), py::object(v.styles.ele_color),
                             py::object(v.styles.nodes_size)})
            a.append(x);
        if (line_layer) {
            a.append(b["Elements_width"]);
            a.append(v.shrink_size);
        }
        G.get(layer)(*a, "plotgray"_a = false);
    };
    if (lumora::eq_true(b["draw_wire_shadow"]))
        lumora::guarded("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    lumora::guarded("Error in Plotting ZeroLenght Elements", [&] { element_layer("_PlotZeroLengthElements", true); });
    lumora::guarded("Error in plotting Two Head Elements", [&] { element_layer("_PlotTwoHeadElements", true); });
    lumora::guarded("Error in plotting Shell elements", [&] { element_layer("_PlotShellElements", false); });
    lumora::guarded("Error in plotting Volume elements", [&] { element_layer("_PlotVolumeElements", false); });
    if (lumora::eq_true(b["show_constrained"]))
        lumora::guarded("Error in plotting constrained and retained nodes", [&] {
            G.get("_PlotRigids")(fig, data, b["constrained_size"], v.rgquivers_size, b["not_show_retained_list"],
                                 b["draw_nodes"], b["show_nodes_tag"], v.shrink_size, "plotgray"_a = false);
        });
    lumora::guarded("Error in plotting supports", [&] {
        G.get("_PlotSupports")(fig, data, b["supports_size"], b["show_supports_desc"]);
    });

    // The scene box holds every position any step reaches, so all images share one frame.
    py::object coords = data["NodeCoordDict"];
    py::object first = coords[data["NodesTags"][py::int_(0)]];
    py::object lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = item(first, k);
    Axes ax = scene_axes_of(b["vertical_axis"]);
    Shift shift(b["scale_factor"]);
    py::object records = G.get("_RecorderReadStepListAll")(b["recorderfilename"]);
    std::vector<Step> steps;
    for (py::handle record : records) {
        steps.push_back(scene_step(record, ax, coords, shift));
        auto r = lumora::extents(steps.back().coords.attr("values")());
        for (int k = 0; k < 3; ++k) {
            if (lumora::py_less(lo[k].ptr(), r[k][0].ptr(), Py_GT)) lo[k] = r[k][0];
            if (lumora::py_less(hi[k].ptr(), r[k][1].ptr(), Py_LT)) hi[k] = r[k][1];
        }
    }
    auto range = [&](int k) { return py::list(py::make_tuple(lo[k], hi[k])); };
    G.get("_SetBoudaries")(fig, range(0), range(1), range(2), data["DimNumb"]);

    chrome::title_block(fig, title, 0.99, 25, b["fig_width"], b["fig_height"]);
    fig.attr("update_layout")("showlegend"_a = false);
    chrome::scene_axes(fig);
    chrome::embed_logo(G, fig, -0.085, 1.05);

    quiet_image_engine();
    py::object first_image = render(fig);
    py::list later_images;
    py::object thresholds = b["tresholdslist"], retained = b["not_show_retained_list"];
    py::object bar = py::module_::import("tqdm").attr("tqdm");
    size_t n = 0;
    for (py::handle record : bar(records)) {
        (void)record;  // walked through the bar so that it counts the records
        const Step &s = steps.at(n++);
        data["NodeCoordDispDict"] = s.coords;
        data["NodeDispDict"] = s.disp;
        G.get("_UpdateZeroLengthElement")(fig, data, thresholds);
        G.get("_UpdatePlotRigids")(fig, data, "RetainedNotPlot"_a = retained);
        G.get("_UpdateTwoHeadElements")(fig, data);
        G.get("_UpdateShellElements")(fig, data);
        G.get("_UpdateVolumeElements")(fig, data);
        G.get("_UpdateSupports")(fig, data);
        later_images.append(render(fig));
    }
    first_image.attr("save")("Lumora.gif", "format"_a = "GIF", "append_images"_a = later_images, "save_all"_a = true,
                             "duration"_a = 100, "loop"_a = 0);
    return py::none();
}

}  // namespace

void register_gif(py::module_ &m) {
    static const std::string doc = gif_signature().doc() + "\n\nWrite the recorded analysis steps as the animated GIF \"Lumora.gif\".";
    m.def("PlotAnimeGif", &PlotAnimeGif, doc.c_str());
}

}  // namespace kinora
