// The layer toolkit: what every drawing layer and every Update function of
// _Tessel shares. A layer reads its inputs from Python once, loops in C++ and
// hands plotly whole columns; the pieces here make that road short and keep
// the Python semantics the layers promise (equality switches, style copies,
// separator rows, str() texts, name-selected updates).
//
// How a layer is written with it (nodes.cpp is the first user):
//
//     py::object coords = kit::drawn_coords(AllDataDict);   // displaced when merged
//     kit::Style colour(ele_tag_color_dict);                 // private copy, read once
//     kit::XYZ pts;  kit::Column Ecolor;                     // one entry per point
//     colour.complete(py::str("black"));                     // setdefault("default", ...)
//     for each element: pts.add(pi); pts.add(pj); pts.gap();  // the separator row ...
//                       Ecolor.add(c); Ecolor.add(c); Ecolor.add(c);  // ... in every list
//     kit::Stage st;
//     st.add(std::move(pts), "XX", "YY", "ZZ");  st.add("Ecolor", std::move(Ecolor));
//     st.build();                                            // _pdDataFrame({...})
//     if (st.filled()) fig.attr("add_trace")(kit::trace("Scatter3d", props));  // props: st["XX"], ...
//
// and an Update function (the trace update contract):
//
//     if (<class empty>) return kit::empty_pair();
//     py::dict xyz = st.filled() ? py::dict("x"_a = st["XX"], ...) : kit::empty_xyz();
//     if (kit::absent(fig)) return kit::pair({kit::live::Nodes.name}, {kit::trace("Scatter3d", xyz)});
//     if (st.filled()) kit::update(fig, kit::live::Nodes, xyz);   // in place, live traces only
//     return py::none();
//
// Update functions move only the LIVE traces of a figure. Trace names alone do
// not tell them apart: the wire shadow draws its mid-point markers under the
// live name "TwoHeadElementsMiddleNodeTrace", and the legend adds a legend-only
// entry named "Constrained". The toolkit therefore selects with three keys that
// the layers guarantee between them:
//   - live traces:        the live name, `showlegend` False, their legend group
//                         (never the empty string);
//   - shadow traces:      legend group "" (or a shadow name);
//   - legend-only entries: `showlegend` True.
// `kit::selector(live)` is {"name": N, "showlegend": False, "legendgroup": G};
// every Update function goes through `kit::update`, so this is decided here once.
// A layer that adds a live trace must therefore set `showlegend` False and the
// legend group listed in `kit::live` below.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/snapshot.hpp"
#include "tessel/tessel.hpp"

namespace tessel::kit {

// ---------------------------------------------------------------- switches
// Switches are compared by equality, never by truth value: 1 and 1.0 act as
// True, 0 as False, and None or "yes" pass neither test.
inline bool on(py::handle s) { return lumora::eq_true(s); }    // label and hover switches
inline bool off(py::handle s) { return lumora::eq_false(s); }  // `draw_nodes` hides markers only when == False
// Shadow form for every `plotgray` that does not equal False (None included).
inline bool shadow(py::handle plotgray) { return !lumora::eq_false(plotgray); }
extern const char *const kShadowColour;  // "rgba(0, 0, 0, 0.15)"

// ------------------------------------------------------------ live traces
// The live trace names with the legend group their layer gives them.
struct Live {
    const char *name;
    const char *group;
};
namespace live {
inline constexpr Live Nodes{"NodesTrace", "Nodes"};
inline constexpr Live TransSupports{"TransitionalSupports", "Trans-Supports"};
inline constexpr Live RotSupports{"RotationalSupports", "Rot-Supports"};
inline constexpr Live Constrained{"Constrained", "Constrained"};
inline constexpr Live ZeroElements{"ZeroElements", "Zero Elements"};
inline constexpr Live TwoHead{"TwoHeadElements", "Frame Elements"};
inline constexpr Live TwoHeadMiddle{"TwoHeadElementsMiddleNodeTrace", "Frame Elements"};
inline constexpr Live ShellMesh{"ShellElements", "Shell Elements"};
inline constexpr Live ShellLines{"ShellElementsLinePoints", "Shell Elements"};
inline constexpr Live VolumeMesh{"FilledVolumeElements", "Volume Elements"};
inline constexpr Live VolumeLines{"VolumeElements", "Volume Elements"};
}  // namespace live

// ------------------------------------------------- Update-function contract
// `fig` is absent when it equals None or, failing that, equals "".
bool absent(py::handle fig);
// The empty pair ([], []) of two new lists.
py::tuple empty_pair();
// The frame-form pair (names, partial traces), index-aligned.
py::tuple pair(std::initializer_list<const char *> names, std::initializer_list<py::object> traces);
// {"name": N, "showlegend": False, "legendgroup": G}: the live traces only.
py::dict selector(const Live &live);
// fig.update_traces(**props, selector=selector(live)); `props` keep their order.
// A column that holds NaN (how the staging table and the float columns keep a
// separator row) goes with None there instead: a widget figure sends what it is
// handed to the browser as JSON, which has no NaN, and plotly draws None and
// NaN alike. See `gaps_as_none`.
void update(py::handle fig, const Live &live, const py::dict &props);
// The value itself when it holds no NaN; else one object array of the same
// values with None at the NaN (a float array or Series as Python floats, a
// tuple or list as its own items). plotly keeps an object array as it is, where
// it would walk a tuple or list item by item in Python. Other values are handed
// back as they are.
py::object gaps_as_none(py::handle v);

// A new trace object of plotly's graph objects, read through the module alias
// `_go` at the call: `_go.<type>(**props)`.
py::object trace(const char *type, const py::dict &props);
// {"x": [], "y": [], "z": []}, three new lists: the partial trace of an empty table.
py::dict empty_xyz();

// --------------------------------------------------------- reading inputs
// `d[key]` with Python's own KeyError.
py::object item(py::handle d, const char *key);
py::object get(py::handle d, py::handle key);
// `seq[i]` with Python's own IndexError.
py::object at(py::handle seq, Py_ssize_t i);
// `key in d`.
bool has(py::handle d, const char *key);
// The coordinates a layer draws at: `NodeCoordDispDict` when AllDataDict holds
// that key, else `NodeCoordDict`. (Update functions read `NodeCoordDispDict`
// with `item` and no fallback.)
py::object drawn_coords(py::handle AllDataDict);
// `v == []`.
bool is_empty_list(py::handle v);
// `v == {}`.
bool is_empty_dict(py::handle v);

// Calls f(py::handle) for every item of an iterable, list and tuple read directly.
template <typename F>
void each(py::handle seq, F &&f) {
    if (PyList_CheckExact(seq.ptr()) || PyTuple_CheckExact(seq.ptr())) {
        py::object fast = py::reinterpret_steal<py::object>(PySequence_Fast(seq.ptr(), ""));
        if (!fast) throw py::error_already_set();
        Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
        for (Py_ssize_t i = 0; i < n; ++i) {
            // the length is read again each round, as Python's own loop does
            if (i >= PySequence_Fast_GET_SIZE(fast.ptr())) break;
            py::object v = py::reinterpret_borrow<py::object>(PySequence_Fast_GET_ITEM(fast.ptr(), i));
            f(py::handle(v));
        }
        return;
    }
    for (py::handle v : py::iter(py::reinterpret_borrow<py::object>(seq))) f(v);
}
// The items of an iterable as a vector (one read, then plain C++ loops).
std::vector<py::object> items(py::handle seq);

// Items 0, 1 and 2 of a node's coordinate entry: the Python objects themselves
// (for str() texts and staging), their numbers read on demand.
struct Point {
    py::object v[3];
    double num(int i) const;  // float(v[i]); TypeError for a non-number
};
// `coords[tag][0..2]`: KeyError for a missing tag, IndexError for a short entry.
Point point(py::handle coords, py::handle tag);
// Items 0, 1 and 2 of one coordinate entry.
Point point_of(py::handle entry);
// A point of computed floats.
Point point(double x, double y, double z);

// The two node tags of an element: `i, j = EleTagNodes[tag]` with Python's
// ValueError when the entry does not hold exactly two.
std::pair<py::object, py::object> two_nodes(py::handle ele_tag_nodes, py::handle tag);

// Membership and first position among a list of tags, by equality as Python's
// `in` and `list.index` test it. Dense integral tags (the normal case) are
// answered from a table built once, other hashable ones from a dict of first
// positions; only unhashable ones fall back to comparing one by one.
class TagIndex {
public:
    TagIndex() = default;
    explicit TagIndex(py::handle seq);
    bool contains(py::handle tag) const { return first(tag) >= 0; }
    // Position of the first entry equal to `tag`, or -1.
    Py_ssize_t first(py::handle tag) const;
    Py_ssize_t size() const { return static_cast<Py_ssize_t>(items_.size()); }

private:
    bool key_of(py::handle tag, long long &key) const;
    Py_ssize_t scan(py::handle tag) const;
    std::vector<py::object> items_;
    bool integral_ = true;       // every entry an exact int or an integral float
    long long lo_ = 0;           // dense table: first_[key - lo_]
    std::vector<Py_ssize_t> first_;
    py::object hashed_;          // otherwise a dict of each entry to its first position
};

// The user datum of a tag: `data[tags.index(tag)]` when `tag in tags`.
class UserData {
public:
    UserData(py::handle tags, py::handle data) : index_(tags), data_(py::reinterpret_borrow<py::object>(data)) {}
    // Appends "UserData: " and str(datum) (format(datum, "") when `format`) when the tag has one.
    void append(std::string &out, py::handle tag, bool format = false) const;

private:
    TagIndex index_;
    py::object data_;
};

// ------------------------------------------------------------------ texts
// str(v) appended as UTF-8; ints and floats formatted in C++ exactly as Python does.
void append_str(std::string &out, py::handle v);
// format(v, "") appended (the same as str() for int, float and str).
void append_format(std::string &out, py::handle v);
py::str to_py(const std::string &s);
// The fonts and hover boxes of the layers: {"family": "Balto", "size": size, "color": color}
// and {"bgcolor": bg, "bordercolor": border, "font": font(14, text)}.
py::dict font(int size, const char *color);
py::dict hoverlabel(const char *bg, const char *border, const char *text);
// "NodeTag: <tag><br>Coord: [x, y, z]<br><br>" and, for a tag with a user
// datum, "UserData: <datum>" (values in str() form).
std::string node_hover(py::handle tag, const Point &p, const UserData &user);

// ------------------------------------------------------- per-tag styles
// A layer's private copy of a per-tag style dictionary: a new dict of the
// argument's items() (AttributeError for None), never the caller's.
class Style {
public:
    explicit Style(py::handle d);
    // setdefault("default", fallback): a caller's own "default" wins.
    void complete(py::handle fallback);
    // copy[tag] when tag is a key of the copy, else copy["default"].
    py::object operator()(py::handle tag) const;
    py::object fallback() const;  // copy["default"]
    const py::dict &dict() const { return copy_; }

private:
    py::dict copy_;
};

// ---------------------------------------------------------------- columns
// One staged column. `array()` gives what pandas makes of the same list (an
// int64 or float64 array on the common numeric paths, None as NaN; otherwise
// the list itself for pandas to infer). Plain ints and floats are kept as
// numbers, anything else as the object itself.
class Column {
public:
    Column() = default;
    Column(Column &&o) noexcept;
    Column &operator=(Column &&o) noexcept;
    Column(const Column &) = delete;
    Column &operator=(const Column &) = delete;
    ~Column();

    void reserve(size_t n) { cells_.reserve(n); }
    void add(py::handle v);  // the value as it stands
    void add(double v);      // a computed number (a Python float)
    void gap();              // None: a separator row
    size_t size() const { return cells_.size(); }

    py::object array() const;  // for the staging table
    py::list list() const;     // the values as a list, None at gaps
    py::tuple tuple() const;   // tuple(df[col]) as plotly stores it (plain Python scalars)

private:
    struct Cell {
        enum Type : unsigned char { Float, Int, Gap, Object } type;
        union {
            double d;
            long long i;
            PyObject *o;  // owned
        };
    };
    enum Kind { kNone, kInt, kFloat, kObject };
    void note(Kind k) { kind_ = k > kind_ ? k : kind_; }
    void release();
    PyObject *value(const Cell &c) const;   // a new reference to the cell's Python value
    double number(const Cell &c) const;     // the cell as float64

    std::vector<Cell> cells_;
    Kind kind_ = kNone;  // the dtype pandas would give the cells so far
    bool any_value_ = false;
    bool objects_ = false;  // some cell owns a reference
};

// x, y and z columns filled together, so a separator reaches all three.
struct XYZ {
    Column x, y, z;
    void reserve(size_t n) { x.reserve(n), y.reserve(n), z.reserve(n); }
    void add(const Point &p) { x.add(p.v[0]), y.add(p.v[1]), z.add(p.v[2]); }
    void add(double a, double b, double c) { x.add(a), y.add(b), z.add(c); }
    void gap() { x.gap(), y.gap(), z.gap(); }
    size_t size() const { return x.size(); }
};

// ---------------------------------------------------------- staging table
// The columns of one trace staged in `_pdDataFrame({name: column, ...})`, the
// module alias read at build time. Columns are read back by name; `filled()`
// is the table's `empty` comparing equal to False.
class Stage {
public:
    void add(const char *name, Column &&c);
    void add(const char *name, py::object value);  // a ready list or a string repeated by pandas
    void add(XYZ &&p, const char *x, const char *y, const char *z);
    Stage &build();
    bool filled() const;
    py::object operator[](const char *name) const;  // df[name]
    // tuple(df[name]); built from the column itself while `_pdDataFrame` is pandas'.
    py::tuple tuple(const char *name) const;
    const py::object &frame() const { return df_; }

private:
    const Column *find(const char *name) const;
    std::vector<std::pair<std::string, Column>> cols_;
    std::vector<std::pair<std::string, py::object>> ready_;
    std::vector<std::string> order_;
    py::object df_;
};

// ------------------------------------------------ shortened element ends
// The layers' private coordinate copy (`_copy(coords)`): entries may be
// replaced without touching the caller's dictionaries. While `_copy` is the
// standard deepcopy only the replaced entries are kept, in a dict of their own.
class CoordCopy {
public:
    explicit CoordCopy(py::handle coords);
    Point at(py::handle tag) const;
    void set(py::handle tag, double x, double y, double z);

private:
    py::object base_;
    py::dict moved_;
    bool own_ = false;  // base_ is a real copy made by a rebound `_copy`
};
// The two-node element ends pulled towards each other on the copy, as the
// rigid-link and zero-length layers draw them: for `Shrink_Size` not equal
// to 1, f = 1 - Shrink_Size (Python's subtraction, so TypeError for a
// non-number) and, element by element in `TwoHeadElements` order, both ends
// move by f/2 of the current span. Returns f, or Shrink_Size itself when
// nothing moved.
py::object shrink_two_node_ends(CoordCopy &copy, py::handle AllDataDict, py::handle ele_tag_nodes,
                                py::handle Shrink_Size);

}  // namespace tessel::kit
