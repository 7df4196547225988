// Reader of the TCL data file: marker lines written by the OpenSees TCL
// export procedure, each "<marker> <tag>: <values>".
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessel/tessel.hpp"

namespace tessel::collect {

// Records of one marker by tag, in the order in which each tag first appears;
// a later record of a tag replaces its values and keeps its place.
template <typename V>
struct TagTable {
    std::vector<long long> tags;
    std::vector<V> values;

    void put(long long tag, V &&v) {
        auto [it, fresh] = index_.try_emplace(tag, tags.size());
        if (fresh) {
            tags.push_back(tag);
            values.push_back(std::move(v));
        } else {
            values[it->second] = std::move(v);
        }
    }
    // The values of `tag`; KeyError naming the tag when the file has no record of it.
    const V &at(long long tag) const;
    const V *find(long long tag) const {
        auto it = index_.find(tag);
        return it == index_.end() ? nullptr : &values[it->second];
    }

private:
    std::unordered_map<long long, size_t> index_;
};

using Floats = std::vector<double>;
using Ints = std::vector<long long>;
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
    long long tag_of(const Record &r) const;
    Floats floats_of(std::string_view text, const Record &r) const;
    [[noreturn]] void fail(PyObject *type, size_t line, const std::string &what) const;

    std::string name_;
    std::string text_;
    std::vector<std::string_view> lines_;
};

template <typename V>
const V &TagTable<V>::at(long long tag) const {
    if (const V *v = find(tag)) return *v;
    PyErr_SetObject(PyExc_KeyError, py::int_(tag).ptr());
    throw py::error_already_set();
}

}  // namespace tessel::collect
