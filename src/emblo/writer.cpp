#include "emblo/writer.hpp"

#include "emblo/logo.hpp"

namespace emblo {

lumora::ModuleGlobals G;

py::bytes logo_png() { return py::bytes(reinterpret_cast<const char *>(kLogoPng), kLogoPngSize); }

namespace {

// Whether the file at `path` holds exactly `logo`. A missing or unreadable file does not.
// At most one byte past the logo is read: a longer file differs whatever it holds.
bool holds(py::handle path, const py::bytes &logo) {
    try {
        return lumora::read_whole(path, "rb", Py_ssize_t(kLogoPngSize) + 1).equal(logo);
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_OSError)) throw;
        return false;
    }
}

// Writes `data` to a temporary file beside `path` and renames it over `path`, so that a
// reader never sees a short file. Any failure removes the temporary file and raises.
void write_replacing(const py::module_ &os, py::handle folder, py::handle path, const py::bytes &data) {
    // In a folder that cannot be written this raises before any file exists.
    py::tuple made = py::module_::import("tempfile").attr("mkstemp")(
        py::arg("prefix") = ".LumoraLogo.", py::arg("suffix") = ".tmp", py::arg("dir") = folder);
    py::object fd = made[0], tmp = made[1];
    try {
        py::object f;
        try {
            f = os.attr("fdopen")(fd, "wb");
        } catch (...) {
            os.attr("close")(fd);
            throw;
        }
        try {
            f.attr("write")(data);
        } catch (...) {
            f.attr("close")();
            throw;
        }
        f.attr("close")();
        os.attr("chmod")(tmp, 0644);  // mkstemp's 0600 would hide the logo from other users
        os.attr("replace")(tmp, path);
    } catch (...) {
        try {
            os.attr("unlink")(tmp);
        } catch (py::error_already_set &) {
        }
        throw;
    }
}

}  // namespace

void kill_data() {
    // Imported at each call: loading _Emblo imports nothing.
    py::module_ os = py::module_::import("os");
    py::object ospath = os.attr("path");
    // The platform's separator, so the file lands inside the package folder on every system.
    py::object folder = ospath.attr("dirname")(G.get("__file__"));
    py::object path = folder + os.attr("sep") + py::str("LumoraLogo.png");
    py::bytes data = logo_png();

    // Rewritten only when needed: a read-only install that already holds the logo loads, and
    // processes starting side by side do not replace the file under each other's readers.
    if (holds(path, data)) return;
    try {
        write_replacing(os, folder, path, data);
    } catch (py::error_already_set &e) {
        // A read-only folder, a full disk: the figures embed the compiled-in image instead.
        if (!e.matches(PyExc_OSError)) throw;
    }
}

}  // namespace emblo
