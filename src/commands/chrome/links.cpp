/*
 * Picks the documentation address, binds imported Python objects as attributes of a module, and
 * loads the logo helpers. The address comes from LUMORA_DOCS_URL only when that value passes
 * is_safe_link, and from the built-in constant otherwise. load_logo imports two names from the
 * sibling _Emblo module, calls _KillData once, and then records the logo's path beside the
 * module's own file.
 */
#include <cstdlib>

#include "commands/chrome/chrome.hpp"

namespace chrome {

const char *const kDocsLink = "https://lumora.readthedocs.io/";

bool is_safe_link(const std::string &link) {
    std::string rest;
    if (link.rfind("https://", 0) == 0)
        rest = link.substr(8);
    else if (link.rfind("http://", 0) == 0)
        rest = link.substr(7);
    else
        return false;
    if (rest.empty()) return false;
    // Every byte after the scheme is checked: space and control bytes, DEL, quotes, backtick and
    // angle brackets each reject the link.
    for (unsigned char c : rest)
        if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '<' || c == '>') return false;
    return true;
}

std::string docs_link() {
    const char *env = std::getenv("LUMORA_DOCS_URL");
    if (env && is_safe_link(env)) return env;
    return kDocsLink;
}

void alias(py::module_ &m, const char *name, const char *module, const char *attr) {
    py::object v = py::module_::import(module);
    if (attr) v = v.attr(attr);
    py::setattr(m, name, v);
}

py::str logo_path(py::handle module_file) {
    py::module_ os = py::module_::import("os");
    // The logo sits beside the module file, so "/pkg/Oscilla.so" gives "/pkg/LumoraLogo.png" where
    // os.sep is "/".
    return py::str(os.attr("path").attr("dirname")(module_file) + os.attr("sep") + py::str("LumoraLogo.png"));
}

void load_logo(py::module_ &m) {
    py::object kl = lumora::import_sibling(m, "_Emblo", "_KillData");
    py::setattr(m, "_kl", kl);
    py::setattr(m, "_LogoPng", lumora::import_sibling(m, "_Emblo", "_LogoPng"));
    // _KillData runs only after both imported names are stored on the module.
    kl();
    py::setattr(m, "_Logpath", logo_path(m.attr("__file__")));
}

}  // namespace chrome
