/*
 * Defines Ambrel's module globals and its signature: 33 option names in their positional order.
 * Each option takes its shared default, except title, whose default here is "Lumora".
 */
#include "commands/ambrel/ambrel.hpp"

namespace ambrel {
using namespace chrome;

// Empty until the module init binds it to the Ambrel module.
lumora::ModuleGlobals G;

// The list order is the positional order, so Ambrel(4, False) sets plotmode and draw_nodes. The
// same order appears in the generated doc string.
const Signature kSignature = command_signature(
    "Ambrel",
    {
        "plotmode", "draw_nodes", "show_nodes_tag", "show_elemens_tag", "onhover_message", "title", "fig_width",
        "fig_height", "elements_data_tag", "elements_data", "nodes_data_tag", "nodes_data", "image_type",
        "image_filename", "quivers_size", "plot_fibers", "plot_integration_points", "plot_legends",
        "vertical_axis", "show_constrained", "not_show_retained_list", "constrained_size", "RGquivers_size",
        "Nodes_color_tag", "Nodes_color", "Element_color_tag", "Elements_color", "Nodes_Size_tag", "Nodes_Size",
        "Elements_width", "supports_size", "show_supports_desc", "Shrink_Size"
    },
    {{"title", d_str("Lumora")}});

}  // namespace ambrel
