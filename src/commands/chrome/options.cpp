/*
 * Vets a figure command's options after they are bound. It takes TCL_datafile from the leftover
 * keywords and warns about any other leftover keyword. It then checks Shrink_Size and
 * RGquivers_size and builds three tag-to-style dictionaries. option_steps runs these steps in that
 * order and collects their results in a Vetted, while fill_hover pads the hover data on its own.
 */
#include <algorithm>

#include "commands/chrome/chrome.hpp"
#include "common/snapshot.hpp"

namespace chrome {
using lumora::eq;
using lumora::print;

py::object tcl_datafile(const py::dict &kwargs) {
    // The dict holds only the keywords that name no signature option; an absent TCL_datafile gives
    // the empty str.
    if (kwargs.contains("TCL_datafile")) return kwargs["TCL_datafile"];
    return py::str("");
}

void warn_unknown_keywords(const py::dict &kwargs) {
    py::list names;
    // A name's own __eq__ may change the dict: its pairs are held first.
    py::str tcl("TCL_datafile");
    for (const auto &item : lumora::dict_items(kwargs))
        if (!eq(item.first, tcl)) names.append(item.first);
    if (names.empty()) return;
    print(std::string("Check Arguments syntax. These arguments syntax are not correct or are not as this command "
                      "argument: ") +
          lumora::repr(names));
}

static bool is_number(py::handle v) { return lumora::is_exact_int(v) || lumora::is_exact_float(v); }

py::object vet_shrink_size(py::object value) {
    // This is a Python equality test, so 1.0 and True also return unchanged, without the type
    // check.
    if (eq(value, py::int_(1))) return value;
    if (!is_number(value)) {
        print("Shrink_Size argument takes only an int or float value!");
        return py::int_(1);
    }
    // Both bounds are inclusive: 0 and 0.5 pass, while 1.5 or -0.2 prints the message and gives
    // the int 1.
    if (value < py::int_(0) || value > py::int_(1)) {
        print("Shrink_Size argument takes only a value between 0 and 1!");
        return py::int_(1);
    }
    return value;
}

// A value that is no exact int or float becomes 0, with no message.
py::object vet_rgquivers_size(py::object value) { return is_number(value) ? value : py::int_(0); }

// One style dictionary from its tag option and value option.
static py::dict style_dict(py::handle tags, py::handle values, bool (*single)(py::handle), const char *message) {
    py::dict d;
    // A single value becomes the entry for every tag, so tags [] with values "red" gives
    // {"default": "red"}.
    if (single(values)) d["default"] = values;
    if (eq(tags, py::list())) return d;
    // On a length mismatch the message is printed and any "default" entry found above is still
    // returned.
    if (py::len(tags) != py::len(values)) {
        print(message);
        return d;
    }
    // Tag by tag with the value at the same place. Hashing a tag runs its own code, which may
    // change either list: both are read once, and the pairs end with the shorter of the two.
    py::tuple t = lumora::snapshot(tags), v = lumora::snapshot(values);
    py::dict paired;
    const size_t n = std::min(t.size(), v.size());
    for (size_t k = 0; k < n; ++k)
        if (PyDict_SetItem(paired.ptr(), t[k].ptr(), v[k].ptr()) < 0) throw py::error_already_set();
    return paired;
}

StyleDicts style_dicts(const Bound &b) {
    StyleDicts s;
    s.nodes_color = style_dict(b["Nodes_color_tag"], b["Nodes_color"], lumora::is_exact_str,
                               "Length of Nodes_color_tag and Nodes_color are not equal, so defined colors are not "
                               "considered");
    s.ele_color = style_dict(b["Element_color_tag"], b["Elements_color"], lumora::is_exact_str,
                             "Length of Element_color_tag and Elements_color are not equal, so defined colors are not "
                             "considered");
    s.nodes_size = style_dict(b["Nodes_Size_tag"], b["Nodes_Size"], lumora::is_exact_int,
                              "Length of Nodes_Size_tag and Nodes_Size are not equal, so defined sized are not "
                              "considered");
    return s;
}

py::object fill_hover(py::handle tags, py::object data) {
    if (eq(tags, py::list())) return py::list();
    // The list is extended in place, so tags of length 3 with data ['a'] leave data as ['a', '',
    // '']; longer data is untouched.
    lumora::pad_with_empty_strings(data, py::len(tags));
    return data;
}

Vetted option_steps(const Bound &b) {
    Vetted v;
    v.tcl_datafile = tcl_datafile(b.kwargs());
    warn_unknown_keywords(b.kwargs());
    if (b.has("Shrink_Size")) v.shrink_size = vet_shrink_size(b["Shrink_Size"]);
    v.rgquivers_size = vet_rgquivers_size(b["RGquivers_size"]);
    v.styles = style_dicts(b);
    return v;
}

}  // namespace chrome
