#include "commands/ambrel/ambrel.hpp"

namespace ambrel {
using namespace chrome;

lumora::ModuleGlobals G;

const Signature kSignature("Ambrel", {
    {"plotmode", d_int(3)},
    {"draw_nodes", d_bool(true)},
    {"show_nodes_tag", d_bool(false)},
    {"show_elemens_tag", d_bool(false)},
    {"onhover_message", d_bool(false)},
    {"title", d_str("Lumora")},
    {"fig_width", d_int(1000)},
    {"fig_height", d_int(800)},
    {"elements_data_tag", d_list()},
    {"elements_data", d_list()},
    {"nodes_data_tag", d_list()},
    {"nodes_data", d_list()},
    {"image_type", d_none()},
    {"image_filename", d_str("Lumora")},
    {"quivers_size", d_none()},
    {"plot_fibers", d_bool(false)},
    {"plot_integration_points", d_bool(false)},
    {"plot_legends", d_bool(false)},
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
    {"Shrink_Size", d_int(1)},
});

}  // namespace ambrel
