#include "tessel/collect/tclfile.hpp"

#include <charconv>

#include "common/pysem.hpp"

namespace tessel::collect {

namespace {

// White space as Python's str.split sees it, within ASCII.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f'); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !is_space(s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Plain decimal words are converted here; anything else (inf, nan, digit
// separators, non-ASCII digits) goes to Python's own float() or int(), so
// that exactly what Python accepts is accepted.
bool plain_float(std::string_view w, double &out) {
    if (w.empty() || w.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
    if (w[0] == '+') {
        w.remove_prefix(1);
        if (w.empty() || w[0] == '-' || w[0] == '+') return false;
    }
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

bool plain_int(std::string_view w, long long &out) {
    size_t digits = w.size() - ((!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0);
    if (digits == 0 || digits > 18 || w.find_first_not_of("0123456789", w.size() - digits) != std::string_view::npos)
        return false;
    if (w[0] == '+') w.remove_prefix(1);
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

// Python's int() of the text, within the range of a tag.
bool python_int(std::string_view w, long long &out) {
    PyObject *i = PyNumber_Long(py::str(std::string(w)).ptr());
    if (i) {
        out = PyLong_AsLongLong(i);
        Py_DECREF(i);
    }
    if (!i || PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return true;
}

}  // namespace

TclFile::TclFile(py::handle name) {
    text_ = lumora::read_whole(name).cast<std::string>();
    name_ = lumora::str(name);
    std::string_view all(text_);
    while (!all.empty()) {
        size_t nl = all.find('\n');
        lines_.push_back(all.substr(0, nl));
        if (nl == std::string_view::npos) break;
        all.remove_prefix(nl + 1);
    }
}

void TclFile::fail(PyObject *type, size_t line, const std::string &what) const {
    PyErr_SetString(type, ("TCL data file '" + name_ + "', line " + std::to_string(line) + ": " + what).c_str());
    throw py::error_already_set();
}

TclFile::Record TclFile::record(std::string_view marker, size_t line) const {
    std::string_view rest = lines_[line].substr(marker.size());
    // The marker is followed by one separator; a line that runs straight on
    // ("%NodeCoord%15: ...") is no record we could read safely.
    if (!rest.empty() && !is_space(rest[0]))
        fail(PyExc_ValueError, line + 1, "no blank after the marker " + std::string(marker));
    if (!rest.empty()) rest.remove_prefix(1);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        fail(PyExc_IndexError, line + 1, std::string(marker) + " record without a colon");
    std::string_view values = rest.substr(colon + 1);
    values = values.substr(0, values.find(':'));
    return {line + 1, rest.substr(0, colon), values};
}

template <typename F>
void TclFile::each_record(std::string_view marker, F &&f) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].substr(0, marker.size()) == marker) f(record(marker, i));
}

long long TclFile::tag_of(const Record &r) const {
    long long tag;
    if (!plain_int(trim(r.tag), tag) && !python_int(r.tag, tag))
        fail(PyExc_ValueError, r.line, "tag '" + std::string(r.tag) + "' is not a usable integer");
    return tag;
}

Floats TclFile::floats_of(std::string_view text, const Record &r) const {
    Floats out;
    for (std::string_view w : words(text)) {
        double v;
        if (!plain_float(w, v)) {
            PyObject *f = PyFloat_FromString(py::str(std::string(w)).ptr());
            if (!f) {
                PyErr_Clear();
                fail(PyExc_ValueError, r.line, "value '" + std::string(w) + "' is not a number");
            }
            v = PyFloat_AS_DOUBLE(f);
            Py_DECREF(f);
        }
        out.push_back(v);
    }
    return out;
}

template <typename V, typename Parse>
TagTable<V> TclFile::table(std::string_view marker, Parse &&parse) const {
    TagTable<V> t;
    each_record(marker, [&](const Record &r) {
        long long tag = tag_of(r);
        t.put(tag, parse(r));
    });
    return t;
}

TagTable<Floats> TclFile::floats(std::string_view marker) const {
    return table<Floats>(marker, [&](const Record &r) { return floats_of(r.values, r); });
}

TagTable<Ints> TclFile::ints(std::string_view marker) const {
    return table<Ints>(marker, [&](const Record &r) {
        Ints vals;
        for (std::string_view w : words(r.values)) {
            long long v;
            if (!plain_int(w, v) && !python_int(w, v))
                fail(PyExc_ValueError, r.line, "value '" + std::string(w) + "' is not a usable integer");
            vals.push_back(v);
        }
        return vals;
    });
}

TagTable<Groups> TclFile::groups(std::string_view marker) const {
    return table<Groups>(marker, [&](const Record &r) {
        Groups g;
        std::string_view rest = r.values;
        while (true) {
            size_t comma = rest.find(',');
            g.push_back(floats_of(rest.substr(0, comma), r));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return g;
    });
}

Floats TclFile::first_values(std::string_view marker) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].substr(0, marker.size()) == marker) {
            Record r = record(marker, i);
            return floats_of(r.values, r);
        }
    PyErr_SetString(PyExc_IndexError,
                    ("TCL data file '" + name_ + "' holds no " + std::string(marker) + " record").c_str());
    throw py::error_already_set();
}

}  // namespace tessel::collect
