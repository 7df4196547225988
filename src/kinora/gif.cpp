/*
 * Turns the recorded steps of an analysis into an animated GIF. PlotAnimeGif binds its arguments
 * through one shared signature and draws the static model layers into a single plotly figure. It
 * then converts every recorded step into displacements and displaced positions, widening a scene
 * box as it goes, and sets the figure bounds once. Next it renders one PNG frame per step after
 * updating the element layers with that step's data. Finally it saves the first frame, with the
 * rest appended, as "Lumora.gif"; register_gif exposes the function with a doc built from the same
 * signature.
 */
#include "kinora/gif.hpp"
#include "kinora/kinora.hpp"
#include "kinora/steps.hpp"

#include "commands/chrome/chrome.hpp"

#include <string>
#include <utility>
#include <vector>

namespace kinora {
namespace py = pybind11;
using namespace pybind11::literals;

namespace {

// Built on the first call as a function-local static and shared by argument binding and the
// docstring, so both list the same parameter names; only "title" is given a default here.
const chrome::Signature &gif_signature() {
    using namespace chrome;
    static const Signature sig = command_signature(
        "PlotAnimeGif",
        {
            "dt", "scale_factor", "draw_wire_shadow", "draw_nodes", "show_nodes_tag", "show_elemens_tag",
            "onhover_message", "title", "fig_width", "fig_height", "elements_data_tag", "elements_data",
            "nodes_data_tag", "nodes_data", "image_type", "recorderfilename", "tresholdslist", "vertical_axis",
            "show_constrained", "not_show_retained_list", "constrained_size", "RGquivers_size", "Nodes_color_tag",
            "Nodes_color", "Element_color_tag", "Elements_color", "Nodes_Size_tag", "Nodes_Size", "Elements_width",
            "supports_size", "show_supports_desc", "Shrink_Size"
        },
        {{"title", d_str("Lumora Deformation")}});
    return sig;
}

// The image engine renders without MathJax, so nothing is fetched from the network; the engine
// process is started once and stays up for every later image.
void quiet_image_engine() {
    py::object scope = py::module_::import("plotly.io").attr("kaleido").attr("scope");
    // The attribute is cleared only when the scope exists and mathjax is still set, so a later
    // call finds None and does nothing.
    if (!scope.is_none() && !scope.attr("mathjax").is_none()) py::setattr(scope, "mathjax", py::none());
}

// Every frame goes through this function: PNG bytes from the figure are wrapped in a BytesIO and
// opened as a PIL image via the module aliases _io and _Image.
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
    // guard returns false when the call fails, and the function then returns None before anything
    // is drawn.
    if (!chrome::guard("Err: Error in reading data from OpenSees or TCL data file", [&] {
            data = G.get("_GetOpsData")(v.tcl_datafile, "VerticalAxis"_a = b["vertical_axis"]);
        }))
        return py::none();
    // Non-finite node coordinates also end the call with None.
    if (!chrome::finite_nodes(data["NodeCoordDict"], chrome::kCoordinate)) return py::none();

    chrome::LayerArgs a = chrome::layer_args(b, v, elements_data, b["nodes_data"]);
    auto element_layer = [&](const char *layer) { chrome::element_layer(G, layer, fig, data, a); };
    if (lumora::eq_true(b["draw_wire_shadow"]))
        chrome::guard("Error in Drawing Wire_Shadow model", [&] { G.get("_PlotWireShadow")(fig, data); });
    // Each layer has its own guard, so a failure in one layer still leaves the others drawn.
    chrome::guard("Error in Plotting ZeroLenght Elements", [&] { element_layer("_PlotZeroLengthElements"); });
    chrome::guard("Error in plotting Two Head Elements", [&] { element_layer("_PlotTwoHeadElements"); });
    chrome::guard("Error in plotting Shell elements", [&] { element_layer("_PlotShellElements"); });
    chrome::guard("Error in plotting Volume elements", [&] { element_layer("_PlotVolumeElements"); });
    if (lumora::eq_true(b["show_constrained"]))
        chrome::guard("Error in plotting constrained and retained nodes", [&] {
            G.get("_PlotRigids")(fig, data, b["constrained_size"], v.rgquivers_size, b["not_show_retained_list"],
                                 b["draw_nodes"], b["show_nodes_tag"], v.shrink_size, "plotgray"_a = false);
        });
    chrome::guard("Error in plotting supports", [&] {
        G.get("_PlotSupports")(fig, data, b["supports_size"], b["show_supports_desc"]);
    });

    // The scene box holds every position any step reaches, so all images share one frame; the
    // steps are brought into the scene once and kept for the images.
    py::object coords = data["NodeCoordDict"];
    // The box is seeded with the coordinates of the first tag in NodesTags and widened by each
    // positions() call below.
    SceneBox box(coords[data["NodesTags"][py::int_(0)]]);
    SceneSteps scene(coords, b["scale_factor"], b["vertical_axis"]);
    py::object records = G.get("_RecorderReadStepListAll")(b["recorderfilename"]);
    struct Step {
        py::object disp;
        py::dict positions;
    };
    std::vector<Step> steps;
    for (py::handle record : records) {
        // Each record is converted once and cached in steps for the rendering pass; a non-finite
        // displaced position returns None before any frame is rendered.
        py::object disp = scene.displacements(py::reinterpret_borrow<py::object>(record));
        py::dict positions = scene.positions(disp, &box);
        if (!chrome::finite_nodes(positions, chrome::kDisplaced)) return py::none();
        steps.push_back({disp, positions});
    }
    // The bounds are set only after every step has widened the box, so every frame uses the same
    // axis ranges.
    G.get("_SetBoudaries")(fig, box.range(0), box.range(1), box.range(2), data["DimNumb"]);

    chrome::title_block(fig, title, 0.99, 25, b["fig_width"], b["fig_height"]);
    fig.attr("update_layout")("showlegend"_a = false);
    chrome::scene_axes(fig);
    chrome::embed_logo(G, fig, -0.085, 1.05);

    quiet_image_engine();
    // The first frame is the figure as drawn above, before any step is applied.
    py::object first_image = render(fig);
    py::list later_images;
    py::object thresholds = b["tresholdslist"], retained = b["not_show_retained_list"];
    py::object bar = py::module_::import("tqdm").attr("tqdm");
    size_t n = 0;
    // The records are walked a second time only to drive the progress bar; n follows the same
    // order, and steps.at throws if this pass yields more items than the first.
    for (py::handle record : bar(records)) {
        (void)record;  // walked through the bar so that it counts the records
        const Step &s = steps.at(n++);
        // Writing into the shared data dict is how each _Update call receives this step's
        // positions and displacements.
        data["NodeCoordDispDict"] = s.positions;
        data["NodeDispDict"] = s.disp;
        G.get("_UpdateZeroLengthElement")(fig, data, thresholds);
        G.get("_UpdatePlotRigids")(fig, data, "RetainedNotPlot"_a = retained);
        G.get("_UpdateTwoHeadElements")(fig, data);
        G.get("_UpdateShellElements")(fig, data);
        G.get("_UpdateVolumeElements")(fig, data);
        G.get("_UpdateSupports")(fig, data);
        later_images.append(render(fig));
    }
    // Each frame lasts 100 ms and loop 0 repeats endlessly; the file name has no directory, so PIL
    // resolves it against the current working directory.
    first_image.attr("save")("Lumora.gif", "format"_a = "GIF", "append_images"_a = later_images, "save_all"_a = true,
                             "duration"_a = 100, "loop"_a = 0);
    return py::none();
}

}  // namespace

void register_gif(py::module_ &m) {
    // The doc string is static because m.def keeps the c_str pointer, which must outlive the
    // registration.
    static const std::string doc = gif_signature().doc() + "\n\nWrite the recorded analysis steps as the animated GIF \"Lumora.gif\".";
    m.def("PlotAnimeGif", &PlotAnimeGif, doc.c_str());
}

}  // namespace kinora
