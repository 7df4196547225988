/*
 * Builds each command's Python-style calling signature from an ordered list of option names and
 * binds a call's arguments to it. Each default is taken from the command's own table first and
 * from the shared table otherwise. A Bound holds one value per option, in signature order, plus
 * the keywords that match no option. Every lookup by name goes through Signature::index, which is
 * a linear scan. Default::make creates its object on each call.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/chrome/chrome.hpp"
#include "common/snapshot.hpp"

namespace chrome {

py::object Default::make() const {
    switch (kind) {
        case None: return py::none();
        case True: return py::bool_(true);
        case False: return py::bool_(false);
        case Int: return py::int_(i);
        case Float: return py::float_(f);
        case Str: return py::str(s);
        // A new list is made on each call, so one call that changes its default list does not
        // change the next call's default.
        case List: return py::list();
    }
    return py::none();
}

Signature::Signature(const char *func, std::vector<Param> params) : func_(func), params_(std::move(params)) {}

namespace {

// Looked up by name while the commands' signatures are built at load, so it is made on first
// use rather than at this library's own static initialisation.
const std::vector<Param> &shared_options() {
    // Option names match exactly, case included, so Nodes_Size and Element_color_tag must be
    // spelled as they appear here.
    static const std::vector<Param> table{
        {"plotmode", d_int(3)},
        {"dt", d_float(0.01)},
        {"scale_factor", d_int(1)},
        {"mode_number", d_int(1)},
        {"round_digit", d_int(4)},
        {"draw_wire_shadow", d_bool(true)},
        {"draw_nodes", d_bool(true)},
        {"show_nodes_tag", d_bool(false)},
        {"show_elemens_tag", d_bool(false)},
        {"onhover_message", d_bool(false)},
        {"fig_width", d_int(1000)},
        {"fig_height", d_int(800)},
        {"elements_data_tag", d_list()},
        {"elements_data", d_list()},
        {"nodes_data_tag", d_list()},
        {"nodes_data", d_list()},
        {"TCL_datafile", d_str("")},
        {"image_type", d_none()},
        {"image_filename", d_str("Lumora")},
        {"recorderfilename", d_str("HalcRecorder.txt")},
        {"quivers_size", d_none()},
        {"tresholdslist", d_none()},
        {"plot_fibers", d_bool(false)},
        {"plot_integration_points", d_bool(false)},
        {"plot_legends", d_bool(false)},
        {"vertical_axis", d_int(3)},
        {"show_constrained", d_bool(false)},
        {"not_show_retained_list", d_list()},
        {"constrained_size", d_int(6)},
        {"RGquivers_size", d_int(0)},
        {"Nodes_color_tag", d_list()},
        {"Nodes_color", d_list()},
        {"Element_color_tag", d_list()},
        {"Elements_color", d_list()},
        {"Nodes_Size_tag", d_list()},
        {"Nodes_Size", d_list()},
        {"Elements_width", d_int(3)},
        {"supports_size", d_none()},
        {"show_supports_desc", d_bool(true)},
        {"Shrink_Size", d_int(1)},
    };
    return table;
}

const Param *find(const std::vector<Param> &params, const char *name) {
    for (const Param &p : params)
        if (std::string(p.name) == name) return &p;
    return nullptr;
}

}  // namespace

Signature command_signature(const char *func, std::initializer_list<const char *> names,
                            std::initializer_list<Param> own) {
    const std::vector<Param> mine(own);
    std::vector<Param> params;
    params.reserve(names.size());
    for (const char *name : names) {
        // The command's own table is searched first, so Oscilla's title default comes from its own
        // list.
        const Param *p = find(mine, name);
        if (!p) p = find(shared_options(), name);
        // A name found in neither table throws while the signature is built; for a global such as
        // kSignature, that happens when the library loads.
        if (!p) throw std::logic_error(std::string(func) + " names option " + name + " with no default");
        // The parameters follow the order of names and not the order of either table, and
        // positional arguments fill them in that order.
        params.push_back({name, p->dflt});
    }
    // Each own default must name an option in names, so an unused own default is caught at build
    // time too.
    for (const Param &p : mine)
        if (std::find_if(names.begin(), names.end(), [&](const char *n) { return std::string(n) == p.name; }) ==
            names.end())
            throw std::logic_error(std::string(func) + " gives a default to option " + p.name + " it does not take");
    return Signature(func, std::move(params));
}

int Signature::index(const char *name) const {
    for (size_t k = 0; k < params_.size(); ++k)
        if (std::string(params_[k].name) == name) return static_cast<int>(k);
    return -1;
}

static void type_error(const std::string &msg) {
    PyErr_SetString(PyExc_TypeError, msg.c_str());
    throw py::error_already_set();
}

Bound Signature::bind(const py::args &args, const py::kwargs &kwargs) const {
    const size_t n = params_.size();
    // Every option has a default, so only an excess of positional arguments is refused, with the
    // wording Python itself uses.
    if (args.size() > n)
        type_error(std::string(func_) + "() takes from 0 to " + std::to_string(n) + " positional arguments but " +
                   std::to_string(args.size()) + " were given");
    Bound b;
    b.sig_ = this;
    b.values_.resize(n);
    std::vector<bool> given(n, false);
    for (size_t k = 0; k < args.size(); ++k) {
        // Positional argument k fills option k.
        b.values_[k] = py::reinterpret_borrow<py::object>(args[k]);
        given[k] = true;
    }
    // Storing a further keyword hashes its name, which runs the own __hash__ of a str subclass:
    // the pairs are held here, not borrowed from a dict that code could empty meanwhile.
    for (const auto &[name, value] : lumora::dict_items(kwargs)) {
        // The name is compared by its text, but an unmatched keyword is kept under its original
        // key object.
        std::string key = py::str(name);
        int k = index(key.c_str());
        if (k < 0) {
            b.kwargs_[name] = value;
            continue;
        }
        // The option was already filled, either by position or by an earlier key with the same
        // text.
        if (given[k]) type_error(std::string(func_) + "() got multiple values for argument '" + key + "'");
        b.values_[k] = value;
        given[k] = true;
    }
    for (size_t k = 0; k < n; ++k)
        if (!given[k]) b.values_[k] = params_[k].dflt.make();
    return b;
}

std::string Signature::doc() const {
    std::string s = std::string(func_) + "(";
    for (const Param &p : params_) {
        s += p.name;
        s += "=";
        // With Oscilla this gives text such as "Oscilla(plotmode=3, scale_factor=1, ...,
        // Shrink_Size=1, **kwargs)".
        s += lumora::repr(p.dflt.make());
        s += ", ";
    }
    return s + "**kwargs)";
}

py::object Bound::operator[](const char *name) const {
    int k = sig_->index(name);
    // An unknown name here is a slip in the calling C++ code, so it is a logic_error and not a
    // Python KeyError.
    if (k < 0) throw std::logic_error(std::string(sig_->func()) + " has no option " + name);
    return values_[k];
}

void Bound::set(const char *name, py::object value) {
    int k = sig_->index(name);
    if (k < 0) throw std::logic_error(std::string(sig_->func()) + " has no option " + name);
    values_[k] = std::move(value);
}

}  // namespace chrome
