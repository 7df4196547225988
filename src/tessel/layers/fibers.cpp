// _PlotFiberSection: the fibres of every section as points in the plane of the
// element's local y and z axes, centred on the section's area centroid and
// coloured by material from the module's `collist`.
#include "tessel/layers/sections.hpp"

namespace tessel {
namespace sections {
namespace {

py::object fast_seq(py::handle v) {
    PyObject *seq = PySequence_Fast(v.ptr(), "expected a sequence");
    if (!seq) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(seq);
}

// The colour of each distinct material of one section: its place in the
// section's set of tags picks a name of `collist`, which is first lengthened by
// repetition when the section holds more materials than it has names.
py::dict material_colours(PyObject *const *tags, std::size_t n) {
    py::set distinct;
    for (std::size_t i = 0; i < n; ++i)
        if (PySet_Add(distinct.ptr(), tags[i]) < 0) throw py::error_already_set();
    py::object names = G.get("collist");
    Py_ssize_t have = py::len(names), need = py::len(distinct);
    if (have < need) {
        if (have == 0) {
            PyErr_SetString(PyExc_ZeroDivisionError, "division by zero");
            throw py::error_already_set();
        }
        PyObject *longer = PySequence_Repeat(names.ptr(), need / have + 1);
        if (!longer) throw py::error_already_set();
        names = py::reinterpret_steal<py::object>(longer);
        G.set("collist", names);
    }
    py::dict colour;
    Py_ssize_t k = 0;
    for (py::handle tag : distinct) colour[tag] = item(names, k++);
    return colour;
}

}  // namespace

void plot_fiber_section(py::handle fig, py::handle data) {
    if (!lumora::eq(item(data, "DimNumb"), py::int_(3))) return;
    py::object coords = item(data, "NodeCoordDict");
    py::object ele_nodes = item(data, "EleTagNodes");
    py::object locations = item(data, "EleSectionLocations");
    py::object fibres = item(data, "EleFiberData");
    py::object axes = item(data, "EleAxis");

    py::list empty;
    bool any = false;
    for (py::handle v : fibres.attr("values")())
        if (!lumora::eq(v, empty)) {
            any = true;
            break;
        }
    if (!any) return;

    std::vector<double> xx, yy, zz, y, z, ya, za, area;
    std::vector<PyObject *> mat;
    py::list colours;
    for (py::handle entry : locations.attr("items")()) {
        py::object tag = item(entry, Py_ssize_t(0));
        py::object locs = item(entry, Py_ssize_t(1));
        if (lumora::is_none(locs)) continue;
        py::object node_i = item(coords, item(item(ele_nodes, tag), Py_ssize_t(0)));
        py::object ax = item(axes, tag);
        py::object xo = item(ax, Py_ssize_t(0)), yo = item(ax, Py_ssize_t(1)), zo = item(ax, Py_ssize_t(2));
        py::object loc_seq = fast_seq(locs);
        py::object flat = fast_seq(item(fibres, tag));
        const Py_ssize_t nsec = PySequence_Fast_GET_SIZE(loc_seq.ptr());
        const Py_ssize_t nflat = PySequence_Fast_GET_SIZE(flat.ptr());
        PyObject **F = PySequence_Fast_ITEMS(flat.ptr());
        for (Py_ssize_t k = 0; k < nsec; ++k) {
            if (nflat == 0) continue;
            const Py_ssize_t block = nflat / nsec;
            if (block == 0) continue;
            PyObject **B = F + k * block;
            // The block's columns: y at 0, 6, 12, ...; z at 1, 7, ...; A at 2, ...; material at 3, ...
            y.clear(), z.clear(), area.clear(), mat.clear();
            for (Py_ssize_t i = 0; i < block; ++i) switch (i % 6) {
                    case 0: y.push_back(number(B[i])); break;
                    case 1: z.push_back(number(B[i])); break;
                    case 2: area.push_back(number(B[i])); break;
                    case 3: mat.push_back(B[i]); break;
                }
            const std::size_t ny = std::min(y.size(), area.size()), nz = std::min(z.size(), area.size());
            ya.resize(ny), za.resize(nz);
            for (std::size_t i = 0; i < ny; ++i) ya[i] = y[i] * area[i];
            for (std::size_t i = 0; i < nz; ++i) za[i] = z[i] * area[i];
            const double at = lumora::float_sum(area.data(), area.size());
            if (at == 0.0) {
                PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
                throw py::error_already_set();
            }
            const double ybar = lumora::float_sum(ya.data(), ny) / at;
            const double zbar = lumora::float_sum(za.data(), nz) / at;

            py::dict colour = material_colours(mat.data(), mat.size());
            const Point3 origin = point3(node_i), xa = point3(xo), yax = point3(yo), zax = point3(zo);
            const double s = number(PySequence_Fast_GET_ITEM(loc_seq.ptr(), k));
            const Point3 sec{origin[0] + s * xa[0], origin[1] + s * xa[1], origin[2] + s * xa[2]};
            const std::size_t n = std::min({y.size(), z.size(), mat.size()});
            for (std::size_t i = 0; i < n; ++i) {
                const double ly = y[i] - ybar, lz = z[i] - zbar;
                xx.push_back(sec[0] + ly * yax[0] + lz * zax[0]);
                yy.push_back(sec[1] + ly * yax[1] + lz * zax[1]);
                zz.push_back(sec[2] + ly * yax[2] + lz * zax[2]);
                colours.append(colour[py::handle(mat[i])]);
            }
        }
    }

    py::dict cols;
    cols["xx"] = column(xx);
    cols["yy"] = column(yy);
    cols["zz"] = column(zz);
    cols["PointColors"] = colours;
    py::object df = G.get("_pdDataFrame")(cols);
    if (lumora::truthy(df.attr("empty"))) return;
    py::object trace = G.get("_go").attr("Scatter3d")(
        "x"_a = df["xx"], "y"_a = df["yy"], "z"_a = df["zz"], "mode"_a = "markers",
        "marker"_a = py::dict("size"_a = 2, "color"_a = df["PointColors"]), "name"_a = "FiberPoints",
        "hoverinfo"_a = "text", "hovertext"_a = "", "showlegend"_a = false, "legendgroup"_a = "Fiber Sections");
    fig.attr("add_trace")(trace);
}

}  // namespace sections
}  // namespace tessel
