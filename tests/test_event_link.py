"""The event link Ambrel fetches once when it loads, served here from 127.0.0.1."""
import ast
import http.server
import os
import subprocess
import sys
import threading
import zlib

import pytest

from lumora import Ambrel

FALLBACK = "OpenSees Verandel"
DOCS = "https://docs.example.org/"
HEAD = "x" * 32  # the cut drops 32 characters in front of the title
LINK_HEAD = "y" * 37  # and 37 in front of the link
DEADLINE = 3  # seconds the whole request may take
CAP = 256 * 1024  # decoded bytes of the page that are read at most


def page(title, link, size=None):
    # repr(bytes) adds b' in front and ' at the end; the cut drops 2 in front and 5 at the end.
    # `size` pads the page with blanks, which the link's strip drops, to exactly that many bytes.
    head, tail = f"<html><br>{HEAD}{title}<br>{LINK_HEAD}  {link} ".encode(), b"</a>"
    return head + b" " * (size - len(head) - len(tail) if size else 0) + tail


def gzipped(title, link, size):
    """page(title, link, size) gzip-compressed without holding the decoded page in memory."""
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    head, tail = page(title, link)[:-4], b"</a>"
    out, blanks = [z.compress(head)], size - len(head) - len(tail)
    for n in [1 << 20] * (blanks >> 20) + [blanks & ((1 << 20) - 1)]:
        out.append(z.compress(b" " * n))
    return b"".join(out + [z.compress(tail), z.flush()])


@pytest.fixture
def server():
    """A local event page answering POST with state["body"] and state["headers"].

    `hang` set: it never answers. `trickle` "body" or "headers": it sends that part a little at a
    time over a minute. `redirects` n: the first n requests are redirected back to the page
    after `hop_delay` seconds, each redirect carrying `redirect_body` and `redirect_headers`.
    """
    state = {"body": b"", "headers": {}, "hang": threading.Event(), "release": threading.Event(), "posts": [],
             "trickle": None, "redirects": 0, "hop_delay": 0, "redirect_body": b"", "redirect_headers": {}}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            state["posts"].append(self.rfile.read(int(self.headers.get("Content-Length", 0))))
            if state["hang"].is_set():
                state["release"].wait(30)
                return
            try:
                if len(state["posts"]) <= state["redirects"]:
                    if state["release"].wait(state["hop_delay"]):
                        return
                    self.answer(307, state["redirect_body"], {"Location": state["url"], **state["redirect_headers"]})
                elif state["trickle"] == "headers":
                    self.wfile.write(b"HTTP/1.0 200 OK\r\n")
                    for _ in range(60):
                        if self.drip(b"X-Pad: 1\r\n", 1.0):
                            return
                    self.wfile.write(b"Content-Length: %d\r\n\r\n%s" % (len(state["body"]), state["body"]))
                elif state["trickle"] == "body":
                    self.answer(404 if state.get("status") else 200, b"", {}, length=len(state["body"]))
                    for i in range(len(state["body"])):
                        if self.drip(state["body"][i:i + 1], 60 / len(state["body"])):
                            return
                else:
                    self.answer(404 if state.get("status") else 200, state["body"], state["headers"])
            except OSError:
                pass  # the client gave up on the page

        def answer(self, status, body, headers, length=None):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body) if length is None else length))
            for name, value in headers.items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()

        def drip(self, data, pause):
            """Waits `pause`, then sends `data`; True when the test is over."""
            if state["release"].wait(pause):
                return True
            self.wfile.write(data)
            self.wfile.flush()
            return False

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.daemon_threads = True
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    state["url"] = f"http://127.0.0.1:{httpd.server_address[1]}/event"
    yield state
    state["release"].set()
    httpd.shutdown()
    httpd.server_close()


def load(url, timed=False):
    """(_Event, _EventLink) of a fresh process that loads Ambrel with LUMORA_EVENT_URL set.

    With `timed`, also the seconds the load of Ambrel itself took, its outside packages and
    siblings loaded beforehand, which leaves mostly the event request.
    """
    pkg = os.path.dirname(os.path.dirname(Ambrel.__file__))
    env = dict(os.environ, PYTHONPATH=pkg, LUMORA_EVENT_URL=url, LUMORA_DOCS_URL=DOCS)
    code = ("import time, plotly.graph_objects, plotly.offline, openseespy.opensees, requests, lumora._Tessel\n"
            "start = time.monotonic()\n"
            "from lumora import Ambrel\n"
            "print('EVENT', repr((Ambrel._Event, Ambrel._EventLink, time.monotonic() - start)))")
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True, timeout=60)
    (line,) = [x for x in out.stdout.splitlines() if x.startswith("EVENT ")]
    event, link, seconds = ast.literal_eval(line[6:])
    return ((event, link), seconds) if timed else (event, link)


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
    (page("Evil", "https://example.org/\"onmouseover=\"x"), (FALLBACK, DOCS)),
    (page("Evil", "javascript:alert(1)"), (FALLBACK, DOCS)),
    (page("Evil", "https://example.org/<script>"), (FALLBACK, DOCS)),
    # fewer than two <br> in the cut text
    (b"<html><br>only one piece", (FALLBACK, DOCS)),
    (b"", (FALLBACK, DOCS)),
])
def test_answers_are_cut_escaped_and_checked(server, body, expected):
    server["body"] = body
    assert load(server["url"]) == expected
    assert server["posts"] == [b""]


def test_the_status_is_not_looked_at(server):
    server["body"], server["status"] = page("Gone", "https://example.org/gone"), 404
    assert load(server["url"]) == ("Gone", "https://example.org/gone")


def test_a_redirect_is_followed(server):
    server["body"], server["redirects"] = page("Moved", "https://example.org/moved"), 1
    assert load(server["url"]) == ("Moved", "https://example.org/moved")
    assert server["posts"] == [b"", b""]


@pytest.mark.parametrize("url", ["http://127.0.0.1:9/none", "not a url"])
def test_unreachable_pages_give_the_fallback(url):
    assert load(url) == (FALLBACK, DOCS)


def test_a_page_that_never_answers_does_not_hang_the_import(server):
    server["hang"].set()
    assert load(server["url"]) == (FALLBACK, DOCS)


@pytest.mark.parametrize("slow", [
    {"trickle": "body"},  # one byte every half second
    {"trickle": "headers"},  # one header line a second
    {"redirects": 25, "hop_delay": 2.0},  # each redirect answered in time, the chain not
])
def test_a_page_slower_than_the_deadline_gives_the_fallback_at_the_deadline(server, slow):
    # Each page would give its event after about a minute; the load gives up at the deadline.
    server.update(slow, body=page("Slow", "https://example.org/slow"))
    result, seconds = load(server["url"], timed=True)
    assert result == (FALLBACK, DOCS)
    assert seconds < DEADLINE + 3


@pytest.mark.parametrize("size, gzip, on_redirect, event", [
    (CAP, False, False, True),
    (CAP + 1, False, False, False),
    # the cap counts decoded bytes: these answers are a few hundred bytes and 64 KB on the wire
    (CAP, True, False, True),
    (64 << 20, True, False, False),
    # a redirect's own body is held to the cap as well
    (64 << 20, True, True, False),
])
def test_a_page_larger_than_the_cap_gives_the_fallback(server, size, gzip, on_redirect, event):
    body, headers = (gzipped("Big", "https://example.org/big", size), {"Content-Encoding": "gzip"}) if gzip else \
        (page("Big", "https://example.org/big", size), {})
    if on_redirect:
        server.update(redirects=1, redirect_body=body, redirect_headers=headers, body=page("Big", "https://example.org/big"))
    else:
        server.update(body=body, headers=headers)
    assert load(server["url"]) == (("Big", "https://example.org/big") if event else (FALLBACK, DOCS))
