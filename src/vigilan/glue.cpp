// Interim: the chrome steps the live figure needs, until the shared chrome library serves them.
#include "vigilan/vigilan.hpp"

namespace vigilan {
using namespace pybind11::literals;

static const char *docs_url() { return "https://lumora.readthedocs.io"; }

// Wraps the title in an HTML anchor to the docs address, with a space before the visible text.
py::object link_title(py::handle title) { return py::str("<a href=\"{}\"> {}</a>").format(docs_url(), title); }

// Starts with a "default" entry only when values is a single exact int (sizes) or exact str
// (colors). When tags are given and the lengths match, the dict is replaced by a tag-to-value map,
// so "default" is dropped. For example, tags [1, 2] and values ["red", "blue"] give {1: "red", 2:
// "blue"}. When the lengths differ, msg is printed and only the default, if any, is kept.
static py::dict style_dict(py::handle tags, py::handle values, bool is_size, const char *msg) {
    py::dict d;
    if (is_size ? lumora::is_exact_int(values) : lumora::is_exact_str(values)) d["default"] = values;
    if (!lumora::eq(tags, py::list())) {
        if (py::len(tags) == py::len(values)) {
            py::dict n;
            // The values iterator advances in step with tags, and the equal lengths checked above
            // keep it from running out.
            py::iterator vi = py::iter(values);
            for (py::handle t : tags) {
                n[t] = *vi;
                ++vi;
            }
            d = n;
        } else {
            lumora::print(msg);
        }
    }
    return d;
}

// Only the size dict may take an int default; the two color dicts take a str.
StyleDicts style_dicts(py::dict o) {
    StyleDicts s;
    s.node_colors = style_dict(o["Nodes_color_tag"], o["Nodes_color"], false,
                               "Length of Nodes_color_tag and Nodes_color are not equal, so defined colors are not considered");
    s.element_colors = style_dict(
        o["Element_color_tag"], o["Elements_color"], false,
        "Length of Element_color_tag and Elements_color are not equal, so defined colors are not considered");
    s.node_sizes = style_dict(o["Nodes_Size_tag"], o["Nodes_Size"], true,
                              "Length of Nodes_Size_tag and Nodes_Size are not equal, so defined sized are not considered");
    return s;
}

// Scene axis style with a transparent background, a white grid and zero line, no tick labels or
// spikes, and the title t.
static py::dict axis(const char *t) {
    return py::dict("backgroundcolor"_a = "rgba(0, 0, 0,0)", "gridcolor"_a = "white", "showbackground"_a = true,
                    "zerolinecolor"_a = "white", "showticklabels"_a = false, "showspikes"_a = false, "title"_a = t,
                    "titlefont"_a = py::dict("family"_a = "Balto", "size"_a = 18, "color"_a = "rgba(40, 5, 250, 1)"));
}

void finish_figure(py::object fig, py::object title, py::dict o, int mode) {
    fig.attr("update_layout")(
        "title"_a = py::dict("text"_a = title, "y"_a = 0.99, "x"_a = 0.0, "xanchor"_a = "left", "yanchor"_a = "top"),
        "title_font"_a = py::dict("size"_a = 25, "color"_a = "black"), "height"_a = o["fig_height"],
        "width"_a = o["fig_width"]);
    fig.attr("update_layout")("showlegend"_a = true, "legend"_a = py::dict("x"_a = 0.8, "y"_a = 0.95));
    fig.attr("update_layout")("scene"_a = py::dict("xaxis"_a = axis("X"), "yaxis"_a = axis("Y"), "zaxis"_a = axis("Z")));
    fig.attr("update_layout")("margin"_a = py::dict("r"_a = 0, "t"_a = 0, "l"_a = 0, "b"_a = 0));
    // The logo file at _Logpath is read again on every call and embedded as a base64 PNG data URI.
    py::bytes raw = py::module_::import("builtins").attr("open")(G.get("_Logpath"), "rb").attr("read")();
    py::object logo = py::str("data:image/png;base64,{}").format(G.get("_base64").attr("b64encode")(raw).attr("decode")());
    fig.attr("add_layout_image")(G.get("_go").attr("layout").attr("Image")(
        "source"_a = logo, "x"_a = 0.01, "y"_a = 0.91, "sizex"_a = 0.08, "sizey"_a = 0.08, "sizing"_a = "contain",
        "xanchor"_a = "left", "yanchor"_a = "bottom"));
    // An invisible text link at the same paper position as the logo makes clicks on the logo open
    // the docs.
    fig.attr("add_annotation")("text"_a = std::string("<a href='") + docs_url() + "' style='opacity:0'>lllllllll</a>",
                               "font"_a = py::dict("size"_a = 30), "x"_a = 0.01, "y"_a = 0.91, "showarrow"_a = false,
                               "xref"_a = "paper", "yref"_a = "paper", "xanchor"_a = "left", "yanchor"_a = "bottom");
    py::dict config("toImageButtonOptions"_a = py::dict("format"_a = o["image_type"], "filename"_a = o["image_filename"]),
                    "displaylogo"_a = false);
    // Modes 1 and 4 show the figure, 2 and 5 use iplot, and 3 and 6 write an HTML file; any other
    // mode goes to display.
    if (mode == 1 || mode == 4) {
        fig.attr("show")("config"_a = config);
    } else if (mode == 2 || mode == 5) {
        G.get("_iplot")(fig, "image"_a = o["image_type"], "filename"_a = o["image_filename"], "config"_a = config);
    } else if (mode == 3 || mode == 6) {
        py::str name = o["image_filename"];
        py::object parts = name.attr("split")(".");
        // The stem is the text before the first dot, so "model.v2.png" becomes "model.html", and a
        // name with no dot keeps its whole text.
        py::object stem = py::len(parts) > 1 ? py::object(parts[py::int_(0)]) : py::object(name);
        G.get("_plot")(fig, "image"_a = o["image_type"], "filename"_a = stem + py::str(".html"), "config"_a = config);
    } else {
        G.get("_disp")(fig);
    }
}

}  // namespace vigilan
