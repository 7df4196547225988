/*
 * Helpers shared by the shell and volume layers. Node coordinate entries are read by tag, and
 * triangle corner lists become NumPy columns, switching to float64 with NaN once gap rows exist.
 * Colours become a discrete scale with one intensity per cell, and node hover texts are built
 * lazily. The outline becomes a scatter trace. Mesh tables are staged, and an update ends either
 * as partial traces or as an in-place change to the figure. Data moves from the coordinate
 * dictionary through Node and Corners into kit::Stage tables, and their pandas columns are what
 * plotly receives.
 */
#include "tessel/layers/surfkit.hpp"

#include "tessel/geometry/geometry.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <limits>

namespace tessel::surf {

using namespace pybind11::literals;

// PyObject_GetItem returns a new reference, so it is stolen rather than borrowed. A miss raises
// the container's own exception.
py::object getitem(py::handle o, py::handle k) {
    PyObject *v = PyObject_GetItem(o.ptr(), k.ptr());
    if (!v) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(v);
}

// The entry object is kept as read, so the geometry kit later gets the very objects stored in
// coords.
Node read_node(py::handle coords, py::handle tag) {
    Node n;
    n.entry = getitem(coords, tag);
    n.p = kit::point_of(n.entry);
    return n;
}

std::vector<Node> read_nodes(py::handle coords, py::handle tags) {
    std::vector<Node> out;
    kit::each(tags, [&](py::handle t) { out.push_back(read_node(coords, t)); });
    return out;
}

py::list entries(const std::vector<Node> &nodes) {
    py::list l(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) l[n] = nodes[n].entry;
    return l;
}

// Without gaps the corners go out as int64. Once add_gap has run, the whole column becomes float64
// so NaN can mark gap rows. For example, i = [0, 0, 2] with gap = [false, true, false] gives [0.0,
// NaN, 2.0].
py::object Corners::column(const std::vector<long long> &v) const {
    const auto n = static_cast<py::ssize_t>(v.size());
    if (!gaps) {
        py::array_t<long long> a(n);
        std::copy(v.begin(), v.end(), a.mutable_data());
        return std::move(a);
    }
    py::array_t<double> a(n);
    double *out = a.mutable_data();
    for (py::ssize_t r = 0; r < n; ++r)
        out[r] = gap[r] ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v[r]);
    return std::move(a);
}

py::object float_column(const std::vector<double> &v) {
    py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return std::move(a);
}

ColourScale colour_scale(const std::vector<PyObject *> &colours) {
    // A dict finds a colour's first position in one probe, with the equality
    // (and the TypeError for an unhashable colour) of a set of the colours.
    py::dict position;
    py::list colors;
    std::vector<Py_ssize_t> which(colours.size());
    for (std::size_t t = 0; t < colours.size(); ++t) {
        // Looks up the colour's first position. A miss with no error set means the colour is new
        // and gets the next position.
        PyObject *at = PyDict_GetItemWithError(position.ptr(), colours[t]);
        if (!at) {
            if (PyErr_Occurred()) throw py::error_already_set();
            py::int_ pos(py::len(colors));
            if (PyDict_SetItem(position.ptr(), colours[t], pos.ptr()) < 0) throw py::error_already_set();
            colors.append(py::handle(colours[t]));
            at = pos.ptr();
        }
        // The stored value is a Python int made from len(colors), so it converts to Py_ssize_t
        // without loss.
        which[t] = PyLong_AsSsize_t(at);
    }
    // A single colour is repeated so the scale has two stops, 0.0 and 1.0. This keeps n - 1 from
    // being zero in the division below.
    if (py::len(colors) == 1) colors.append(colors[0]);
    const auto n = static_cast<Py_ssize_t>(py::len(colors));
    ColourScale out;
    std::vector<double> stop(n);
    for (Py_ssize_t p = 0; p < n; ++p) {
        // Stops are evenly spaced: three distinct colours give 0.0, 0.5 and 1.0.
        stop[p] = static_cast<double>(p) / static_cast<double>(n - 1);
        out.colorscale.append(py::list(py::make_tuple(stop[p], colors[p])));
    }
    out.intensity.reserve(which.size());
    // Each input gets the stop of its colour's first occurrence. For example, red, blue, red gives
    // intensities 0.0, 1.0, 0.0.
    for (Py_ssize_t w : which) out.intensity.push_back(stop[w]);
    return out;
}

py::str Hover::operator()(py::handle tag, const kit::Point &p) {
    // UserData is built on the first call only, from the tags and data kept at construction.
    if (!user_) user_.emplace(tags_, data_);
    return kit::to_py(kit::node_hover(tag, p, *user_));
}

py::dict hoverlabel() {
    return py::dict("bgcolor"_a = "rgba(0, 0, 0, 1)", "bordercolor"_a = "rgba(255, 0, 0, 1)",
                    "font"_a = py::dict("family"_a = "Balto", "size"_a = 14, "color"_a = "rgba(255, 255, 255, 1)"));
}

void add_outline(py::handle fig, const kit::Stage &df, int width, py::handle draw_nodes, bool shadow, bool hover,
                 py::object hovertext, const char *shadow_name, const kit::Live &live) {
    // An empty staged table adds no trace at all.
    if (!df.filled()) return;
    // With draw_nodes off, the mode is lines only and the markers are nearly invisible.
    const bool hidden = kit::off(draw_nodes);
    py::object grey = py::str(kit::kShadowColour);
    // Hidden markers keep a trace of opacity: 0.0001, not 0.
    py::dict marker("size"_a = df["NodesSize"],
                    "opacity"_a = hidden ? py::object(py::float_(0.0001)) : py::object(py::int_(1)),
                    "color"_a = shadow ? grey : df["Nodecolor"]);
    // In shadow form the line and markers turn grey, the trace takes shadow_name and its legend
    // group is empty. Otherwise it takes the layer's live name and group, which kit::update's
    // selector later matches.
    fig.attr("add_scatter3d")(
        "x"_a = df["x"], "y"_a = df["y"], "z"_a = df["z"], "mode"_a = hidden ? "lines" : "lines+markers",
        "line"_a = py::dict("width"_a = width, "color"_a = shadow ? grey : py::str("black")), "marker"_a = marker,
        "name"_a = shadow ? shadow_name : live.name, "hoverinfo"_a = hover ? "text" : "none",
        "hovertext"_a = hover ? hovertext : py::str(""), "hoverlabel"_a = hoverlabel(), "showlegend"_a = false,
        "legendgroup"_a = shadow ? "" : live.group);
}

// Vertices go in df and corners plus intensity in dfi. Both tables are built here, so callers can
// index them at once.
MeshStage stage_mesh(kit::XYZ &&vertices, const Corners &corners, const std::vector<double> &intensity) {
    MeshStage st;
    st.df.add(std::move(vertices), "xx", "yy", "zz");
    st.df.build();
    st.dfi.add("i", corners.column(corners.i));
    st.dfi.add("j", corners.column(corners.j));
    st.dfi.add("k", corners.column(corners.k));
    st.dfi.add("intensity", float_column(intensity));
    st.dfi.build();
    return st;
}

py::object finish_update(py::handle fig, bool frame, kit::XYZ &&vertices, const Corners &corners, kit::XYZ &&outline,
                         const std::array<const char *, 6> &columns, const kit::Live &mesh, const kit::Live &lines) {
    // The shortcut applies only to an in-place update while _pdDataFrame is still the module's
    // own. It also needs all six columns to come out as NumPy arrays rather than object lists.
    if (!frame && G.unchanged("_pdDataFrame")) {
        // pandas would hold number arrays unchanged and plotly copies them
        // out of the table as they are: they go to plotly without the table.
        py::object cols[6] = {vertices.x.array(), vertices.y.array(), vertices.z.array(),
                              outline.x.array(),  outline.y.array(),  outline.z.array()};
        if (std::all_of(std::begin(cols), std::end(cols), [](const py::object &c) { return py::isinstance<py::array>(c); })) {
            kit::update(fig, mesh, py::dict("x"_a = cols[0], "y"_a = cols[1], "z"_a = cols[2]));
            // An empty outline is left alone, so the lines trace keeps its old points.
            if (outline.size() > 0) kit::update(fig, lines, py::dict("x"_a = cols[3], "y"_a = cols[4], "z"_a = cols[5]));
            return py::none();
        }
    }
    // Otherwise the columns go through real staging tables, as the module's DataFrame shapes them.
    kit::Stage df, dfx;
    df.add(std::move(vertices), columns[0], columns[1], columns[2]);
    df.build();
    dfx.add(std::move(outline), "x", "y", "z");
    dfx.build();
    py::dict moved("x"_a = df[columns[0]], "y"_a = df[columns[1]], "z"_a = df[columns[2]]);
    py::dict line("x"_a = dfx["x"], "y"_a = dfx["y"], "z"_a = dfx["z"]);
    // Frame form also returns the corners, so the Mesh3d carries new triangles. Nothing is written
    // to fig.
    if (frame) {
        kit::Stage dfi;
        dfi.add(columns[3], corners.column(corners.i));
        dfi.add(columns[4], corners.column(corners.j));
        dfi.add(columns[5], corners.column(corners.k));
        dfi.build();
        moved["i"] = dfi[columns[3]];
        moved["j"] = dfi[columns[4]];
        moved["k"] = dfi[columns[5]];
        return kit::pair({mesh.name, lines.name}, {kit::trace("Mesh3d", moved), kit::trace("Scatter3d", line)});
    }
    kit::update(fig, mesh, moved);
    // As above, an empty outline table leaves the lines trace unchanged.
    if (dfx.filled()) kit::update(fig, lines, line);
    return py::none();
}

// Each side plate found by the geometry kit has its nodes sorted into perimeter order. Results
// keep the order the plates came in.
std::vector<py::object> perimeters(py::handle coords, py::handle elenodes) {
    std::vector<py::object> out;
    kit::each(geom::find_side_plates(coords, elenodes),
              [&](py::handle plate) { out.push_back(geom::sort_perimeter_nodes(coords, plate)); });
    return out;
}

}  // namespace tessel::surf
