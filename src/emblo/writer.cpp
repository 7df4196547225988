#include "emblo/writer.hpp"

#include "emblo/logo.hpp"

namespace emblo {

lumora::ModuleGlobals G;

void kill_data() {
    // Imported at each call: loading _Emblo imports nothing.
    py::module_ os = py::module_::import("os");
    py::object ospath = os.attr("path");
    // The platform's separator, so the file lands inside the package folder on every system.
    py::object folder = ospath.attr("dirname")(G.get("__file__"));
    py::object path = folder + os.attr("sep") + py::str("LumoraLogo.png");
    py::bytes data(reinterpret_cast<const char *>(kLogoPng), kLogoPngSize);

    // Written beside the target and renamed over it, so a reader never sees a short file.
    py::tuple made = py::module_::import("tempfile").attr("mkstemp")(
        py::arg("prefix") = ".LumoraLogo.", py::arg("suffix") = ".tmp", py::arg("dir") = folder);
    py::object fd = made[0], tmp = made[1];
    try {
        py::object f = os.attr("fdopen")(fd, "wb");
        try {
            f.attr("write")(data);
        } catch (...) {
            f.attr("close")();
            throw;
        }
        f.attr("close")();
        os.attr("chmod")(tmp, 0644);  // mkstemp's 0600 would hide the logo from other users
        os.attr("replace")(tmp, path);
    } catch (py::error_already_set &e) {
        py::error_scope keep;  // the write error is the one the caller sees
        try {
            os.attr("unlink")(tmp);
        } catch (py::error_already_set &) {
        }
        throw;
    }
}

}  // namespace emblo
