// The figure chrome: opening and closing steps around a command's drawing.
#include <algorithm>

#include "commands/chrome/chrome.hpp"

namespace chrome {
using namespace pybind11::literals;
using lumora::eq;

// Modes 1 to 3 make a FigureWidget and 4 to 6 a plain Figure; any other value is rejected by
// new_figure.
const FigureModes kCommandModes{{1, 2, 3}, {4, 5, 6}};

void refresh_logo(const ModuleGlobals &G) { G.get("_kl")(); }

// The docs address is read afresh at each call, and the title follows a leading space inside the
// link.
py::str link_title(py::handle title) {
    return py::str("<a href=\"{}\"> {}</a>").format(docs_link(), title);
}

// Compares with Python's ==, so 3.0 matches 3 and True matches 1.
static bool in_modes(py::handle plotmode, const std::vector<int> &modes) {
    for (int k : modes)
        if (eq(plotmode, py::int_(k))) return true;
    return false;
}

void check_plotmode(py::handle plotmode, const FigureModes &modes) {
    if (in_modes(plotmode, modes.widget) || in_modes(plotmode, modes.plain)) return;
    // The message lists both groups sorted. For kCommandModes, k=0 adds "1", k=1 to 4 add ", 2" to
    // ", 5", and k=5 adds " or 6", giving "1, 2, 3, 4, 5 or 6". A single mode yields just "1".
    std::vector<int> all(modes.widget);
    all.insert(all.end(), modes.plain.begin(), modes.plain.end());
    std::sort(all.begin(), all.end());
    std::string list;
    for (size_t k = 0; k < all.size(); ++k)
        list += (k == 0 ? "" : (k + 1 == all.size() ? " or " : ", ")) + std::to_string(all[k]);
    // For example: "plotmode must be 1, 2, 3, 4, 5 or 6, not 9".
    std::string msg = "plotmode must be " + list + ", not " + lumora::repr(plotmode);
    PyErr_SetString(PyExc_ValueError, msg.c_str());
    throw py::error_already_set();
}

py::object new_figure(const ModuleGlobals &G, py::handle plotmode, const FigureModes &modes) {
    check_plotmode(plotmode, modes);
    py::object go = G.get("_go");
    // The widget list is tried first, so a value in both lists gets a FigureWidget.
    py::object fig = in_modes(plotmode, modes.widget) ? go.attr("FigureWidget")() : go.attr("Figure")();
    fig.attr("update_layout")("plot_bgcolor"_a = "white");
    return fig;
}

void title_block(py::handle fig, py::handle linked_title, double y, int size, py::handle fig_width,
                 py::handle fig_height) {
    fig.attr("update_layout")(
        "title"_a = py::dict("text"_a = linked_title, "y"_a = y, "x"_a = 0.0, "xanchor"_a = "left", "yanchor"_a = "top"),
        "title_font"_a = py::dict("size"_a = size, "color"_a = "black"), "height"_a = fig_height, "width"_a = fig_width);
}

void show_legend(py::handle fig) {
    fig.attr("update_layout")("showlegend"_a = true, "legend"_a = py::dict("x"_a = 0.8, "y"_a = 0.95));
}

static py::dict axis(const char *t) {
    return py::dict("backgroundcolor"_a = "rgba(0, 0, 0,0)", "gridcolor"_a = "white", "showbackground"_a = true,
                    "zerolinecolor"_a = "white", "showticklabels"_a = false, "showspikes"_a = false, "title"_a = t,
                    "titlefont"_a = py::dict("family"_a = "Balto", "size"_a = 18, "color"_a = "rgba(40, 5, 250, 1)"));
}

void scene_axes(py::handle fig) {
    fig.attr("update_layout")("scene"_a = py::dict("xaxis"_a = axis("X"), "yaxis"_a = axis("Y"), "zaxis"_a = axis("Z")));
}

void zero_margins(py::handle fig) {
    fig.attr("update_layout")("margin"_a = py::dict("r"_a = 0, "t"_a = 0, "l"_a = 0, "b"_a = 0));
}

void embed_logo(const ModuleGlobals &G, py::handle fig, double x, double y) {
    py::object path = G.get("_Logpath");
    py::object data;
    if (path.equal(logo_path(G.get("__file__"))))
        // The file _kl keeps: it holds the module's own image wherever it can be written, and
        // where it cannot (a read-only install) it may be missing or older, so the image is
        // taken from _Emblo itself.
        data = G.get("_LogoPng")();
    else
        data = lumora::read_whole(path, "rb");  // a logo file of the caller's own choosing
    // The bytes are base64-encoded, then decoded to str so they can be formatted into the data
    // URI.
    py::object logo = G.get("_base64").attr("b64encode")(data).attr("decode")();
    py::object image = G.get("_go").attr("layout").attr("Image")(
        "source"_a = py::str("data:image/png;base64,{}").format(logo), "x"_a = x, "y"_a = y, "sizex"_a = 0.08,
        "sizey"_a = 0.08, "sizing"_a = "contain", "xanchor"_a = "left", "yanchor"_a = "bottom");
    fig.attr("add_layout_image")(image);
}

void docs_overlay(py::handle fig, double x, double y) {
    // The link text is invisible (opacity 0). With the default Look it sits at the logo's own
    // position, so a click on the logo follows the docs link.
    fig.attr("add_annotation")("text"_a = "<a href='" + docs_link() + "' style='opacity:0'>lllllllll</a>",
                               "font"_a = py::dict("size"_a = 30), "x"_a = x, "y"_a = y, "showarrow"_a = false,
                               "xref"_a = "paper", "yref"_a = "paper", "xanchor"_a = "left", "yanchor"_a = "bottom");
}

void close_figure(const ModuleGlobals &G, py::handle fig, py::handle linked_title, py::handle fig_width,
                  py::handle fig_height, const Look &look) {
    // Six separate updates in this order; the logo is added before the overlay annotation.
    title_block(fig, linked_title, look.title_y, look.title_size, fig_width, fig_height);
    show_legend(fig);
    scene_axes(fig);
    zero_margins(fig);
    embed_logo(G, fig, look.logo_x, look.logo_y);
    docs_overlay(fig, look.overlay_x, look.overlay_y);
}

py::dict export_config(py::handle image_type, py::handle image_filename) {
    return py::dict("toImageButtonOptions"_a = py::dict("format"_a = image_type, "filename"_a = image_filename),
                    "displaylogo"_a = false);
}

py::object html_name(py::handle image_filename) {
    py::object name = py::reinterpret_borrow<py::object>(image_filename);
    // Text after the first '.' is dropped: "model.v2.png" gives "model.html", "model" gives
    // "model.html" and ".png" gives ".html".
    if (lumora::contains(name, py::str("."))) name = name.attr("split")(".")[py::int_(0)];
    return name + py::str(".html");
}

void output(const ModuleGlobals &G, py::handle fig, py::handle plotmode, py::handle image_type,
            py::handle image_filename) {
    // Compares with Python's ==, as new_figure does.
    auto is = [&](int a, int b) { return eq(plotmode, py::int_(a)) || eq(plotmode, py::int_(b)); };
    // Modes 7 and 8 hand the figure to _disp and build no export config.
    if (is(7, 8)) {
        G.get("_disp")(fig);
        return;
    }
    py::dict config = export_config(image_type, image_filename);
    // Only mode 3 or 6 renames the file through html_name; 2 or 5 pass image_filename unchanged.
    // Any other plotmode falls through and does nothing.
    if (is(1, 4))
        fig.attr("show")("config"_a = config);
    else if (is(2, 5))
        G.get("_iplot")(fig, "image"_a = image_type, "filename"_a = image_filename, "config"_a = config);
    else if (is(3, 6))
        G.get("_plot")(fig, "image"_a = image_type, "filename"_a = html_name(image_filename), "config"_a = config);
}

}  // namespace chrome
