#include "tessel/collect/tclfile.hpp"

#include <charconv>

#include "common/pysem.hpp"

namespace tessel::collect {

namespace {

// The code point that starts at s[i] of valid UTF-8 text; `len` gets its byte count.
char32_t code_point(std::string_view s, size_t i, size_t &len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        len = 1;
        return c;
    }
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    len = n;
    return cp;
}

// White space as str.split() sees it: Python's own table, for every code
// point (the no-break space and \x1c to \x1f included).
bool space_at(std::string_view s, size_t i, size_t &len) { return Py_UNICODE_ISSPACE(code_point(s, i, len)); }

// str.split() without an argument.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0, len = 1;
    while (i < s.size()) {
        while (i < s.size() && space_at(s, i, len)) i += len;
        size_t j = i;
        while (j < s.size() && !space_at(s, j, len)) j += len;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

py::str text_of(std::string_view s) {
    return py::reinterpret_steal<py::str>(
        [&] {
            PyObject *u = PyUnicode_DecodeUTF8(s.data(), Py_ssize_t(s.size()), nullptr);
            if (!u) throw py::error_already_set();
            return u;
        }());
}

// The text as Python writes it in a message, its control characters escaped.
std::string shown(std::string_view s) { return lumora::repr(text_of(s)); }

// Python's int() or float() of the text, or an empty object when Python
// refuses it (only a ValueError is taken as a refusal).
py::object python_number(std::string_view s, bool integer) {
    py::str text = text_of(s);
    PyObject *v = integer ? PyNumber_Long(text.ptr()) : PyFloat_FromString(text.ptr());
    if (!v) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError)) throw py::error_already_set();
        PyErr_Clear();
        return py::object();
    }
    return py::reinterpret_steal<py::object>(v);
}

// The blanks int() strips around its text. Only these: int() refuses \x1c
// to \x1f, which str.split() takes for white space; the non-ASCII white space
// it also strips never reaches the quick road below.
bool int_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// int(text) for plain decimal text of at most 18 digits, between such
// blanks; empty for anything else, which Python's own int() then reads.
py::object plain_int(std::string_view w) {
    while (!w.empty() && int_blank(w.front())) w.remove_prefix(1);
    while (!w.empty() && int_blank(w.back())) w.remove_suffix(1);
    bool minus = !w.empty() && w[0] == '-';
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
    if (w.empty() || w.size() > 18 || w.find_first_not_of("0123456789") != std::string_view::npos) return {};
    long long v = 0;
    std::from_chars(w.data(), w.data() + w.size(), v);
    return py::int_(minus ? -v : v);
}

// float(word) for a word of plain decimal or exponent notation; false for
// anything else (inf, nan, digit separators, non-ASCII digits, a value out
// of the double range), which Python's own float() then reads.
bool plain_float(std::string_view w, double &out) {
    if (w.empty() || w.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
    if (w[0] == '+') {
        w.remove_prefix(1);
        if (w.empty() || w[0] == '-' || w[0] == '+') return false;
    }
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

}  // namespace

TclFile::TclFile(py::handle name) {
    text_ = lumora::read_whole(name).cast<std::string>();
    name_ = lumora::str(name);
    // Lines as the text file gives them: its universal line breaks are all "\n" by now.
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
    // The marker is followed by one separator, any white space character; a
    // line that runs straight on ("%NodeCoord%15: ...") is no record we could
    // read safely.
    if (!rest.empty()) {
        size_t len;
        if (!space_at(rest, 0, len))
            fail(PyExc_ValueError, line + 1, "no blank after the marker " + std::string(marker));
        rest.remove_prefix(len);
    }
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

// int() of the whole tag text, the blanks around it included.
py::object TclFile::tag_of(const Record &r) const {
    py::object tag = plain_int(r.tag);
    if (!tag) tag = python_number(r.tag, true);
    if (!tag) fail(PyExc_ValueError, r.line, "tag " + shown(r.tag) + " is not an integer");
    return tag;
}

// float() of every word of str.split().
Floats TclFile::floats_of(std::string_view text, const Record &r) const {
    Floats out;
    for (std::string_view w : words(text)) {
        double v;
        if (!plain_float(w, v)) {
            py::object f = python_number(w, false);
            if (!f) fail(PyExc_ValueError, r.line, "value " + shown(w) + " is not a number");
            v = PyFloat_AS_DOUBLE(f.ptr());
        }
        out.push_back(v);
    }
    return out;
}

template <typename V, typename Parse>
TagTable<V> TclFile::table(std::string_view marker, Parse &&parse) const {
    TagTable<V> t;
    each_record(marker, [&](const Record &r) {
        py::object tag = tag_of(r);
        t.put(std::move(tag), parse(r));
    });
    return t;
}

TagTable<Floats> TclFile::floats(std::string_view marker) const {
    return table<Floats>(marker, [&](const Record &r) { return floats_of(r.values, r); });
}

// int() of every word of str.split().
TagTable<Ints> TclFile::ints(std::string_view marker) const {
    return table<Ints>(marker, [&](const Record &r) {
        Ints vals;
        for (std::string_view w : words(r.values)) {
            py::object v = plain_int(w);
            if (!v) v = python_number(w, true);
            if (!v) fail(PyExc_ValueError, r.line, "value " + shown(w) + " is not an integer");
            vals.push_back(std::move(v));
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
