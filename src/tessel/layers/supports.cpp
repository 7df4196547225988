// Support symbols: a green cone per fixed translation, a blue pair per fixed
// rotation, and the module global `support_sz` that sizes them.
#include "tessel/layers/points.hpp"

namespace tessel {

using namespace pybind11::literals;

namespace {

// The cones of both groups, one value and one None separator per cone in
// every list, so the arrays of the update line up with the drawn ones.
struct Cones {
    kit::XYZ tip[2];   // [0] translational, [1] rotational
    kit::XYZ dir[2];
};

// Walks the fixed nodes in dictionary order and their numbers in the order 1,
// 4, 2, 5, 3, 6. `size` gives the support size when the first rotational
// restraint needs it; directions are built only for the layer.
template <typename Size>
Cones support_cones(py::handle fixed, py::handle coords, bool directions, Size &&size) {
    static const int order[6] = {1, 4, 2, 5, 3, 6};
    py::object number[7];
    for (int d = 1; d <= 6; ++d) number[d] = py::int_(d);
    // First the fixed numbers of every node (membership as `in` tests it), then the cones.
    struct Node {
        kit::Point p;
        int dofs;  // bit d set when d is fixed
    };
    std::vector<Node> nodes;
    size_t rows[2] = {0, 0};
    lumora::for_each_item(fixed, [&](py::handle tag, py::handle list) {
        Node n{kit::point(coords, tag), 0};
        for (int d : order) {
            int r = PySequence_Contains(list.ptr(), number[d].ptr());
            if (r < 0) throw py::error_already_set();
            if (r) n.dofs |= 1 << d, rows[d > 3] += d > 3 ? 4 : 2;
        }
        nodes.push_back(std::move(n));
    });
    Cones c;
    for (int g : {0, 1}) {
        c.tip[g].reserve(rows[g]);
        if (directions) c.dir[g].reserve(rows[g]);
    }
    py::int_ one(1), zero(0);
    bool have_s = false;
    double s = 0.0;
    for (const Node &n : nodes) {
        for (int d : order) {
            if (!(n.dofs & (1 << d))) continue;
            const int axis = (d - 1) % 3;
            const bool rot = d > 3;
            auto cone = [&](const kit::Point &q) {
                c.tip[rot].add(q);
                c.tip[rot].gap();
                if (directions) {
                    kit::XYZ &u = c.dir[rot];
                    u.x.add(axis == 0 ? one : zero), u.y.add(axis == 1 ? one : zero), u.z.add(axis == 2 ? one : zero);
                    u.gap();
                }
            };
            cone(n.p);
            if (!rot) continue;
            if (!have_s) s = size(), have_s = true;
            // the second arrowhead sits 0.3 * s further back on the same axis
            kit::Point back = n.p;
            back.v[axis] = py::float_(n.p.num(axis) - 0.3 * s);
            cone(back);
        }
    }
    return c;
}

double number_of(py::handle v) {
    double d = PyFloat_AsDouble(v.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

kit::Stage positions(kit::XYZ &&tip) {
    kit::Stage st;
    st.add(std::move(tip), "xq", "yq", "zq");
    st.build();
    return st;
}

}  // namespace

py::object PlotSupports(py::object fig, py::object AllDataDict, py::object supports_size,
                        py::object show_supports_desc) {
    py::object coords = kit::drawn_coords(AllDataDict);
    py::object fixed = kit::item(AllDataDict, "FixedNodesDoFs");
    py::object ave2 = kit::item(AllDataDict, "Ave2HEleLength");
    py::object avesv = kit::item(AllDataDict, "AveSVEleLength");
    if (kit::is_empty_dict(fixed)) return py::none();

    py::object sz = supports_size;
    if (lumora::eq(supports_size, Py_None)) {
        py::int_ zero(0);
        if (!lumora::eq(ave2, zero))
            sz = ave2 * py::float_(0.1);
        else if (!lumora::eq(avesv, zero))
            sz = avesv * py::float_(0.2);
        else
            sz = py::float_(0.05);
    }
    // Written before any cone is built: the update reads it back from here.
    G.set("support_sz", sz);

    Cones c = support_cones(fixed, coords, true, [&] { return number_of(sz); });
    kit::Stage st[2];
    for (int g : {0, 1}) {
        st[g].add(std::move(c.tip[g]), "xq", "yq", "zq");
        st[g].add(std::move(c.dir[g]), "uq", "vq", "wq");
    }
    kit::Stage &dft = st[0].build(), &dfr = st[1].build();

    py::object add_cone = fig.attr("add_cone");
    auto cone = [&](const kit::Live &live, const char *colour, const kit::Stage &df) {
        py::list scale;
        scale.append(colour), scale.append(colour);
        add_cone("name"_a = live.name, "legendgroup"_a = live.group, "colorscale"_a = scale,
                 "sizemode"_a = "raw", "sizeref"_a = sz, "anchor"_a = "tip", "showscale"_a = false,
                 "hoverinfo"_a = "none", "showlegend"_a = false, "x"_a = df["xq"], "y"_a = df["yq"],
                 "z"_a = df["zq"], "u"_a = df["uq"], "v"_a = df["vq"], "w"_a = df["wq"]);
    };
    cone(kit::live::RotSupports, "blue", dfr);
    cone(kit::live::TransSupports, "green", dft);

    if (lumora::eq_true(show_supports_desc)) {
        fig.attr("add_annotation")(
            "text"_a = "<b>Supports:</b> <b style=\"color:green;\">Transitional</b> - "
                       "<b style=\"color:blue;\">Rotational</b>",
            "font"_a = py::dict("size"_a = 10), "x"_a = 0, "y"_a = 0.02, "xref"_a = "paper", "yref"_a = "paper",
            "xanchor"_a = "left", "yanchor"_a = "bottom", "align"_a = "left", "showarrow"_a = false,
            "bordercolor"_a = "black", "borderwidth"_a = 1, "borderpad"_a = 2);
    }
    return py::none();
}

py::object UpdateSupports(py::object fig, py::object AllDataDict) {
    py::object fixed = kit::item(AllDataDict, "FixedNodesDoFs");
    py::object coords = kit::item(AllDataDict, "NodeCoordDispDict");
    if (kit::is_empty_dict(fixed)) return kit::empty_pair();

    // The spacing of the rotational pairs is the process-wide size of now (NameError when never set).
    Cones c = support_cones(fixed, coords, false, [] { return number_of(G.get("support_sz")); });
    kit::Stage dft = positions(std::move(c.tip[0])), dfr = positions(std::move(c.tip[1]));

    if (kit::absent(fig)) {
        auto partial = [](const kit::Stage &df) {
            return kit::trace("Cone", py::dict("x"_a = df["xq"], "y"_a = df["yq"], "z"_a = df["zq"]));
        };
        return kit::pair({kit::live::TransSupports.name, kit::live::RotSupports.name}, {partial(dft), partial(dfr)});
    }
    for (auto [df, live] : {std::pair{&dft, kit::live::TransSupports}, std::pair{&dfr, kit::live::RotSupports}}) {
        if (!df->filled()) continue;
        kit::update(fig, live, py::dict("x"_a = df->tuple("xq"), "y"_a = df->tuple("yq"), "z"_a = df->tuple("zq")));
    }
    return py::none();
}

}  // namespace tessel
