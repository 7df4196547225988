// The event link of the model figure, fetched once when the module loads.
#include <cstdlib>

#include "commands/ambrel/ambrel.hpp"

namespace ambrel {
using namespace pybind11::literals;

// An import must never hang on a slow event page.
constexpr double kEventTimeout = 3.0;

void set_event_url(py::module_ &m) {
    const char *env = std::getenv("LUMORA_EVENT_URL");
    py::setattr(m, "url", py::str(env ? env : ""));
}

std::pair<py::object, py::object> cut_event(py::handle content) {
    // The page's answer is read through Python's representation of its bytes:
    // b'...' with escapes, less the first 2 and last 5 characters.
    py::object text = py::repr(content)[py::slice(2, -5, 1)];
    py::list pieces = text.attr("split")("<br>");
    py::object title = pieces[py::int_(1)][py::slice(32, PY_SSIZE_T_MAX, 1)];
    py::object link = pieces[py::int_(2)][py::slice(37, PY_SSIZE_T_MAX, 1)].attr("strip")();
    return {title, link};
}

void fetch_event(py::module_ &m) {
    py::object event = py::str("OpenSees Verandel");
    py::object link = py::str(chrome::docs_link());
    py::object url = m.attr("url");
    if (!url.equal(py::str(""))) {
        try {
            py::object answer = m.attr("_post")(url, "data"_a = "", "timeout"_a = kEventTimeout);
            auto [title, href] = cut_event(answer.attr("content"));
            // The page is outside our control: its link goes into an href only when it is a
            // plain http(s) address, and its title is shown as text, never as markup.
            if (chrome::is_safe_link(py::str(href))) {
                event = py::module_::import("html").attr("escape")(title);
                link = href;
            }
        } catch (py::error_already_set &e) {
            if (!e.matches(PyExc_Exception)) throw;
        }
    }
    py::setattr(m, "_Event", event);
    py::setattr(m, "_EventLink", link);
}

}  // namespace ambrel
