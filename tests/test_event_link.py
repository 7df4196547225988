"""The event link Ambrel fetches once when it loads, served here from 127.0.0.1."""
import ast
import http.server
import os
import subprocess
import sys
import threading

import pytest

from lumora import Ambrel

FALLBACK = "OpenSees Verandel"
HEAD = "x" * 32  # the cut drops 32 characters in front of the title
LINK_HEAD = "y" * 37  # and 37 in front of the link


def page(title, link):
    # repr(bytes) adds b' in front and ' at the end; the cut drops 2 in front and 5 at the end
    return f"<html><br>{HEAD}{title}<br>{LINK_HEAD}  {link} </a>".encode()


@pytest.fixture
def server():
    """A local event page; `serve(body)` sets its answer to POST, `hang()` makes it never answer."""
    state = {"body": b"", "hang": threading.Event(), "posts": []}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            state["posts"].append(self.rfile.read(int(self.headers.get("Content-Length", 0))))
            if state["hang"].is_set():
                state["release"].wait(30)
                return
            self.send_response(404 if state.get("status") else 200)
            self.send_header("Content-Length", str(len(state["body"])))
            self.end_headers()
            self.wfile.write(state["body"])

        def log_message(self, *args):
            pass

    state["release"] = threading.Event()
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.daemon_threads = True
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    state["url"] = f"http://127.0.0.1:{httpd.server_address[1]}/event"
    yield state
    state["release"].set()
    httpd.shutdown()
    httpd.server_close()


def load(url):
    """(_Event, _EventLink) of a fresh process that loads Ambrel with LUMORA_EVENT_URL set."""
    pkg = os.path.dirname(os.path.dirname(Ambrel.__file__))
    env = dict(os.environ, PYTHONPATH=pkg, LUMORA_EVENT_URL=url, LUMORA_DOCS_URL="https://docs.example.org/")
    code = "from lumora import Ambrel; print('EVENT', repr((Ambrel._Event, Ambrel._EventLink)))"
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True, timeout=60)
    (line,) = [x for x in out.stdout.splitlines() if x.startswith("EVENT ")]
    return ast.literal_eval(line[6:])


def test_no_address_means_no_request_and_the_fallback():
    if os.environ.get("LUMORA_EVENT_URL"):
        pytest.skip("an event address is set for this run")
    assert Ambrel.url == ""
    assert Ambrel._Event == FALLBACK and Ambrel._EventLink.startswith("https://")


@pytest.mark.parametrize("body, expected", [
    (page("Lumora Days 2027", "https://example.org/days"), ("Lumora Days 2027", "https://example.org/days")),
    # bytes outside printable ASCII are cut in their escaped form; the title is shown as text
    (page("Caf\xe9 <b>&</b>", "https://example.org/x").replace(b"\xc3\xa9", b"\xe9"),
     ("Caf\\xe9 &lt;b&gt;&amp;&lt;/b&gt;", "https://example.org/x")),
    (page("It's", "http://example.org/a?b=1"), ("It&#x27;s", "http://example.org/a?b=1")),
    # a link that could leave its attribute, or is no web address, gives the fallback
    (page("Evil", "https://example.org/\"onmouseover=\"x"), (FALLBACK, "https://docs.example.org/")),
    (page("Evil", "javascript:alert(1)"), (FALLBACK, "https://docs.example.org/")),
    (page("Evil", "https://example.org/<script>"), (FALLBACK, "https://docs.example.org/")),
    # fewer than two <br> in the cut text
    (b"<html><br>only one piece", (FALLBACK, "https://docs.example.org/")),
    (b"", (FALLBACK, "https://docs.example.org/")),
])
def test_answers_are_cut_escaped_and_checked(server, body, expected):
    server["body"] = body
    assert load(server["url"]) == expected
    assert server["posts"] == [b""]


def test_the_status_is_not_looked_at(server):
    server["body"], server["status"] = page("Gone", "https://example.org/gone"), 404
    assert load(server["url"]) == ("Gone", "https://example.org/gone")


@pytest.mark.parametrize("url", ["http://127.0.0.1:9/none", "not a url"])
def test_unreachable_pages_give_the_fallback(url):
    assert load(url) == (FALLBACK, "https://docs.example.org/")


def test_a_page_that_never_answers_does_not_hang_the_import(server):
    server["hang"].set()
    assert load(server["url"]) == (FALLBACK, "https://docs.example.org/")
