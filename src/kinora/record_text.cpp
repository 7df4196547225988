#include "kinora/record_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

namespace kinora {
namespace {

// Ints that a double holds exactly and that json writes as plain digits.
constexpr long long kExactInt = 1LL << 53;

void put_int(long long v, std::string &out) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// float.__repr__: the shortest digits that read back as the same double, in positional form
// for decimal exponents -4 < e <= 16 and as d.ddde+XX otherwise; json spells the three
// non-finite values NaN, Infinity and -Infinity.
void put_float(double v, std::string &out) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char *p = buf, *end = r.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[24];
    int nd = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') digits[nd++] = *p;
    int exp = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp);
    int decpt = exp + 1;  // digits read as 0.d1d2... x 10^decpt
    if (decpt <= -4 || decpt > 16) {
        out += digits[0];
        if (nd > 1) {
            out += '.';
            out.append(digits + 1, nd - 1);
        }
        out += exp < 0 ? "e-" : "e+";
        int a = exp < 0 ? -exp : exp;
        if (a < 10) out += '0';
        put_int(a, out);
    } else if (decpt <= 0) {
        out += "0.";
        out.append(-decpt, '0');
        out.append(digits, nd);
    } else if (decpt >= nd) {
        out.append(digits, nd);
        out.append(decpt - nd, '0');
        out += ".0";
    } else {
        out.append(digits, decpt);
        out += '.';
        out.append(digits + decpt, nd - decpt);
    }
}

bool put_number(PyObject *v, std::string &out) {
    if (PyFloat_CheckExact(v)) {
        put_float(PyFloat_AS_DOUBLE(v), out);
        return true;
    }
    if (PyLong_CheckExact(v)) {
        int overflow = 0;
        long long i = PyLong_AsLongLongAndOverflow(v, &overflow);
        if (overflow) return false;
        put_int(i, out);
        return true;
    }
    return false;
}

// The recorder's reading of one JSON text: an object of integer-named members whose values
// are flat arrays of numbers. Anything outside that form makes it give up, and the piece goes
// to json.loads, which either reads it the same general way or raises its own error.
class FastReader {
public:
    FastReader(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

    // Fills `c` from an empty start; false when the piece is not in the recorder's form.
    bool read(StepTable::Columns &c) {
        ws();
        if (!eat('{')) return false;
        ws();
        if (!eat('}')) {
            for (;;) {
                long long tag;
                if (!key(tag)) return false;
                ws();
                if (!eat(':')) return false;
                ws();
                if (!eat('[')) return false;
                ws();
                if (!eat(']')) {
                    for (;;) {
                        double v;
                        bool integral;
                        if (!number(v, integral)) return false;
                        c.values.push_back(v);
                        c.is_int.push_back(integral);
                        ws();
                        if (eat(']')) break;
                        if (!eat(',')) return false;
                        ws();
                    }
                }
                c.tags.push_back(tag);
                c.ends.push_back(c.values.size());
                ws();
                if (eat('}')) break;
                if (!eat(',')) return false;
                ws();
            }
        }
        ws();
        return p_ == end_;
    }

private:
    void ws() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool eat(char c) {
        if (p_ != end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool is_digit() const { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; }
    bool at(const char *word) const {
        std::size_t n = std::strlen(word);
        return std::size_t(end_ - p_) >= n && std::memcmp(p_, word, n) == 0;
    }

    // "123" or "-123": what int(name) reads as that integer. Any other name (signs, blanks,
    // underscores, escapes, long numbers) is left to Python's int().
    bool key(long long &tag) {
        if (!eat('"')) return false;
        const char *start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        const char *digits = p_;
        while (is_digit()) ++p_;
        if (p_ == digits || p_ - digits > 18) return false;
        auto r = std::from_chars(start, p_, tag);
        if (r.ec != std::errc() || r.ptr != p_) return false;
        return eat('"');
    }

    // A JSON number, read as json does: float(text) when it has a fraction or an exponent,
    // else int(text); NaN, Infinity and -Infinity as floats.
    bool number(double &v, bool &integral) {
        integral = false;
        if (at("NaN")) {
            p_ += 3;
            v = std::nan("");
            return true;
        }
        if (at("Infinity")) {
            p_ += 8;
            v = HUGE_VAL;
            return true;
        }
        if (at("-Infinity")) {
            p_ += 9;
            v = -HUGE_VAL;
            return true;
        }
        const char *start = p_;
        eat('-');
        if (eat('0')) {
        } else if (is_digit()) {
            while (is_digit()) ++p_;
        } else {
            return false;
        }
        bool plain = true;
        if (p_ + 1 < end_ && *p_ == '.' && p_[1] >= '0' && p_[1] <= '9') {
            plain = false;
            ++p_;
            while (is_digit()) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            const char *e = p_ + 1;
            if (e != end_ && (*e == '+' || *e == '-')) ++e;
            if (e != end_ && *e >= '0' && *e <= '9') {
                plain = false;
                p_ = e;
                while (is_digit()) ++p_;
            }
        }
        if (plain) {
            // An int the column cannot hold exactly goes to Python whole.
            long long i;
            auto r = std::from_chars(start, p_, i);
            if (r.ec != std::errc() || r.ptr != p_ || i >= kExactInt || i <= -kExactInt) return false;
            v = double(i);
            integral = true;
            return true;
        }
        auto r = std::from_chars(start, p_, v);
        if (r.ptr != p_) return false;
        // Out of range (float() gives +-inf or a signed zero) is left to json, as anything rare.
        if (r.ec != std::errc()) return false;
        return true;
    }

    const char *p_, *end_;
};

}  // namespace

bool dump_step(py::handle disp, std::string &out) {
    PyObject *d = disp.ptr();
    if (!PyDict_CheckExact(d)) return false;
    std::size_t mark = out.size();
    auto fail = [&] {
        out.resize(mark);
        return false;
    };
    out += '{';
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    bool first = true;
    while (PyDict_Next(d, &pos, &key, &value)) {
        if (!PyLong_CheckExact(key)) return fail();
        int overflow = 0;
        long long tag = PyLong_AsLongLongAndOverflow(key, &overflow);
        if (overflow) return fail();
        if (!first) out += ", ";
        first = false;
        out += '"';
        put_int(tag, out);
        out += "\": [";
        PyObject **items;
        Py_ssize_t n;
        if (PyTuple_CheckExact(value)) {
            items = &PyTuple_GET_ITEM(value, 0);
            n = PyTuple_GET_SIZE(value);
        } else if (PyList_CheckExact(value)) {
            items = PyList_GET_SIZE(value) ? &PyList_GET_ITEM(value, 0) : nullptr;
            n = PyList_GET_SIZE(value);
        } else {
            return fail();
        }
        for (Py_ssize_t i = 0; i < n; ++i) {
            if (i) out += ", ";
            if (!put_number(items[i], out)) return fail();
        }
        out += ']';
    }
    out += '}';
    return true;
}

std::vector<std::string_view> record_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0, at;
    while ((at = text.find("%%", start)) != std::string_view::npos) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    return pieces;
}

std::size_t record_count(std::string_view text) {
    std::size_t n = 0, start = 0, at;
    while ((at = text.find("%%", start)) != std::string_view::npos) {
        ++n;
        start = at + 2;
    }
    return n;
}

void StepTable::parse(const std::vector<std::string_view> &pieces, py::handle loads, bool fast) {
    records_.resize(pieces.size());
    if (fast && !pieces.empty()) {
        // The C++ reader touches no Python object: the pieces are read with the GIL released,
        // split over a few threads when the file is long.
        auto read = [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                Record &r = records_[i];
                r.fast = FastReader(pieces[i]).read(r.columns);
                if (!r.fast) r.columns = Columns();
            }
        };
        std::size_t bytes = 0;
        for (std::string_view piece : pieces) bytes += piece.size();
        std::size_t threads = std::min<std::size_t>({4, std::max(1u, std::thread::hardware_concurrency()),
                                                     pieces.size(), 1 + bytes / (8u << 20)});
        py::gil_scoped_release unlocked;
        std::vector<std::thread> workers;
        std::size_t per = (pieces.size() + threads - 1) / threads;
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back(read, std::min(t * per, pieces.size()), std::min((t + 1) * per, pieces.size()));
        read(0, std::min(per, pieces.size()));
        for (std::thread &w : workers) w.join();
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!records_[i].fast) records_[i].slow = loads(py::str(pieces[i].data(), pieces[i].size()));
}

py::dict StepTable::step(std::size_t i) const {
    const Record &r = records_[i];
    py::dict out;
    if (!r.fast) {
        // int(name) and tuple(array), with Python's own errors for what json gave; the key is
        // converted before the value, as in {int(k): tuple(v) for k, v in ...}.
        py::object to_int = py::module_::import("builtins").attr("int");
        py::object items = r.slow.attr("items")();
        for (py::handle kv : items) {
            py::object k = kv[py::int_(0)], v = kv[py::int_(1)];
            py::object tag = to_int(k);
            PyObject *t = PySequence_Tuple(v.ptr());
            if (!t) throw py::error_already_set();
            out[tag] = py::reinterpret_steal<py::object>(t);
        }
        return out;
    }
    const Columns &c = r.columns;
    std::size_t b = 0;
    for (std::size_t n = 0; n < c.tags.size(); ++n) {
        std::size_t e = c.ends[n];
        py::tuple t(e - b);
        for (std::size_t j = b; j < e; ++j) {
            PyObject *v = c.is_int[j] ? PyLong_FromLongLong((long long)c.values[j]) : PyFloat_FromDouble(c.values[j]);
            if (!v) throw py::error_already_set();
            PyTuple_SET_ITEM(t.ptr(), j - b, v);
        }
        py::int_ tag(c.tags[n]);
        if (PyDict_SetItem(out.ptr(), tag.ptr(), t.ptr()) < 0) throw py::error_already_set();
        b = e;
    }
    return out;
}

}  // namespace kinora
