// The event link of the model figure, fetched once when the module loads.
#include <cstdlib>

#include <pybind11/eval.h>

#include "commands/ambrel/ambrel.hpp"

namespace ambrel {

namespace {

// An import must never hang on a slow event page, nor swell on a large one: the whole
// request (name lookup, connect, headers, redirects and body) ends by this deadline, and
// at most kEventCap bytes of the page, counted after any decompression, are kept. A title
// and a link need a few hundred bytes.
constexpr double kEventTimeout = 3.0;
constexpr long kEventCap = 256 * 1024;
// Decoded bytes asked for per read; it also bounds what one read can inflate to in memory.
constexpr long kEventPiece = 4096;

// fetch(post, url, seconds, cap, piece): the body of the page at `url`, or None when the
// request fails, passes the deadline or passes the cap.
//
// Name lookup and a server that trickles its headers cannot be bounded by socket timeouts,
// so the request runs on a daemon thread that the import waits for until the deadline and
// then leaves behind; the thread touches only its own objects and stops reading at the
// deadline. It is written in Python because CPython ends a daemon thread that is still
// running at interpreter exit by unwinding its stack without the GIL, which C++ frames
// holding Python objects do not survive.
//
// The response hook runs on every answer, each redirect included, before requests reads
// any body itself: so every body on the way is bounded, and a chain of redirects ends at
// the deadline. read1 returns what has arrived instead of waiting for a full piece, so a
// page that trickles cannot hold the thread long past the deadline; older urllib3 lacks it.
const char *const kFetchSource = R"py(
import threading, time

def fetch(post, url, seconds, cap, piece):
    deadline = time.monotonic() + seconds
    result = {}

    def read_capped(response):
        raw = response.raw
        read = getattr(raw, "read1", raw.read)
        pieces, total = [], 0
        while True:
            if time.monotonic() >= deadline:
                raise TimeoutError("the event page is too slow")
            data = read(piece, decode_content=True)
            if not data:
                return b"".join(pieces)
            total += len(data)
            if total > cap:
                raise ValueError("the event page is too large")
            pieces.append(data)

    def hook(response, **kwargs):
        try:
            result["body"] = read_capped(response)
        except BaseException:
            response.close()
            raise

    def work():
        try:
            left = deadline - time.monotonic()
            if left > 0:
                post(url, data="", timeout=(left, left), stream=True, hooks={"response": hook}).close()
                result["content"] = result["body"]
        except Exception:
            pass

    thread = threading.Thread(target=work, name="lumora-event", daemon=True)
    thread.start()
    thread.join(max(deadline - time.monotonic(), 0))
    return None if thread.is_alive() else result.get("content")
)py";

py::object fetch_page(py::module_ &m, py::object url) {
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    ns["__name__"] = m.attr("__name__");
    py::exec(kFetchSource, ns);
    return ns["fetch"](m.attr("_post"), url, kEventTimeout, kEventCap, kEventPiece);
}

}  // namespace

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
            py::object content = fetch_page(m, url);
            if (!content.is_none()) {
                auto [title, href] = cut_event(content);
                // The page is outside our control: its link goes into an href only when it is a
                // plain http(s) address, and its title is shown as text, never as markup.
                if (chrome::is_safe_link(py::str(href))) {
                    event = py::module_::import("html").attr("escape")(title);
                    link = href;
                }
            }
        } catch (py::error_already_set &e) {
            if (!e.matches(PyExc_Exception)) throw;
        }
    }
    py::setattr(m, "_Event", event);
    py::setattr(m, "_EventLink", link);
}

}  // namespace ambrel
