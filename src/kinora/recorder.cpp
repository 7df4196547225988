// The recorder file: one json.dumps text of the node displacements per analysis step, each
// followed by "%%", all on one line; and the readers that give the steps back.
#include "kinora/kinora.hpp"
#include "kinora/record_text.hpp"

#include <cstdint>
#include <cstring>

namespace kinora {
namespace {

// open(name, mode) in text mode with the platform's encoding, closed before returning also
// when `use` raises.
template <typename Use>
auto with_file(py::handle name, const char *mode, Use &&use) {
    py::object file = py::module_::import("builtins").attr("open")(name, mode);
    try {
        if constexpr (std::is_void_v<decltype(use(file))>) {
            use(file);
            file.attr("close")();
        } else {
            auto result = use(file);
            file.attr("close")();
            return result;
        }
    } catch (...) {
        file.attr("close")();
        throw;
    }
}

// The whole text of the file as text mode reads it. The recorder writes ASCII without line
// breaks, and for such bytes under an ASCII-compatible encoding the text is the bytes
// themselves: they are taken as read, without decoding. Anything else is read again in text
// mode, with its decoding and newline translation (and their errors).
class FileText {
public:
    explicit FileText(py::handle name) {
        with_file(name, "r", [&](py::object &f) {
            py::object raw = f.attr("buffer").attr("read")();
            char *s;
            Py_ssize_t n;
            if (PyBytes_AsStringAndSize(raw.ptr(), &s, &n) < 0) throw py::error_already_set();
            if (plain_ascii(s, n) && ascii_compatible(f.attr("encoding"))) {
                keep_ = raw;
                text_ = {s, std::size_t(n)};
            }
        });
        if (!keep_) {
            py::str text = with_file(name, "r", [](py::object &f) { return py::str(f.attr("read")()); });
            Py_ssize_t n;
            const char *s = PyUnicode_AsUTF8AndSize(text.ptr(), &n);
            if (!s) throw py::error_already_set();
            keep_ = text;
            text_ = {s, std::size_t(n)};
        }
    }
    std::string_view view() const { return text_; }

private:
    static bool plain_ascii(const char *s, Py_ssize_t n) {
        if (std::memchr(s, '\r', n)) return false;
        Py_ssize_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (w & 0x8080808080808080ULL) return false;
        }
        for (; i < n; ++i)
            if ((unsigned char)s[i] >= 0x80) return false;
        return true;
    }
    static bool ascii_compatible(py::handle encoding) {
        static const std::string ascii = [] {
            std::string a;
            for (int c = 0; c < 128; ++c) a += char(c);
            return a;
        }();
        try {
            py::object decoded = py::bytes(ascii).attr("decode")(encoding);
            return py::isinstance<py::str>(decoded) && decoded.cast<std::string>() == ascii;
        } catch (py::error_already_set &) {
            return false;
        }
    }

    py::object keep_;  // the bytes or the str that text_ points into
    std::string_view text_;
};

// Python's `a > b` or `a < b` for any two objects.
bool compare(py::handle a, py::handle b, int op) {
    int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

// The C++ reader and writer stand in for json only while the module's `_json` is json itself.
bool own_json() { return G.unchanged("_json"); }

void recorder_reset(py::handle recorderfilename) {
    // The cache goes first, so it is dropped even when the file cannot be written.
    G.set("_AllDataDict", py::none());
    with_file(recorderfilename, "w", [](py::object &) {});
}

void record(py::handle recorderfilename) {
    py::object model = G.get("_AllDataDict");
    if (model.is_none()) {
        model = G.get("_GetOpsData")("");
        G.set("_AllDataDict", model);
    }
    py::object result = G.get("_GetOpsDisp")(model, py::arg("scale_factor") = 1);
    with_file(recorderfilename, "a", [&](py::object &f) {
        // The whole record exists before anything is written: a step json cannot write
        // leaves the file as it was.
        py::object disp = result["NodeDispDict"];
        std::string text;
        if (!own_json() || !dump_step(disp, text)) text = G.get("_json").attr("dumps")(disp).cast<std::string>();
        text += "%%";
        f.attr("write")(py::str(text));
    });
}

std::size_t recorded_steps(py::handle recorderfilename) {
    return record_count(FileText(recorderfilename).view());
}

py::list read_step_list_all(py::handle recorderfilename) {
    StepTable table;
    read_step_table(recorderfilename, table);
    lumora::PauseCycleCollector pause;
    py::list steps(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) PyList_SET_ITEM(steps.ptr(), i, table.step(i).release().ptr());
    return steps;
}

py::object read_step(py::handle Step, py::handle recorderfilename) {
    FileText text(recorderfilename);
    std::string_view all = text.view();
    py::int_ count(record_count(all));
    if (compare(Step, count, Py_GT) || compare(Step, py::int_(1), Py_LT)) return py::none();
    // pieces[Step - 1], indexed as the list would be: Step's arithmetic need not agree with the
    // comparisons above.
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Subtract(Step.ptr(), py::int_(1).ptr()));
    if (!index) throw py::error_already_set();
    std::vector<std::string_view> pieces = record_pieces(all);
    const std::size_t i = lumora::list_position(index, pieces.size());
    StepTable table;
    table.parse({pieces[i]}, G.get("_json").attr("loads"), own_json());
    return table.step(0);
}

}  // namespace

void read_step_table(py::handle recorderfilename, StepTable &table) {
    FileText text(recorderfilename);
    table.parse(record_pieces(text.view()), G.get("_json").attr("loads"), own_json());
}

void register_recorder(py::module_ &m) {
    const char *file = "HalcRecorder.txt";
    m.attr("_AllDataDict") = py::none();
    m.def("RecorderReset", &recorder_reset, py::arg("recorderfilename") = file);
    m.def("Record", &record, py::arg("recorderfilename") = file);
    m.def("_RecorderReadStep", &read_step, py::arg("Step"), py::arg("recorderfilename") = file);
    m.def("_RecordedSteps", &recorded_steps, py::arg("recorderfilename") = file);
    m.def("_RecorderReadStepListAll", &read_step_list_all, py::arg("recorderfilename") = file);
}

}  // namespace kinora
