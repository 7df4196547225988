// The frame every figure command shares: module loading, the option steps and the
// figure chrome (opening and closing). Linked into Ambrel, Oscilla, Bendra, Kinora
// and Vigilan; each module passes its own globals, so every alias (`_go`, `_plot`,
// `_iplot`, `_disp`, `_kl`, `_LogoPng`, `_base64`, `_Logpath`) is read from THAT module at the
// moment of use and a script or a test can rebind it.
//
// A command's road, in order:
//
//     chrome::refresh_logo(G);                                 // opening 1: _kl()
//     py::object title = chrome::link_title(b["title"]);      // opening 2
//     chrome::Vetted v = chrome::option_steps(b);              // option steps 1-5
//     v.elements_data = chrome::fill_hover(b["elements_data_tag"], b["elements_data"]);  // step 6
//     py::object fig = chrome::new_figure(G, b["plotmode"], chrome::kCommandModes);      // opening 4-5
//     ... collect, frame, draw ...
//     chrome::close_figure(G, fig, title, b["fig_width"], b["fig_height"], chrome::Look{});  // closing 1-6
//     ... a command's own annotation (closing 7) ...
//     chrome::output(G, fig, b["plotmode"], b["image_type"], b["image_filename"]);     // closing 8-9
//
// `b` is the command's arguments bound by a chrome::Signature. The closing steps are
// also exported one by one for commands that reorder or leave some out.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/pysem.hpp"

namespace chrome {
namespace py = pybind11;
using lumora::ModuleGlobals;

// ---------------------------------------------------------------------------
// Links

// The product documentation address: $LUMORA_DOCS_URL when it is set to a safe
// link (see is_safe_link), else kDocsLink. Read at each use.
extern const char *const kDocsLink;
std::string docs_link();

// An http(s) address that can stand inside an HTML attribute as it is: it starts
// with "http://" or "https://", has something after it, and holds no quote, blank,
// control character or angle bracket.
bool is_safe_link(const std::string &link);

// ---------------------------------------------------------------------------
// Module load

// m.<alias> = import(module)[.attr]; e.g. alias(m, "_iplot", "plotly.offline", "iplot").
void alias(py::module_ &m, const char *name, const char *module, const char *attr = nullptr);

// Load steps of the logo: imports `_KillData` of the sibling module _Emblo as `_kl` and
// its `_LogoPng` under the same name, calls `_kl` once (which writes the logo file where
// the folder allows) and sets `_Logpath`. Errors propagate.
void load_logo(py::module_ &m);

// The logo file path of a module: its folder, the platform's separator, "LumoraLogo.png".
// Names the same file _KillData writes.
py::str logo_path(py::handle module_file);

// ---------------------------------------------------------------------------
// Command signatures: named parameters with defaults, then further keywords.

struct Default {
    enum Kind { None, True, False, Int, Float, Str, List } kind;
    long long i = 0;
    double f = 0;
    const char *s = nullptr;
    py::object make() const;  // a list default is a fresh empty list at each call
};
inline Default d_none() { return {Default::None}; }
inline Default d_bool(bool v) { return {v ? Default::True : Default::False}; }
inline Default d_int(long long v) { return {Default::Int, v}; }
inline Default d_float(double v) { return {Default::Float, 0, v}; }
inline Default d_str(const char *v) { return {Default::Str, 0, 0, v}; }
inline Default d_list() { return {Default::List}; }

struct Param {
    const char *name;
    Default dflt;
};

class Bound;

class Signature {
public:
    Signature(const char *func, std::vector<Param> params);
    // Python's own binding rules: too many positionals and a parameter given twice
    // raise TypeError with Python's messages; unknown keywords go to kwargs() in order.
    Bound bind(const py::args &args, const py::kwargs &kwargs) const;
    const char *func() const { return func_; }
    const std::vector<Param> &params() const { return params_; }
    int index(const char *name) const;  // -1 when absent
    std::string doc() const;            // "Func(plotmode=3, draw_nodes=True, ..., **kwargs)"

private:
    const char *func_;
    std::vector<Param> params_;
};

// The options the figure commands share, each with the one default every command gives it.
// A command names the options it takes in its own positional order and states only the
// defaults that are its own (`title`, and any option it alone takes). A name with no default
// in either place is a programming error (std::logic_error).
Signature command_signature(const char *func, std::initializer_list<const char *> names,
                            std::initializer_list<Param> own = {});

class Bound {
public:
    // The value of a named parameter; asking for a name the signature lacks is a
    // programming error (std::logic_error).
    py::object operator[](const char *name) const;
    bool has(const char *name) const { return sig_->index(name) >= 0; }
    void set(const char *name, py::object value);
    // The further keywords, in the order the caller gave them.
    const py::dict &kwargs() const { return kwargs_; }

private:
    friend class Signature;
    const Signature *sig_ = nullptr;
    std::vector<py::object> values_;
    py::dict kwargs_;
};

// ---------------------------------------------------------------------------
// Option steps

struct StyleDicts {
    py::dict nodes_color;  // nodes_tag_color_dict
    py::dict ele_color;    // ele_tag_color_dict
    py::dict nodes_size;   // nodes_tag_size_dict
};

struct Vetted {
    py::object tcl_datafile;  // '' when not given
    py::object shrink_size;   // only when the signature has Shrink_Size
    py::object rgquivers_size;
    StyleDicts styles;
};

// Steps 1 to 5 in order: TCL_datafile, the keyword warning, Shrink_Size (when the
// signature has it), RGquivers_size, the three style dictionaries. Step 6 is the
// caller's, with fill_hover, because the commands place it differently.
Vetted option_steps(const Bound &b);

py::object tcl_datafile(const py::dict &kwargs);        // step 1
void warn_unknown_keywords(const py::dict &kwargs);      // step 2 (ignores TCL_datafile)
py::object vet_shrink_size(py::object value);            // step 3
py::object vet_rgquivers_size(py::object value);         // step 4
// Step 5; the three dictionaries from the six colour and size options of `b`.
StyleDicts style_dicts(const Bound &b);
// Step 6 for one pair: a new empty list when `tags` equals [], else `data` itself,
// extended in place with '' up to the length of `tags`.
py::object fill_hover(py::handle tags, py::object data);

// ---------------------------------------------------------------------------
// Figure chrome, opening

// Opening step 1: `_kl()` of the module.
void refresh_logo(const ModuleGlobals &G);
// Opening step 2: '<a href="DOCS"> {title}</a>', the title in Python's format.
py::str link_title(py::handle title);

// The figure class per `plotmode` (compared with ==): `widget` modes give
// `_go.FigureWidget`, `plain` modes `_go.Figure`.
struct FigureModes {
    std::vector<int> widget;
    std::vector<int> plain;
};
extern const FigureModes kCommandModes;  // 1-3 widget, 4-6 plain (Ambrel, Oscilla, Bendra)

// Opening steps 4 and 5: the new empty figure with a white plot background. A
// `plotmode` outside the modes raises ValueError naming the accepted values.
py::object new_figure(const ModuleGlobals &G, py::handle plotmode, const FigureModes &modes);
// The same check alone, for a command that collects data before it makes the figure.
void check_plotmode(py::handle plotmode, const FigureModes &modes);

// ---------------------------------------------------------------------------
// Figure chrome, closing

// Positions and sizes that differ per command; the defaults are the model figure's.
struct Look {
    double title_y = 0.99;
    int title_size = 25;
    double logo_x = 0.01, logo_y = 0.91;
    double overlay_x = 0.01, overlay_y = 0.91;
};

// Closing steps 1 to 6, each a separate update of the figure.
void close_figure(const ModuleGlobals &G, py::handle fig, py::handle linked_title, py::handle fig_width,
                  py::handle fig_height, const Look &look);

void title_block(py::handle fig, py::handle linked_title, double y, int size, py::handle fig_width,
                 py::handle fig_height);                                                  // step 1
void show_legend(py::handle fig);                                                        // step 2
void scene_axes(py::handle fig);                                                         // step 3
void zero_margins(py::handle fig);                                                       // step 4
// Step 5. The image is `_LogoPng()` while `_Logpath` names the module's own logo file
// (identical to that file wherever it could be written), else the file `_Logpath` names.
void embed_logo(const ModuleGlobals &G, py::handle fig, double x, double y);
void docs_overlay(py::handle fig, double x, double y);                                   // step 6

// Closing step 8: {'toImageButtonOptions': {'format': .., 'filename': ..}, 'displaylogo': False}.
py::dict export_config(py::handle image_type, py::handle image_filename);
// The HTML file name: image_filename cut before its first '.', plus ".html".
py::object html_name(py::handle image_filename);

// Closing steps 8 and 9: 1 or 4 `fig.show(config=)`; 2 or 5 `_iplot(fig, image=,
// filename=, config=)`; 3 or 6 `_plot(fig, image=, filename=html_name, config=)`;
// 7 or 8 `_disp(fig)` (the live figure only). Other values do nothing.
void output(const ModuleGlobals &G, py::handle fig, py::handle plotmode, py::handle image_type,
            py::handle image_filename);

// ---------------------------------------------------------------------------
// The road between opening and closing

// Binds each named function of the sibling _Tessel into m under the same name.
void import_tessel(py::module_ &m, std::initializer_list<const char *> names);

// A command's guard: runs `body`; a Python Exception (or a C++ error) raised inside
// is swallowed and `message` printed. KeyboardInterrupt and SystemExit pass through.
// Returns whether the body ran to its end.
template <class F>
bool guard(const char *message, F &&body) {
    try {
        body();
        return true;
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_Exception)) throw;
    } catch (std::exception &) {
    }
    lumora::print(message);
    return false;
}

// [smallest, largest] of each of the three coordinates over the values of a
// node-to-coordinates mapping, each extreme the first value that reaches it.
struct Ranges {
    py::list x, y, z;
};
Ranges ranges(py::handle coords);
// _SetBoudaries, then _Setzoom, of the module, on the three ranges and DimNumb.
void frame(const ModuleGlobals &G, py::handle fig, const Ranges &r, py::handle dim_numb);
// Whether every node of `coords` (a node-to-coordinates mapping) has three
// finite coordinates. plotly cannot frame a NaN or an infinity, and drops the
// elements of a node placed there without a word (a diverged analysis gives
// exactly that): the first such node is reported, with `kind` naming what its
// coordinates are, as "Err: node 7 has a coordinate that is not finite: nan",
// and the answer is false, on which the command ends without a figure.
inline constexpr const char *kCoordinate = "coordinate";
inline constexpr const char *kDisplaced = "displaced coordinate";
bool finite_nodes(py::handle coords, const char *kind);
// Frames the scene around `data[coords_key]` (the coordinates the command draws
// at). A model without nodes has no scene, nor has one with a node that is not
// finite (in NodeCoordDict or at the drawn coordinates): prints that and
// answers false, and the command ends without a figure.
bool frame_model(const ModuleGlobals &G, py::handle fig, py::handle data, const char *coords_key);

// The arguments the element layers share, after the option steps.
struct LayerArgs {
    py::object show_elemens_tag, draw_nodes, show_nodes_tag, nodes_data_tag, nodes_data, elements_data_tag,
        elements_data, onhover_message;
    StyleDicts styles;
    py::object elements_width, shrink_size;
    // fig, data, then the eleven shared values; `sized` adds Elements_width and Shrink_Size.
    py::tuple element_args(py::handle fig, py::handle data, bool sized) const;
};
// Fills the LayerArgs from the options of `b`, the vetted values and the two hover lists.
LayerArgs layer_args(const Bound &b, const Vetted &v, py::object elements_data, py::object nodes_data);

// One element layer (`_PlotZeroLengthElements`, `_PlotTwoHeadElements` with the two
// sizes; `_PlotShellElements`, `_PlotVolumeElements` without), plotgray False. Unguarded.
void element_layer(const ModuleGlobals &G, const char *name, py::handle fig, py::handle data, const LayerArgs &a);

// The last layers of the deformed-shape and mode-shape figures, each in its own guard:
// the legend (without integration points and fibres), the links, the supports.
void legend_links_supports(const ModuleGlobals &G, py::handle fig, py::handle data, const Bound &b, const Vetted &v,
                           const LayerArgs &a);

// A new dict: `base` with every key of `result` put over it.
py::dict merged(py::handle base, py::handle result);

}  // namespace chrome
