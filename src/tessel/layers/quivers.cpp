// _PlotQuivers: the local x, y and z axes of every two-node element as arrows
// standing at its mid-point, five traces for the whole model.
#include "tessel/layers/sections.hpp"

#include <cmath>
#include <limits>

namespace tessel {
namespace sections {
namespace {

constexpr double gap = std::numeric_limits<double>::quiet_NaN();

// One axis of an element scaled to unit length; an empty axis stays empty.
std::vector<double> unit_axis(py::handle axis) {
    py::object seq = py::reinterpret_steal<py::object>(PySequence_Fast(axis.ptr(), "expected a sequence"));
    if (!seq) throw py::error_already_set();
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
    std::vector<double> v(n), sq(n);
    for (Py_ssize_t i = 0; i < n; ++i) {
        v[i] = number(PySequence_Fast_GET_ITEM(seq.ptr(), i));
        sq[i] = std::pow(v[i], 2.0);
    }
    if (n == 0) return v;
    const double size = std::pow(lumora::float_sum(sq.data(), sq.size()), 0.5);
    if (size == 0.0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
        throw py::error_already_set();
    }
    for (double &c : v) c /= size;
    return v;
}

double component(const std::vector<double> &v, int k) {
    if (k >= static_cast<int>(v.size())) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        throw py::error_already_set();
    }
    return v[k];
}

// The staging columns, one group of three per drawn quantity, k = x, y, z.
struct Columns {
    std::array<std::vector<double>, 3> shaft, zshaft, xq, xu, yq, yu, zq, zu;
};

}  // namespace

void plot_quivers(py::handle fig, py::handle data, py::handle quivers_size) {
    py::object coords = item(data, "NodeCoordDict");
    py::object ele_nodes = item(data, "EleTagNodes");
    py::object axes = item(data, "EleAxis");
    py::object two_head = item(data, "TwoHeadElements");
    py::object dim_numb = item(data, "DimNumb");
    if (lumora::eq(two_head, py::list())) return;
    if (!lumora::eq(dim_numb, py::int_(3))) return;

    PyObject *dim_obj = PyNumber_Multiply(quivers_size.ptr(), py::int_(2).ptr());
    if (!dim_obj) throw py::error_already_set();
    const double dim = number(py::reinterpret_steal<py::object>(dim_obj));

    Columns c;
    for (py::handle tag : two_head) {
        py::object nodes = item(ele_nodes, tag);
        const Point3 c0 = point3(item(coords, item(nodes, Py_ssize_t(0))));
        const Point3 c1 = point3(item(coords, item(nodes, Py_ssize_t(1))));
        Point3 mid;
        for (int k = 0; k < 3; ++k) mid[k] = (c1[k] + c0[k]) / 2;
        py::object entry = item(axes, tag);
        std::vector<double> xa = unit_axis(item(entry, Py_ssize_t(0)));
        std::vector<double> ya = unit_axis(item(entry, Py_ssize_t(1)));
        std::vector<double> za = unit_axis(item(entry, Py_ssize_t(2)));
        if (xa.empty() || ya.empty() || za.empty()) continue;
        for (int k = 0; k < 3; ++k) {
            const double x = component(xa, k), y = component(ya, k), z = component(za, k);
            const double xend = mid[k] + x * dim, yend = mid[k] + y * dim, zend = mid[k] + z * dim;
            c.shaft[k].insert(c.shaft[k].end(), {mid[k], xend, gap, mid[k], yend, gap});
            c.zshaft[k].insert(c.zshaft[k].end(), {mid[k], zend, gap});
            c.xq[k].insert(c.xq[k].end(), {xend, gap});
            c.xu[k].insert(c.xu[k].end(), {x, gap});
            c.yq[k].insert(c.yq[k].end(), {yend, gap});
            c.yu[k].insert(c.yu[k].end(), {y, gap});
            c.zq[k].insert(c.zq[k].end(), {zend, gap});
            c.zu[k].insert(c.zu[k].end(), {z, gap});
        }
    }

    auto frame = [](std::initializer_list<std::pair<const char *, const std::vector<double> *>> cols) {
        py::dict d;
        for (auto &[name, values] : cols) d[name] = column(*values);
        return G.get("_pdDataFrame")(d);
    };
    py::object df = frame({{"x", &c.shaft[0]}, {"y", &c.shaft[1]}, {"z", &c.shaft[2]}});
    py::object dfxyz = frame({{"zx", &c.zshaft[0]}, {"zy", &c.zshaft[1]}, {"zz", &c.zshaft[2]}});
    py::object dfuvw = frame({{"xu", &c.xu[0]},  {"xv", &c.xu[1]},  {"xw", &c.xu[2]},  {"yu", &c.yu[0]},
                              {"yv", &c.yu[1]},  {"yw", &c.yu[2]},  {"zu", &c.zu[0]},  {"zv", &c.zu[1]},
                              {"zw", &c.zu[2]},  {"xqx", &c.xq[0]}, {"xqy", &c.xq[1]}, {"xqz", &c.xq[2]},
                              {"yqx", &c.yq[0]}, {"yqy", &c.yq[1]}, {"yqz", &c.yq[2]}, {"zqx", &c.zq[0]},
                              {"zqy", &c.zq[1]}, {"zqz", &c.zq[2]}});

    auto shaft = [&](py::handle frame, const char *x, const char *y, const char *z, const char *colour) {
        fig.attr("add_scatter3d")("x"_a = frame[x], "y"_a = frame[y], "z"_a = frame[z], "mode"_a = "lines",
                                  "line"_a = py::dict("color"_a = colour), "text"_a = "", "hoverinfo"_a = "none",
                                  "showlegend"_a = false, "legendgroup"_a = "Quivers");
    };
    shaft(df, "x", "y", "z", "blue");
    shaft(dfxyz, "zx", "zy", "zz", "red");

    auto head = [&](const char *colour, char a) {
        auto col = [&](const char *suffix) { return dfuvw[py::str(std::string(1, a) + suffix)]; };
        py::list scale;
        scale.append(colour), scale.append(colour);
        py::dict kw("sizemode"_a = "raw", "showscale"_a = false);
        if (a == 'z') {
            kw["hoverinfo"] = "text";
            kw["text"] = "Section Local Z Axis";
        } else {
            kw["hoverinfo"] = "none";
        }
        kw["sizeref"] = quivers_size;
        kw["colorscale"] = scale;
        kw["anchor"] = "tip";
        kw["x"] = col("qx"), kw["y"] = col("qy"), kw["z"] = col("qz");
        kw["u"] = col("u"), kw["v"] = col("v"), kw["w"] = col("w");
        kw["showlegend"] = false;
        kw["legendgroup"] = "Quivers";
        fig.attr("add_cone")(**kw);
    };
    head("green", 'x');
    head("blue", 'y');
    head("red", 'z');
}

}  // namespace sections
}  // namespace tessel
