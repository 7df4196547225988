// Reader of the TCL data file: marker lines written by the OpenSees TCL
// export procedure, each "<marker> <tag>: <values>". Tags and values are
// converted exactly as Python's int() and float() convert them, and values
// are separated as str.split() separates words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessel/tessel.hpp"

namespace tessel::collect {

// Records of one marker by tag, in the order in which each tag first appears;
// a later record of a tag replaces its values and keeps its place. Tags are
// Python ints of any size.
template <typename V>
struct TagTable {
    std::vector<py::object> tags;
    std::vector<V> values;

    void put(py::object tag, V &&v) {
        Py_ssize_t at = position(tag);
        if (at >= 0) {
            values[size_t(at)] = std::move(v);
            return;
        }
        index_[tag] = py::int_(tags.size());
        tags.push_back(std::move(tag));
        values.push_back(std::move(v));
    }
    const V *find(py::handle tag) const {
        Py_ssize_t at = position(tag);
        return at >= 0 ? &values[size_t(at)] : nullptr;
    }

private:
    // -1 when absent. An int key's hash and equality run no code of the caller's.
    Py_ssize_t position(py::handle tag) const {
        PyObject *at = PyDict_GetItemWithError(index_.ptr(), tag.ptr());
        if (!at) {
            if (PyErr_Occurred()) throw py::error_already_set();
            return -1;
        }
        return PyLong_AsSsize_t(at);
    }
    py::dict index_;
};

using Floats = std::vector<double>;
using Ints = std::vector<py::object>;  // Python ints of any size
using Groups = std::vector<Floats>;

class TclFile {
public:
    // Opens the file by name as text (platform encoding, universal line
    // breaks), reads it whole and closes it again, also when reading fails.
    explicit TclFile(py::handle name);

    TagTable<Floats> floats(std::string_view marker) const;
    TagTable<Ints> ints(std::string_view marker) const;
    // "%eleAxis%": comma-separated groups of floats.
    TagTable<Groups> groups(std::string_view marker) const;
    // The values of the first record of `marker`, its tag unread; IndexError
    // when the file holds none.
    Floats first_values(std::string_view marker) const;

private:
    struct Record {
        size_t line;              // 1-based, for messages
        std::string_view tag;     // text before the first colon
        std::string_view values;  // text between the first and the second colon
    };
    template <typename F>
    void each_record(std::string_view marker, F &&f) const;
    template <typename V, typename Parse>
    TagTable<V> table(std::string_view marker, Parse &&parse) const;
    Record record(std::string_view marker, size_t line) const;
    py::object tag_of(const Record &r) const;
    Floats floats_of(std::string_view text, const Record &r) const;
    [[noreturn]] void fail(PyObject *type, size_t line, const std::string &what) const;

    std::string name_;
    std::string text_;  // UTF-8
    std::vector<std::string_view> lines_;
};

}  // namespace tessel::collect
