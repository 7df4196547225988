// Shell elements: one triangle mesh coloured per element and one line trace of
// closed element outlines; the update moves both to displaced coordinates.
#include "tessel/layers/surfaces.hpp"
#include "tessel/layers/surfkit.hpp"

namespace tessel {

using namespace surf;

namespace {

// Outline and mesh points of all shells, element after element.
struct ShellGeometry {
    NumColumn x, y, z;     // outline: nodes, closing node, gap
    NumColumn xx, yy, zz;  // mesh vertices: the nodes of each element
    std::vector<long long> i, j, k;
    std::vector<std::size_t> tri_element;  // element position of each triangle
    long long emitted = 0;                 // mesh vertices so far

    void add_outline(const std::vector<Point> &pts) {
        for (const auto &p : pts) x.push(p.c[0]), y.push(p.c[1]), z.push(p.c[2]);
        x.push(pts[0].c[0]), y.push(pts[0].c[1]), z.push(pts[0].c[2]);
        x.push_none(), y.push_none(), z.push_none();
        for (const auto &p : pts) xx.push(p.c[0]), yy.push(p.c[1]), zz.push(p.c[2]);
    }
    // The element's triangles, numbered after the vertices of all earlier
    // elements. The offset counts the points each element adds, so a shell
    // whose triangulation leaves a point unused (a repeated node) cannot
    // shift the triangles of every later element.
    void add_triangles(const std::vector<std::array<long long, 3>> &tris, std::size_t element, std::size_t npts) {
        for (const auto &t : tris) {
            i.push_back(t[0] + emitted), j.push_back(t[1] + emitted), k.push_back(t[2] + emitted);
            tri_element.push_back(element);
        }
        emitted += static_cast<long long>(npts);
    }
};

std::vector<Point> element_points(py::handle coords, py::handle nodes) {
    std::vector<Point> pts;
    for (py::handle n : nodes) pts.push_back(read_point(coords, n));
    if (pts.empty()) throw py::index_error("list index out of range");  // the closing node is node 0
    return pts;
}

py::list entries(const std::vector<Point> &pts) {
    py::list l(pts.size());
    for (std::size_t n = 0; n < pts.size(); ++n) PyList_SET_ITEM(l.ptr(), n, pts[n].entry.inc_ref().ptr());
    return l;
}

bool skip_allowed() {
    for (const char *name : {"ShellSimplices", "_Delaunay", "_Vec", "_VecProduct", "_isParallel"})
        if (!G.unchanged(name)) return false;
    return true;
}

}  // namespace

py::object plot_shell_elements(py::object fig, py::object all, py::object /*show_elemens_tag*/,
                               py::object draw_nodes, py::object /*show_nodes_tag*/, py::object nodes_data_tag,
                               py::object nodes_data, py::object /*elements_data_tag*/,
                               py::object /*elements_data*/, py::object onhover_message,
                               py::object nodes_tag_color_dict, py::object ele_tag_color_dict,
                               py::object nodes_tag_size_dict, py::object plotgray) {
    py::object shells = getitem(all, "ShellElements");
    if (lumora::eq(shells, py::list())) return py::none();
    py::object coords = drawing_coords(all);
    const bool hover = lumora::eq_true(onhover_message);
    StyleCopy node_color(nodes_tag_color_dict, py::str("black"));
    StyleCopy ele_color(ele_tag_color_dict, py::str("rgba(0,150,0,0.5)"));
    StyleCopy node_size(nodes_tag_size_dict, py::int_(3));
    const bool ordinary = lumora::eq_false(plotgray);
    py::object tag_nodes = getitem(all, "EleTagNodes");

    ShellGeometry g;
    py::list hovertext, nodecolor, nodesize;
    NodeHover hovers(nodes_data_tag, nodes_data);
    std::vector<PyObject *> ele_colours;  // borrowed from the element colour copy
    for (py::handle tag : shells) {
        py::object nodes = getitem(tag_nodes, tag);
        std::vector<Point> pts = element_points(coords, nodes);
        std::vector<py::object> tags;
        for (py::handle n : nodes) tags.push_back(py::reinterpret_borrow<py::object>(n));
        if (hover) {
            for (std::size_t n = 0; n < pts.size(); ++n) hovertext.append(hovers.text(tags[n], pts[n]));
            hovertext.append(py::none());
            hovertext.append(py::none());
        }
        g.add_outline(pts);
        for (const auto &t : tags) nodecolor.append(node_color.lookup(t)), nodesize.append(node_size.lookup(t));
        nodecolor.append(node_color.lookup(tags[0])), nodesize.append(node_size.lookup(tags[0]));
        nodecolor.append(node_color.fallback()), nodesize.append(node_size.fallback());
        if (ordinary) {
            auto tris = shell_simplices(entries(pts));
            PyObject *c = ele_color.lookup(tag);
            g.add_triangles(tris, ele_colours.size(), pts.size());
            ele_colours.push_back(c);
        }
    }

    if (ordinary) {
        std::vector<PyObject *> tri_colours;
        tri_colours.reserve(g.tri_element.size());
        for (std::size_t e : g.tri_element) tri_colours.push_back(ele_colours[e]);
        ColourScale scale = colour_scale(tri_colours);
        std::vector<bool> no_gaps(g.i.size(), false);
        py::object df = data_frame({{"xx", g.xx.build()}, {"yy", g.yy.build()}, {"zz", g.zz.build()}});
        py::object dfi = data_frame({{"i", int_column(g.i, no_gaps)},
                                     {"j", int_column(g.j, no_gaps)},
                                     {"k", int_column(g.k, no_gaps)},
                                     {"intensity", float_column(scale.intensity)}});
        if (!frame_empty(df)) {
            py::dict lighting;
            lighting["ambient"] = 0.9;
            lighting["diffuse"] = 0.1;
            py::dict kw;
            kw["color"] = "rgba(0,150,0,0.5)";
            kw["name"] = "ShellElements";
            kw["hoverinfo"] = "none";
            kw["x"] = col(df, "xx");
            kw["y"] = col(df, "yy");
            kw["z"] = col(df, "zz");
            kw["i"] = col(dfi, "i");
            kw["j"] = col(dfi, "j");
            kw["k"] = col(dfi, "k");
            kw["intensitymode"] = "cell";
            kw["showscale"] = false;
            kw["intensity"] = col(dfi, "intensity");
            kw["colorscale"] = scale.colorscale;
            kw["lighting"] = lighting;
            kw["showlegend"] = false;
            kw["legendgroup"] = "Shell Elements";
            fig.attr("add_mesh3d")(**kw);
        }
    }

    py::object hovercol = hover ? py::object(hovertext) : py::object(py::str(""));
    py::object df = data_frame({{"x", g.x.build()},
                                {"y", g.y.build()},
                                {"z", g.z.build()},
                                {"Nodehovertext", hovercol},
                                {"Nodecolor", nodecolor},
                                {"NodesSize", nodesize}});
    if (!frame_empty(df)) {
        const bool hidden = lumora::eq_false(draw_nodes);
        const char *grey = "rgba(0, 0, 0, 0.15)";
        py::dict line, marker, kw;
        line["width"] = 2;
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
        kw["name"] = ordinary ? "ShellElementsLinePoints" : "ShadowShell";
        kw["hoverinfo"] = hover ? "text" : "none";
        kw["hovertext"] = hover ? col(df, "Nodehovertext") : py::object(py::str(""));
        kw["hoverlabel"] = hoverlabel();
        kw["showlegend"] = false;
        kw["legendgroup"] = ordinary ? "Shell Elements" : "";
        fig.attr("add_scatter3d")(**kw);
    }
    return py::none();
}

py::object update_shell_elements(py::object fig, py::object all) {
    py::object shells = getitem(all, "ShellElements");
    if (lumora::eq(shells, py::list())) return py::make_tuple(py::list(), py::list());
    py::object coords = getitem(all, "NodeCoordDispDict");
    py::object tag_nodes = getitem(all, "EleTagNodes");
    const bool frame = frame_form(fig);
    // In place the figure keeps the triangles it was drawn with: a
    // triangulation is then made only where it could fail or speak.
    const bool may_skip = !frame && skip_allowed();

    ShellGeometry g;
    for (py::handle tag : shells) {
        std::vector<Point> pts = element_points(coords, getitem(tag_nodes, tag));
        g.add_outline(pts);
        if (may_skip && shell_triangulation_certain(pts)) {
            g.emitted += static_cast<long long>(pts.size());
            continue;
        }
        g.add_triangles(shell_simplices(entries(pts)), 0, pts.size());
    }
    py::object df = data_frame({{"X", g.xx.build()}, {"Y", g.yy.build()}, {"Z", g.zz.build()}});
    py::object dfx = data_frame({{"x", g.x.build()}, {"y", g.y.build()}, {"z", g.z.build()}});
    if (frame) {
        std::vector<bool> no_gaps(g.i.size(), false);
        py::object dfi =
            data_frame({{"I", int_column(g.i, no_gaps)}, {"J", int_column(g.j, no_gaps)}, {"K", int_column(g.k, no_gaps)}});
        py::object go = G.get("_go");
        py::dict mk, sk;
        mk["x"] = col(df, "X");
        mk["y"] = col(df, "Y");
        mk["z"] = col(df, "Z");
        mk["i"] = col(dfi, "I");
        mk["j"] = col(dfi, "J");
        mk["k"] = col(dfi, "K");
        sk["x"] = col(dfx, "x");
        sk["y"] = col(dfx, "y");
        sk["z"] = col(dfx, "z");
        py::list names, traces;
        names.append("ShellElements");
        names.append("ShellElementsLinePoints");
        traces.append(go.attr("Mesh3d")(**mk));
        traces.append(go.attr("Scatter3d")(**sk));
        return py::make_tuple(names, traces);
    }
    fig.attr("update_traces")(py::arg("x") = col(df, "X"), py::arg("y") = col(df, "Y"), py::arg("z") = col(df, "Z"),
                              py::arg("selector") = name_selector("ShellElements"));
    fig.attr("update_traces")(py::arg("x") = col(dfx, "x"), py::arg("y") = col(dfx, "y"),
                              py::arg("z") = col(dfx, "z"),
                              py::arg("selector") = name_selector("ShellElementsLinePoints"));
    return py::none();
}

}  // namespace tessel
