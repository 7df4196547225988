// Volume elements: one translucent triangle mesh from the tetrahedra of each
// element and one line trace of the closed perimeters of its outer faces.
#include "tessel/layers/surfaces.hpp"
#include "tessel/layers/surfkit.hpp"

namespace tessel {

using namespace surf;

namespace {

struct VolumeGeometry {
    NumColumn X, Y, Z;                // mesh vertices, one gap after each element
    std::vector<long long> I, J, K;   // triangle corners, one gap after each element
    std::vector<bool> gap;            // per entry of I, J, K
    std::vector<std::size_t> tri_element;
    NumColumn x, y, z;                // face perimeters, one gap after each face

    // The element's vertices and triangles. Its corners are numbered from
    // the count of mesh entries so far (separators included), the index its
    // first vertex really has: a point the triangulation leaves unused (a
    // repeated node) then cannot shift the triangles of later elements.
    void add_mesh(const SolidMesh &m, std::size_t element) {
        for (std::size_t n = 0; n < m.x.size(); ++n) X.push(m.x[n]), Y.push(m.y[n]), Z.push(m.z[n]);
        X.push_none(), Y.push_none(), Z.push_none();
        for (std::size_t t = 0; t < m.i.size(); ++t) {
            I.push_back(m.i[t]), J.push_back(m.j[t]), K.push_back(m.k[t]);
            gap.push_back(false);
            tri_element.push_back(element);
        }
        I.push_back(0), J.push_back(0), K.push_back(0);
        gap.push_back(true);
        tri_element.push_back(static_cast<std::size_t>(-1));
    }
    // The vertices alone, where no triangle is drawn.
    void add_points(const std::vector<Point> &pts) {
        for (const auto &p : pts) {
            double v[3];
            for (int k = 0; k < 3; ++k) exact_double(p.c[k].ptr(), v[k]);
            X.push(py::float_(v[0])), Y.push(py::float_(v[1])), Z.push(py::float_(v[2]));
        }
        X.push_none(), Y.push_none(), Z.push_none();
    }
    long long lasttag() const { return static_cast<long long>(X.size()); }
};

py::list entries(const std::vector<Point> &pts) {
    py::list l(pts.size());
    for (std::size_t n = 0; n < pts.size(); ++n) PyList_SET_ITEM(l.ptr(), n, pts[n].entry.inc_ref().ptr());
    return l;
}

bool skip_allowed() {
    for (const char *name : {"_meshv", "_Delaunay", "_ar", "_asr"})
        if (!G.unchanged(name)) return false;
    return true;
}

// The closed perimeter of every outer face of one element, as node tags.
std::vector<py::list> perimeters(py::handle coords, py::handle elenodes) {
    std::vector<py::list> out;
    for (py::handle plate : find_side_plates(coords, elenodes)) out.push_back(sort_perimeter(coords, plate));
    return out;
}

}  // namespace

py::object plot_volume_elements(py::object fig, py::object all, py::object /*show_elemens_tag*/,
                                py::object draw_nodes, py::object /*show_nodes_tag*/, py::object nodes_data_tag,
                                py::object nodes_data, py::object /*elements_data_tag*/,
                                py::object /*elements_data*/, py::object onhover_message,
                                py::object nodes_tag_color_dict, py::object ele_tag_color_dict,
                                py::object nodes_tag_size_dict, py::object plotgray) {
    py::object volumes = getitem(all, "VolumeElements");
    if (lumora::eq(volumes, py::list())) return py::none();
    py::object coords = drawing_coords(all);
    py::object tag_nodes = getitem(all, "EleTagNodes");
    const bool hover = lumora::eq_true(onhover_message);
    StyleCopy node_color(nodes_tag_color_dict, py::str("black"));
    StyleCopy ele_color(ele_tag_color_dict, py::str("rgba(0, 218, 245, 0.95)"));
    StyleCopy node_size(nodes_tag_size_dict, py::int_(3));
    const bool ordinary = lumora::eq_false(plotgray);
    // The shadow draws no mesh: it triangulates only where the call could fail.
    const bool may_skip = !ordinary && skip_allowed();

    VolumeGeometry g;
    py::list hovertext, nodecolor, nodesize;
    NodeHover hovers(nodes_data_tag, nodes_data);
    std::vector<PyObject *> ele_colours;
    py::object bar = py::module_::import("tqdm").attr("tqdm")(volumes);
    for (py::handle tag : bar) {
        py::object elenodes = getitem(tag_nodes, tag);
        std::vector<Point> pts;
        for (py::handle n : elenodes) pts.push_back(read_point(coords, n));
        if (may_skip && solid_triangulation_certain(pts)) {
            // nothing of the mesh is drawn
        } else {
            SolidMesh m = meshv(entries(pts), g.lasttag());
            if (ordinary) {
                g.add_mesh(m, ele_colours.size());
                ele_colours.push_back(ele_color.lookup(tag));
            }
        }
        for (const py::list &loop : perimeters(coords, elenodes)) {
            for (py::handle n : loop) {
                Point p = read_point(coords, n);
                g.x.push(p.c[0]), g.y.push(p.c[1]), g.z.push(p.c[2]);
                nodecolor.append(node_color.lookup(n));
                nodesize.append(node_size.lookup(n));
                if (hover) hovertext.append(hovers.text(n, p));
            }
            g.x.push_none(), g.y.push_none(), g.z.push_none();
            nodecolor.append(node_color.fallback());
            nodesize.append(node_size.fallback());
            if (hover) hovertext.append(py::none());
        }
    }
    bar = py::object();

    if (ordinary) {
        std::vector<PyObject *> colours;
        colours.reserve(g.tri_element.size());
        for (std::size_t e : g.tri_element)
            colours.push_back(e == static_cast<std::size_t>(-1) ? ele_color.fallback() : ele_colours[e]);
        ColourScale scale = colour_scale(colours);
        py::object df = data_frame({{"xx", g.X.build()}, {"yy", g.Y.build()}, {"zz", g.Z.build()}});
        py::object dfi = data_frame({{"i", int_column(g.I, g.gap)},
                                     {"j", int_column(g.J, g.gap)},
                                     {"k", int_column(g.K, g.gap)},
                                     {"intensity", float_column(scale.intensity)}});
        if (!frame_empty(df)) {
            py::dict lighting;
            lighting["ambient"] = 0.9;
            lighting["diffuse"] = 0.1;
            py::dict kw;
            kw["x"] = col(df, "xx");
            kw["y"] = col(df, "yy");
            kw["z"] = col(df, "zz");
            kw["i"] = col(dfi, "i");
            kw["j"] = col(dfi, "j");
            kw["k"] = col(dfi, "k");
            kw["color"] = "rgba(0, 218, 245, 0.35)";
            kw["intensitymode"] = "cell";
            kw["showscale"] = false;
            kw["intensity"] = col(dfi, "intensity");
            kw["colorscale"] = scale.colorscale;
            kw["lighting"] = lighting;
            kw["hoverinfo"] = "none";
            kw["hovertext"] = "";
            kw["name"] = "FilledVolumeElements";
            kw["showlegend"] = false;
            kw["legendgroup"] = "Volume Elements";
            fig.attr("add_mesh3d")(**kw);
        }
    }

    py::object df = data_frame(
        {{"x", g.x.build()}, {"y", g.y.build()}, {"z", g.z.build()}, {"NodesSize", nodesize}, {"Nodecolor", nodecolor}});
    if (!frame_empty(df)) {
        const bool hidden = lumora::eq_false(draw_nodes);
        const char *grey = "rgba(0, 0, 0, 0.15)";
        py::dict line, marker, kw;
        line["width"] = 1;
        line["color"] = ordinary ? "black" : grey;
        marker["size"] = col(df, "NodesSize");
        marker["opacity"] = hidden ? py::object(py::float_(0.0001)) : py::object(py::int_(1));
        marker["color"] = ordinary ? col(df, "Nodecolor") : py::object(py::str(grey));
        kw["x"] = col(df, "x");
        kw["y"] = col(df, "y");
        kw["z"] = col(df, "z");
        kw["mode"] = hidden ? "lines" : "lines+markers";
        kw["line"] = line;
        kw["marker"] = marker;
        kw["name"] = ordinary ? "VolumeElements" : "ShadowVolume";
        kw["hoverinfo"] = hover ? "text" : "none";
        kw["hovertext"] = hover ? py::object(hovertext) : py::object(py::str(""));
        kw["hoverlabel"] = hoverlabel();
        kw["showlegend"] = false;
        kw["legendgroup"] = ordinary ? "Volume Elements" : "";
        fig.attr("add_scatter3d")(**kw);
    }
    return py::none();
}

py::object update_volume_elements(py::object fig, py::object all) {
    py::object volumes = getitem(all, "VolumeElements");
    if (lumora::eq(volumes, py::list())) return py::make_tuple(py::list(), py::list());
    py::object coords = getitem(all, "NodeCoordDispDict");
    py::object tag_nodes = getitem(all, "EleTagNodes");
    const bool frame = frame_form(fig);
    // In place the mesh keeps the triangles it was drawn with.
    const bool may_skip = !frame && skip_allowed();

    VolumeGeometry g;
    for (py::handle tag : volumes) {
        py::object elenodes = getitem(tag_nodes, tag);
        std::vector<Point> pts;
        for (py::handle n : elenodes) pts.push_back(read_point(coords, n));
        if (may_skip && solid_triangulation_certain(pts))
            g.add_points(pts);
        else
            g.add_mesh(meshv(entries(pts), g.lasttag()), 0);
        for (const py::list &loop : perimeters(coords, elenodes)) {
            for (py::handle n : loop) {
                Point p = read_point(coords, n);
                g.x.push(p.c[0]), g.y.push(p.c[1]), g.z.push(p.c[2]);
            }
            g.x.push_none(), g.y.push_none(), g.z.push_none();
        }
    }
    py::object df = data_frame({{"xx", g.X.build()}, {"yy", g.Y.build()}, {"zz", g.Z.build()}});
    py::object dfx = data_frame({{"x", g.x.build()}, {"y", g.y.build()}, {"z", g.z.build()}});
    if (frame) {
        py::object dfi =
            data_frame({{"i", int_column(g.I, g.gap)}, {"j", int_column(g.J, g.gap)}, {"k", int_column(g.K, g.gap)}});
        py::object go = G.get("_go");
        py::dict mk, sk;
        mk["x"] = col(df, "xx");
        mk["y"] = col(df, "yy");
        mk["z"] = col(df, "zz");
        mk["i"] = col(dfi, "i");
        mk["j"] = col(dfi, "j");
        mk["k"] = col(dfi, "k");
        sk["x"] = col(dfx, "x");
        sk["y"] = col(dfx, "y");
        sk["z"] = col(dfx, "z");
        py::list names, traces;
        names.append("FilledVolumeElements");
        names.append("VolumeElements");
        traces.append(go.attr("Mesh3d")(**mk));
        traces.append(go.attr("Scatter3d")(**sk));
        return py::make_tuple(names, traces);
    }
    fig.attr("update_traces")(py::arg("x") = col(df, "xx"), py::arg("y") = col(df, "yy"),
                              py::arg("z") = col(df, "zz"),
                              py::arg("selector") = name_selector("FilledVolumeElements"));
    if (!frame_empty(dfx))
        fig.attr("update_traces")(py::arg("x") = col(dfx, "x"), py::arg("y") = col(dfx, "y"),
                                  py::arg("z") = col(dfx, "z"), py::arg("selector") = name_selector("VolumeElements"));
    return py::none();
}

}  // namespace tessel
