#include <stdexcept>

#include "commands/chrome/chrome.hpp"

namespace chrome {

py::object Default::make() const {
    switch (kind) {
        case None: return py::none();
        case True: return py::bool_(true);
        case False: return py::bool_(false);
        case Int: return py::int_(i);
        case Float: return py::float_(f);
        case Str: return py::str(s);
        case List: return py::list();
    }
    return py::none();
}

Signature::Signature(const char *func, std::vector<Param> params) : func_(func), params_(std::move(params)) {}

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
    if (args.size() > n)
        type_error(std::string(func_) + "() takes from 0 to " + std::to_string(n) + " positional arguments but " +
                   std::to_string(args.size()) + " were given");
    Bound b;
    b.sig_ = this;
    b.values_.resize(n);
    std::vector<bool> given(n, false);
    for (size_t k = 0; k < args.size(); ++k) {
        b.values_[k] = py::reinterpret_borrow<py::object>(args[k]);
        given[k] = true;
    }
    for (auto item : kwargs) {
        std::string key = py::str(item.first);
        int k = index(key.c_str());
        if (k < 0) {
            b.kwargs_[item.first] = item.second;
            continue;
        }
        if (given[k]) type_error(std::string(func_) + "() got multiple values for argument '" + key + "'");
        b.values_[k] = py::reinterpret_borrow<py::object>(item.second);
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
        s += lumora::repr(p.dflt.make());
        s += ", ";
    }
    return s + "**kwargs)";
}

py::object Bound::operator[](const char *name) const {
    int k = sig_->index(name);
    if (k < 0) throw std::logic_error(std::string(sig_->func()) + " has no option " + name);
    return values_[k];
}

void Bound::set(const char *name, py::object value) {
    int k = sig_->index(name);
    if (k < 0) throw std::logic_error(std::string(sig_->func()) + " has no option " + name);
    values_[k] = std::move(value);
}

}  // namespace chrome
