// _PlotQuivers: the local x, y and z axes of every two-node element as arrows
// standing at its mid-point, five traces for the whole model.
#include "tessel/layers/sections.hpp"

#include <cmath>

namespace tessel::sections {
namespace {

// One axis of an element scaled to unit length; an empty axis stays empty.
std::vector<double> unit_axis(py::handle axis) {
    // Items are read as Python floats. Their squares are summed by numeric kind, so the total
    // matches Python's own sum over mixed int and float entries.
    const std::vector<py::object> items = kit::items(axis);
    std::vector<double> v(items.size());
    lumora::Sum squares;  // an int squares to an int, which sum() adds apart from floats
    for (size_t i = 0; i < items.size(); ++i) {
        v[i] = number(items[i]);
        squares.add(lumora::float_pow(v[i], 2.0), lumora::num_kind(items[i]));
    }
    // An empty axis returns before the norm is taken, so it gives an empty vector rather than a
    // division error.
    if (v.empty()) return v;
    // Example: [3, 4, 0] has a squared sum of 25, so size is 5 and the unit axis is [0.6, 0.8,
    // 0.0].
    const double size = std::pow(squares.value(), 0.5);
    // An all-zero axis raises Python's ZeroDivisionError instead of leaving NaN components.
    if (size == 0.0) zero_division();
    for (double &c : v) c /= size;
    return v;
}

// Raises IndexError, as Python list indexing does, when an axis has fewer than three components.
// Only the first three components of a longer axis are read.
double component(const std::vector<double> &v, size_t k) {
    if (k >= v.size()) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        throw py::error_already_set();
    }
    return v[k];
}

// Shaft columns of one axis group and the head columns (positions and
// directions) of the three arrows, each with its None row after every entry.
struct Heads {
    kit::XYZ at, dir;
};

}  // namespace

// Adds nothing unless TwoHeadElements is non-empty and DimNumb equals 3. Otherwise every element
// with three non-empty axes gets three shafts from its mid-point, each dim long. The local x and y
// shafts share one blue trace and the local z shaft has its own red trace, then one cone trace per
// axis sits at the shaft ends.
void plot_quivers(py::handle fig, py::handle data, py::handle quivers_size) {
    py::object coords = kit::item(data, "NodeCoordDict");
    py::object ele_nodes = kit::item(data, "EleTagNodes");
    py::object axes = kit::item(data, "EleAxis");
    py::object two_head = kit::item(data, "TwoHeadElements");
    py::object dim_numb = kit::item(data, "DimNumb");
    if (kit::is_empty_list(two_head)) return;
    if (!lumora::eq(dim_numb, py::int_(3))) return;

    // Python multiplication computes dim, so any numeric quivers_size works and a non-number
    // raises. For example, 0.5 gives shafts of length 1.0.
    PyObject *dim_obj = PyNumber_Multiply(quivers_size.ptr(), py::int_(2).ptr());
    if (!dim_obj) throw py::error_already_set();
    const double dim = number(py::reinterpret_steal<py::object>(dim_obj));

    kit::XYZ xy_shafts, z_shafts;
    Heads heads[3];  // local x, y, z
    kit::each(two_head, [&](py::handle tag) {
        py::object nodes = ele_nodes[tag];
        const kit::Point c0 = kit::point(coords, py::object(nodes[py::int_(0)]));
        const kit::Point c1 = kit::point(coords, py::object(nodes[py::int_(1)]));
        double mid[3];
        for (int k = 0; k < 3; ++k) mid[k] = (c1.num(k) + c0.num(k)) / 2;
        py::object entry = axes[tag];
        const py::object axis[3] = {entry[py::int_(0)], entry[py::int_(1)], entry[py::int_(2)]};
        std::vector<double> unit[3];
        for (int a = 0; a < 3; ++a) unit[a] = unit_axis(axis[a]);
        // An element with any empty axis contributes no shaft and no head at all.
        if (unit[0].empty() || unit[1].empty() || unit[2].empty()) return;

        double dir[3][3], end[3][3];  // [axis][component]
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 3; ++k) {
                dir[a][k] = component(unit[a], k);
                // Example: with mid (1, 0, 0), local x (1, 0, 0) and dim 1.0, the x shaft ends at
                // (2, 0, 0).
                end[a][k] = mid[k] + dir[a][k] * dim;
            }
        xy_shafts.add(mid[0], mid[1], mid[2]);
        xy_shafts.add(end[0][0], end[0][1], end[0][2]);
        // The gap breaks the line, so consecutive shafts are not joined.
        xy_shafts.gap();
        xy_shafts.add(mid[0], mid[1], mid[2]);
        xy_shafts.add(end[1][0], end[1][1], end[1][2]);
        xy_shafts.gap();
        z_shafts.add(mid[0], mid[1], mid[2]);
        z_shafts.add(end[2][0], end[2][1], end[2][2]);
        z_shafts.gap();
        for (int a = 0; a < 3; ++a) {
            heads[a].at.add(end[a][0], end[a][1], end[a][2]);
            heads[a].at.gap();
            heads[a].dir.add(dir[a][0], dir[a][1], dir[a][2]);
            heads[a].dir.gap();
        }
    });

    kit::Stage df, dfxyz, dfuvw;
    df.add(std::move(xy_shafts), "x", "y", "z");
    dfxyz.add(std::move(z_shafts), "zx", "zy", "zz");
    static const char *const dir_names[3][3] = {{"xu", "xv", "xw"}, {"yu", "yv", "yw"}, {"zu", "zv", "zw"}};
    static const char *const at_names[3][3] = {{"xqx", "xqy", "xqz"}, {"yqx", "yqy", "yqz"}, {"zqx", "zqy", "zqz"}};
    for (int a = 0; a < 3; ++a) dfuvw.add(std::move(heads[a].dir), dir_names[a][0], dir_names[a][1], dir_names[a][2]);
    for (int a = 0; a < 3; ++a) dfuvw.add(std::move(heads[a].at), at_names[a][0], at_names[a][1], at_names[a][2]);
    // All three stages must be built before their columns are read by the traces below.
    df.build(), dfxyz.build(), dfuvw.build();

    auto shaft = [&](const kit::Stage &s, const char *x, const char *y, const char *z, const char *colour) {
        fig.attr("add_scatter3d")("x"_a = s[x], "y"_a = s[y], "z"_a = s[z], "mode"_a = "lines",
                                  "line"_a = py::dict("color"_a = colour), "text"_a = "", "hoverinfo"_a = "none",
                                  "showlegend"_a = false, "legendgroup"_a = "Quivers");
    };
    shaft(df, "x", "y", "z", "blue");
    shaft(dfxyz, "zx", "zy", "zz", "red");

    auto head = [&](int a, const char *colour) {
        py::list scale;
        scale.append(colour), scale.append(colour);
        py::dict kw("sizemode"_a = "raw", "showscale"_a = false);
        // Only the local z cones show hover text; the x and y cones have none.
        if (a == 2) {
            kw["hoverinfo"] = "text";
            kw["text"] = "Section Local Z Axis";
        } else {
            kw["hoverinfo"] = "none";
        }
        kw["sizeref"] = quivers_size;
        kw["colorscale"] = scale;
        // With anchor tip the cone's point sits on the shaft end. The raw sizeref is quivers_size
        // itself, not the doubled dim.
        kw["anchor"] = "tip";
        kw["x"] = dfuvw[at_names[a][0]], kw["y"] = dfuvw[at_names[a][1]], kw["z"] = dfuvw[at_names[a][2]];
        kw["u"] = dfuvw[dir_names[a][0]], kw["v"] = dfuvw[dir_names[a][1]], kw["w"] = dfuvw[dir_names[a][2]];
        kw["showlegend"] = false;
        kw["legendgroup"] = "Quivers";
        fig.attr("add_cone")(**kw);
    };
    head(0, "green");
    head(1, "blue");
    head(2, "red");
}

}  // namespace tessel::sections
