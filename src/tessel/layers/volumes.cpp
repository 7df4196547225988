// Volume elements: one translucent triangle mesh from the tetrahedra of each
// element and one line trace of the closed perimeters of its outer faces.
#include "tessel/geometry/geometry.hpp"
#include "tessel/layers/surfaces.hpp"
#include "tessel/layers/surfkit.hpp"

namespace tessel {

using namespace pybind11::literals;
using surf::Node;

namespace {

constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);

struct VolumeGeometry {
    kit::XYZ vertices;               // one gap after each element
    surf::Corners corners;           // one gap after each element
    std::vector<std::size_t> owner;  // element position per corner row, or kSeparator
    kit::XYZ outline;                // face perimeters, one gap after each face

    // The offset of the next element's corners: the count of mesh entries so
    // far, separators included, which is the index its first vertex really
    // has. A point the triangulation leaves unused (a repeated node) then
    // cannot shift the triangles of later elements.
    long long lasttag() const { return static_cast<long long>(vertices.size()); }

    void add_mesh(const geom::VolumeMesh &m, std::size_t element) {
        // A rebound _meshv may hand back lists of any lengths; the tables staged from them
        // must be square, as the data frames they stand for would insist.
        if (m.y.size() != m.x.size() || m.z.size() != m.x.size() || m.j.size() != m.i.size() ||
            m.k.size() != m.i.size())
            throw py::value_error("All arrays must be of the same length");
        for (std::size_t n = 0; n < m.x.size(); ++n) {
            vertices.x.add(m.x[n]), vertices.y.add(m.y[n]), vertices.z.add(m.z[n]);
        }
        vertices.gap();
        for (std::size_t t = 0; t < m.i.size(); ++t) {
            corners.add(m.i[t], m.j[t], m.k[t]);
            owner.push_back(element);
        }
        corners.add_gap();
        owner.push_back(kSeparator);
    }
    // The vertices alone, as `_meshv` gives them (floats), where no triangle is sent.
    void add_points(const std::vector<Node> &nodes) {
        for (const Node &n : nodes) vertices.add(n.p.num(0), n.p.num(1), n.p.num(2));
        vertices.gap();
    }
};

}  // namespace

py::object plot_volume_elements(py::object fig, py::object all, py::object /*show_elemens_tag*/,
                                py::object draw_nodes, py::object /*show_nodes_tag*/, py::object nodes_data_tag,
                                py::object nodes_data, py::object /*elements_data_tag*/,
                                py::object /*elements_data*/, py::object onhover_message,
                                py::object nodes_tag_color_dict, py::object ele_tag_color_dict,
                                py::object nodes_tag_size_dict, py::object plotgray) {
    py::object volumes = kit::item(all, "VolumeElements");
    if (kit::is_empty_list(volumes)) return py::none();
    py::object coords = kit::drawn_coords(all);
    py::object tag_nodes = kit::item(all, "EleTagNodes");
    const bool hover = kit::on(onhover_message);
    kit::Style node_color(nodes_tag_color_dict), ele_color(ele_tag_color_dict), node_size(nodes_tag_size_dict);
    node_color.complete(py::str("black"));
    ele_color.complete(py::str("rgba(0, 218, 245, 0.95)"));
    node_size.complete(py::int_(3));
    const bool shadow = kit::shadow(plotgray);
    surf::Hover hover_text(nodes_data_tag, nodes_data);

    VolumeGeometry g;
    py::list hovertext;
    kit::Column nodecolor, nodesize;
    std::vector<py::object> ele_colours;
    // The progress bar is imported at the call, not when the module loads.
    py::object bar = py::module_::import("tqdm").attr("tqdm")(volumes);
    for (py::handle tag : bar) {
        py::object elenodes = surf::getitem(tag_nodes, tag);
        std::vector<Node> nodes = surf::read_nodes(coords, elenodes);
        // The shadow draws no mesh: it triangulates only where the call could fail.
        if (!shadow || !surf::solid_triangulation_skippable(nodes)) {
            geom::VolumeMesh m = geom::meshv(surf::entries(nodes), g.lasttag());
            if (!shadow) {
                g.add_mesh(m, ele_colours.size());
                ele_colours.push_back(ele_color(tag));
            }
        }
        for (const py::object &loop : surf::perimeters(coords, elenodes)) {
            kit::each(loop, [&](py::handle n) {
                kit::Point p = kit::point(coords, n);
                g.outline.add(p);
                nodecolor.add(node_color(n));
                nodesize.add(node_size(n));
                if (hover) hovertext.append(hover_text(n, p));
            });
            g.outline.gap();
            nodecolor.add(node_color.fallback());
            nodesize.add(node_size.fallback());
            if (hover) hovertext.append(py::none());
        }
    }
    bar = py::object();

    if (!shadow) {
        std::vector<PyObject *> colours;
        colours.reserve(g.owner.size());
        py::object separator = ele_color.fallback();
        for (std::size_t e : g.owner) colours.push_back(e == kSeparator ? separator.ptr() : ele_colours[e].ptr());
        surf::ColourScale scale = surf::colour_scale(colours);
        surf::MeshStage st = surf::stage_mesh(std::move(g.vertices), g.corners, scale.intensity);
        const kit::Stage &df = st.df, &dfi = st.dfi;
        if (df.filled())
            fig.attr("add_mesh3d")(
                "x"_a = df["xx"], "y"_a = df["yy"], "z"_a = df["zz"], "i"_a = dfi["i"], "j"_a = dfi["j"],
                "k"_a = dfi["k"], "color"_a = "rgba(0, 218, 245, 0.35)", "intensitymode"_a = "cell",
                "showscale"_a = false, "intensity"_a = dfi["intensity"], "colorscale"_a = scale.colorscale,
                "lighting"_a = py::dict("ambient"_a = 0.9, "diffuse"_a = 0.1), "hoverinfo"_a = "none",
                "hovertext"_a = "", "name"_a = kit::live::VolumeMesh.name, "showlegend"_a = false,
                "legendgroup"_a = kit::live::VolumeMesh.group);
    }

    kit::Stage df;
    df.add(std::move(g.outline), "x", "y", "z");
    df.add("NodesSize", std::move(nodesize));
    df.add("Nodecolor", std::move(nodecolor));
    df.build();
    surf::add_outline(fig, df, 1, draw_nodes, shadow, hover, hovertext, "ShadowVolume", kit::live::VolumeLines);
    return py::none();
}

py::object update_volume_elements(py::object fig, py::object all) {
    py::object volumes = kit::item(all, "VolumeElements");
    if (kit::is_empty_list(volumes)) return kit::empty_pair();
    py::object coords = kit::item(all, "NodeCoordDispDict");
    py::object tag_nodes = kit::item(all, "EleTagNodes");
    // In place the mesh keeps the triangles it was drawn with.
    const bool frame = kit::absent(fig);

    VolumeGeometry g;
    kit::each(volumes, [&](py::handle tag) {
        py::object elenodes = surf::getitem(tag_nodes, tag);
        std::vector<Node> nodes = surf::read_nodes(coords, elenodes);
        if (!frame && surf::solid_triangulation_skippable(nodes))
            g.add_points(nodes);
        else
            g.add_mesh(geom::meshv(surf::entries(nodes), g.lasttag()), 0);
        for (const py::object &loop : surf::perimeters(coords, elenodes)) {
            kit::each(loop, [&](py::handle n) { g.outline.add(kit::point(coords, n)); });
            g.outline.gap();
        }
    });
    return surf::finish_update(fig, frame, std::move(g.vertices), g.corners, std::move(g.outline),
                               {"xx", "yy", "zz", "i", "j", "k"}, kit::live::VolumeMesh, kit::live::VolumeLines);
}

}  // namespace tessel
