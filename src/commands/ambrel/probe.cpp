/*
 * Test hook that runs Ambrel's opening, option steps, figure creation, closing and output around a
 * caller's draw callable instead of the model layers. It returns the vetted values, the two hover
 * lists and the figure. No OpenSees data is read and nothing is framed.
 */
#include "commands/ambrel/ambrel.hpp"

namespace ambrel {
using namespace pybind11::literals;

py::dict chrome_probe(py::args args, py::kwargs kwargs) {
    // Without a first argument there is no draw callable, so this raises TypeError.
    if (args.empty()) {
        PyErr_SetString(PyExc_TypeError, "_ChromeProbe() needs the drawing callable (or None) first");
        throw py::error_already_set();
    }
    py::object draw = args[0];
    // The rest bind as Ambrel's own arguments shifted by one: _ChromeProbe(None, 4) sets plotmode
    // to 4.
    chrome::Bound b = kSignature.bind(py::args(args[py::slice(1, py::len(args), 1)]), kwargs);

    chrome::refresh_logo(G);
    py::str title = chrome::link_title(b["title"]);
    chrome::Vetted v = chrome::option_steps(b);
    py::object elements_data = chrome::fill_hover(b["elements_data_tag"], b["elements_data"]);
    py::object nodes_data = chrome::fill_hover(b["nodes_data_tag"], b["nodes_data"]);
    py::object fig = chrome::new_figure(G, b["plotmode"], chrome::kCommandModes);
    // draw runs where Ambrel's layers would, after the figure is made and before the closing.
    if (!draw.is_none()) draw(fig);
    chrome::close_figure(G, fig, title, b["fig_width"], b["fig_height"], chrome::Look{});
    // The output still runs for the chosen plotmode, as in Ambrel.
    chrome::output(G, fig, b["plotmode"], b["image_type"], b["image_filename"]);
    return py::dict("TCL_datafile"_a = v.tcl_datafile, "Shrink_Size"_a = v.shrink_size,
                    "RGquivers_size"_a = v.rgquivers_size, "nodes_tag_color_dict"_a = v.styles.nodes_color,
                    "ele_tag_color_dict"_a = v.styles.ele_color, "nodes_tag_size_dict"_a = v.styles.nodes_size,
                    "elements_data"_a = elements_data, "nodes_data"_a = nodes_data, "figure"_a = fig);
}

}  // namespace ambrel
