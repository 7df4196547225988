// _PlotIPoints: a dark-red marker at every integration point of every element
// that reports section locations, with the section's data in the hover.
#include "tessel/geometry/geometry.hpp"
#include "tessel/layers/sections.hpp"

#include <algorithm>

namespace tessel::sections {
namespace {

py::object arith(PyObject *r) {
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

// The line of one element from node I towards node J, as `_Vec` and `_VecSize`
// give it: in C++ while both are the module's own and the coordinates are
// plain numbers, else through the module globals with Python's arithmetic.
class ElementLine {
public:
    ElementLine(py::handle p1, py::handle p2) : p1_(py::reinterpret_borrow<py::object>(p1)) {
        geom::Vec3 b;
        fast_ = geom::own("_Vec") && geom::own("_VecSize") && geom::read_point(p1, a_) && geom::read_point(p2, b);
        if (fast_) {
            geom::Vec3 v = geom::vec(a_, b);
            double size = geom::vec_size(v);
            if (size == 0.0) zero_division();
            for (int k = 0; k < 3; ++k) unit_[k] = v[k] / size;
            length = lumora::float_str(size);
            return;
        }
        py::object v = G.get("_Vec")(p1, p2);
        py::object size = G.get("_VecSize")(v);
        for (int k = 0; k < 3; ++k)
            normal_[k] = arith(PyNumber_TrueDivide(py::object(v[py::int_(k)]).ptr(), size.ptr()));
        kit::append_str(length, size);
    }

    // Node I plus `loc` times the unit vector, component by component.
    void place(kit::XYZ &pts, py::handle loc) {
        double s;
        if (fast_ && geom::read_number(loc, s)) {
            pts.add(a_[0] + s * unit_[0], a_[1] + s * unit_[1], a_[2] + s * unit_[2]);
            return;
        }
        if (fast_ && !normal_[0])
            for (int k = 0; k < 3; ++k) normal_[k] = py::float_(unit_[k]);
        py::object c[3];
        for (int k = 0; k < 3; ++k) {
            py::object step = arith(PyNumber_Multiply(loc.ptr(), normal_[k].ptr()));
            c[k] = arith(PyNumber_Add(py::object(p1_[py::int_(k)]).ptr(), step.ptr()));
        }
        pts.x.add(c[0]), pts.y.add(c[1]), pts.z.add(c[2]);
    }

    std::string length;  // str() of the element's length, for the hover

private:
    py::object p1_;
    bool fast_;
    geom::Vec3 a_{}, unit_{};
    py::object normal_[3];
};

}  // namespace

void plot_ipoints(py::handle fig, py::handle data) {
    py::object coords = kit::item(data, "NodeCoordDict");
    py::object ele_nodes = kit::item(data, "EleTagNodes");
    py::object locations = kit::item(data, "EleSectionLocations");
    py::object sec_tags = kit::item(data, "EleSectionTag");
    py::object weights = kit::item(data, "EleIPWeights");

    bool any = false;
    lumora::for_each_item(locations, [&](py::handle, py::handle locs) { any = any || !lumora::is_none(locs); });
    if (!any) return;

    kit::XYZ pts;
    kit::Column txt;
    lumora::for_each_item(locations, [&](py::handle tag, py::handle locs) {
        if (lumora::is_none(locs)) return;
        const std::vector<py::object> L = kit::items(locs);
        // An element without sections (every element of a stored model) has
        // nothing to mark: leave it before its geometry, which need not even be
        // that of a two-node element.
        if (L.empty()) return;
        auto [ni, nj] = kit::two_nodes(ele_nodes, tag);
        py::object p1 = coords[ni], p2 = coords[nj];
        py::object w = weights[tag], t = sec_tags[tag];
        const std::vector<py::object> W = kit::items(w), T = kit::items(t);
        const size_t count = std::min({L.size(), W.size(), T.size()});
        if (count == 0) return;

        ElementLine line(p1, p2);
        std::string head = "ElemenTag: ", tail = "<br><br>All Sections Location: ";
        kit::append_str(head, tag);
        head += " with Total Length: " + line.length + "<br>Section Location: ";
        kit::append_str(tail, locs);
        tail += "<br>All Sections Weight: ";
        kit::append_str(tail, w);
        tail += " <br>All Sections Tag: ";
        kit::append_str(tail, t);
        tail += " ";
        for (size_t i = 0; i < count; ++i) {
            line.place(pts, L[i]);
            std::string s = head;
            kit::append_str(s, L[i]);
            s += " <br>Section Weight: ";
            kit::append_str(s, W[i]);
            s += " <br>Section Tag: ";
            kit::append_str(s, T[i]);
            s += " ";
            s += tail;
            txt.add(kit::to_py(s));
        }
    });

    kit::Stage st;
    st.add(std::move(pts), "XX", "YY", "ZZ");
    st.add("TXT", std::move(txt));
    if (!st.build().filled()) return;
    py::dict font("family"_a = "Balto", "size"_a = 14, "color"_a = "rgba(255, 255, 255, 1)");
    fig.attr("add_scatter3d")(
        "x"_a = st["XX"], "y"_a = st["YY"], "z"_a = st["ZZ"], "mode"_a = "markers",
        "marker"_a = py::dict("size"_a = 4, "color"_a = "rgba(153, 0, 0, 1)"), "hoverinfo"_a = "text",
        "hovertext"_a = st["TXT"],
        "hoverlabel"_a = py::dict("bgcolor"_a = "rgba(204, 0, 0, 1)", "bordercolor"_a = "rgba(0, 0, 0, 1)",
                                  "font"_a = font),
        "showlegend"_a = false, "legendgroup"_a = "IP Points");
}

}  // namespace tessel::sections
