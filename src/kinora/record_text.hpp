// The text of one recorded step: a displacement mapping as Python's json.dumps writes it, and
// back. Both directions have a C++ road for the form the recorder writes (integer tags, flat
// sequences of ints and floats); anything else is left to Python's json module, so every
// record reads and writes exactly as json would.
#pragma once

#include "common/pysem.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinora {
namespace py = pybind11;

// Appends json.dumps(disp) to `out` and returns true, or returns false (leaving `out` as it
// was) when `disp` holds anything but an exact dict of exact-int tags to exact tuples or lists
// of exact ints and floats; the caller then asks json itself.
bool dump_step(py::handle disp, std::string &out);

// Recorded steps held in C++ until they are handed out, one Python dictionary at a time.
// A record in the recorder's own form is parsed here, without Python and on several threads
// for a long file; any other record is kept as the object json.loads made of it, to be
// converted when handed out.
class StepTable {
public:
    // Parses every piece; `loads` is json.loads, called in file order for the pieces the C++
    // reader does not take (all of them unless `fast`). A piece that json refuses raises its
    // JSONDecodeError, so the first bad record in the file is the one reported.
    void parse(const std::vector<std::string_view> &pieces, py::handle loads, bool fast);
    std::size_t size() const { return records_.size(); }
    // Recorded step `i`: tag int(name) to tuple(values), in member order.
    py::dict step(std::size_t i) const;

    // One record as the C++ reader holds it.
    struct Columns {
        std::vector<long long> tags;
        std::vector<std::size_t> ends;  // one past each node's values
        std::vector<double> values;
        std::vector<unsigned char> is_int;  // the value was written as an integer (exact in a double)
    };

private:
    struct Record {
        Columns columns;
        bool fast = false;
        py::object slow;  // json.loads result of a piece the C++ reader left alone
    };
    std::vector<Record> records_;
};

// The pieces of `text` before each "%%" (the text after the last one is no record).
std::vector<std::string_view> record_pieces(std::string_view text);
// Non-overlapping occurrences of "%%", as str.count counts them.
std::size_t record_count(std::string_view text);

}  // namespace kinora
