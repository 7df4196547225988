// Shell elements: one triangle mesh coloured per element and one line trace of
// closed element outlines; the update moves both to displaced coordinates.
#include "tessel/geometry/geometry.hpp"
#include "tessel/layers/surfaces.hpp"
#include "tessel/layers/surfkit.hpp"

namespace tessel {

using namespace pybind11::literals;
using surf::Node;

namespace {

// Outline and mesh points of all shells, element after element.
struct ShellGeometry {
    kit::XYZ outline;  // nodes, closing node, gap
    kit::XYZ mesh;     // the nodes of each element
    surf::Corners corners;
    std::vector<std::size_t> owner;  // element position of each triangle
    long long emitted = 0;           // mesh vertices so far

    void add_points(const std::vector<Node> &nodes) {
        if (nodes.empty()) throw py::index_error("list index out of range");  // the closing node is node 0
        for (const Node &n : nodes) outline.add(n.p);
        outline.add(nodes[0].p);
        outline.gap();
        for (const Node &n : nodes) mesh.add(n.p);
    }
    // The element's triangles, numbered after the vertices of all earlier
    // elements. The offset counts the points each element adds, so a shell
    // whose triangulation leaves a point unused (a repeated node) cannot
    // shift the triangles of every later element.
    void add_triangles(const std::vector<std::array<long long, 3>> &tris, std::size_t element, std::size_t npts) {
        for (const auto &t : tris) {
            long long c[3];
            // a rebound triangulation may name corners anywhere
            for (int k = 0; k < 3; ++k)
                if (__builtin_add_overflow(t[k], emitted, &c[k])) {
                    PyErr_SetString(PyExc_OverflowError, "a shell triangle corner too large to number in one mesh");
                    throw py::error_already_set();
                }
            corners.add(c[0], c[1], c[2]);
            owner.push_back(element);
        }
        skip(npts);
    }
    void skip(std::size_t npts) { emitted += static_cast<long long>(npts); }
};

}  // namespace

py::object plot_shell_elements(py::object fig, py::object all, py::object /*show_elemens_tag*/,
                               py::object draw_nodes, py::object /*show_nodes_tag*/, py::object nodes_data_tag,
                               py::object nodes_data, py::object /*elements_data_tag*/,
                               py::object /*elements_data*/, py::object onhover_message,
                               py::object nodes_tag_color_dict, py::object ele_tag_color_dict,
                               py::object nodes_tag_size_dict, py::object plotgray) {
    py::object shells = kit::item(all, "ShellElements");
    if (kit::is_empty_list(shells)) return py::none();
    py::object coords = kit::drawn_coords(all);
    const bool hover = kit::on(onhover_message);
    kit::Style node_color(nodes_tag_color_dict), ele_color(ele_tag_color_dict), node_size(nodes_tag_size_dict);
    node_color.complete(py::str("black"));
    ele_color.complete(py::str("rgba(0,150,0,0.5)"));
    node_size.complete(py::int_(3));
    const bool shadow = kit::shadow(plotgray);
    py::object tag_nodes = kit::item(all, "EleTagNodes");
    surf::Hover hover_text(nodes_data_tag, nodes_data);

    ShellGeometry g;
    py::list hovertext;
    kit::Column nodecolor, nodesize;
    std::vector<py::object> ele_colours;
    kit::each(shells, [&](py::handle tag) {
        std::vector<py::object> tags = kit::items(surf::getitem(tag_nodes, tag));
        std::vector<Node> nodes;
        for (const auto &t : tags) nodes.push_back(surf::read_node(coords, t));
        if (hover) {
            for (std::size_t n = 0; n < nodes.size(); ++n)
                hovertext.append(hover_text(tags[n], nodes[n].p));
            hovertext.append(py::none());
            hovertext.append(py::none());
        }
        g.add_points(nodes);
        for (const auto &t : tags) nodecolor.add(node_color(t)), nodesize.add(node_size(t));
        nodecolor.add(node_color(tags[0])), nodesize.add(node_size(tags[0]));
        nodecolor.add(node_color.fallback()), nodesize.add(node_size.fallback());
        if (!shadow) {
            g.add_triangles(geom::shell_simplices(surf::entries(nodes)), ele_colours.size(), nodes.size());
            ele_colours.push_back(ele_color(tag));
        }
    });

    if (!shadow) {
        std::vector<PyObject *> colours;
        colours.reserve(g.owner.size());
        for (std::size_t e : g.owner) colours.push_back(ele_colours[e].ptr());
        surf::ColourScale scale = surf::colour_scale(colours);
        surf::MeshStage st = surf::stage_mesh(std::move(g.mesh), g.corners, scale.intensity);
        const kit::Stage &df = st.df, &dfi = st.dfi;
        if (df.filled())
            fig.attr("add_mesh3d")(
                "color"_a = "rgba(0,150,0,0.5)", "name"_a = kit::live::ShellMesh.name, "hoverinfo"_a = "none",
                "x"_a = df["xx"], "y"_a = df["yy"], "z"_a = df["zz"], "i"_a = dfi["i"], "j"_a = dfi["j"],
                "k"_a = dfi["k"], "intensitymode"_a = "cell", "showscale"_a = false, "intensity"_a = dfi["intensity"],
                "colorscale"_a = scale.colorscale, "lighting"_a = py::dict("ambient"_a = 0.9, "diffuse"_a = 0.1),
                "showlegend"_a = false, "legendgroup"_a = kit::live::ShellMesh.group);
    }

    kit::Stage df;
    df.add(std::move(g.outline), "x", "y", "z");
    df.add("Nodehovertext", hover ? py::object(hovertext) : py::object(py::str("")));
    df.add("Nodecolor", std::move(nodecolor));
    df.add("NodesSize", std::move(nodesize));
    df.build();
    surf::add_outline(fig, df, 2, draw_nodes, shadow, hover, df["Nodehovertext"], "ShadowShell", kit::live::ShellLines);
    return py::none();
}

py::object update_shell_elements(py::object fig, py::object all) {
    py::object shells = kit::item(all, "ShellElements");
    if (kit::is_empty_list(shells)) return kit::empty_pair();
    py::object coords = kit::item(all, "NodeCoordDispDict");
    py::object tag_nodes = kit::item(all, "EleTagNodes");
    // In place the figure keeps the triangles it was drawn with, so a
    // triangulation is made only where it could fail or print.
    const bool frame = kit::absent(fig);

    ShellGeometry g;
    kit::each(shells, [&](py::handle tag) {
        std::vector<Node> nodes = surf::read_nodes(coords, surf::getitem(tag_nodes, tag));
        g.add_points(nodes);
        if (!frame && surf::shell_triangulation_skippable(nodes))
            g.skip(nodes.size());
        else
            g.add_triangles(geom::shell_simplices(surf::entries(nodes)), 0, nodes.size());
    });
    return surf::finish_update(fig, frame, std::move(g.mesh), g.corners, std::move(g.outline),
                               {"X", "Y", "Z", "I", "J", "K"}, kit::live::ShellMesh, kit::live::ShellLines);
}

}  // namespace tessel
