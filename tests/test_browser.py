"""Figures written by the commands, loaded in headless Chromium: plotly must draw the 3-D scene with
no error in the page, and the logo must stay clear of the title. Skipped where no Chromium is
installed (CI installs Debian's)."""
import json
import re
import shutil
import subprocess
from functools import partial

import numpy as np
import pytest
from PIL import Image
from plotly.offline import plot

from collect_models import PORTAL_ELEMENTS, PORTAL_NODES
from lumora import Ambrel, Gantrel, Oscilla

CHROMIUM = next((shutil.which(n) for n in ("chromium", "chromium-browser", "google-chrome") if shutil.which(n)), None)
pytestmark = pytest.mark.skipif(CHROMIUM is None, reason="no chromium binary on this machine")

NODES = {**PORTAL_NODES, 5: [2.0, 1.0, 4.0]}  # the portal frame and a free node

# Collects uncaught errors and console.error calls from the very start of the page ...
WATCH = """<script>window.__lumoraErrors = [];
window.addEventListener('error', function (e) { window.__lumoraErrors.push(String(e.message)); });
var __lumoraConsoleError = console.error;
console.error = function () { window.__lumoraErrors.push(Array.from(arguments).join(' ')); __lumoraConsoleError.apply(console, arguments); };
</script>"""
# ... and reports, once plotly has drawn, what the page holds.
REPORT = """<script>(function poll(n) {
  var gd = document.querySelector('.plotly-graph-div');
  var canvas = gd && gd.querySelector('.gl-container canvas');
  if ((!gd || !gd._fullLayout || !canvas) && n < 200) { return setTimeout(function () { poll(n + 1); }, 50); }
  var out = document.createElement('pre');
  out.id = 'lumora-report';
  out.textContent = JSON.stringify({
    drawn: !!(gd && gd._fullLayout), canvas: !!canvas, scene: !!(gd && gd._fullLayout && gd._fullLayout.scene),
    traces: gd && gd.data ? gd.data.map(function (t) { return t.name || ''; }) : [],
    noWebGL: document.body.innerText.indexOf('WebGL is not supported') >= 0,
    errors: window.__lumoraErrors });
  document.body.appendChild(out);
})(0);</script>"""


def chromium(tmp_path, *args):
    return subprocess.run(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--use-angle=swiftshader",
         "--enable-unsafe-swiftshader", "--disable-dev-shm-usage", f"--user-data-dir={tmp_path / 'profile'}",
         "--hide-scrollbars", "--virtual-time-budget=20000", *args],
        capture_output=True, text=True, timeout=180)


@pytest.fixture
def written(tmp_path, monkeypatch):
    """The HTML files the commands write, with plotly.js beside them rather than inside each."""
    for mod in (Ambrel, Oscilla):
        monkeypatch.setattr(mod, "_plot", partial(plot, auto_open=False, include_plotlyjs="directory"))
    Gantrel.BaseData(NODES, PORTAL_ELEMENTS)
    # an eigenvalue whose period is 0.5535 s, a value a logo over the title once made unreadable
    Gantrel.EigenData([1], [{t: [1.0, 0, 0, 0, 0, 0] for t in NODES}], [128.86])
    return tmp_path


def test_ambrel_html_draws_its_scene_in_chromium(written):
    Ambrel.Ambrel(image_filename="model")
    html = (written / "model.html").read_text()
    page = written / "watched.html"
    page.write_text(html.replace("<head>", "<head>" + WATCH, 1).replace("</body>", REPORT + "</body>", 1))
    run = chromium(written, "--dump-dom", page.as_uri())
    found = re.search(r'<pre id="lumora-report">(.*?)</pre>', run.stdout, re.S)
    assert found, run.stderr[-2000:]
    report = json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&"))
    assert report["errors"] == []
    assert report["drawn"] and report["scene"] and report["canvas"] and not report["noWebGL"]
    assert {"TwoHeadElements", "NodesTrace"} <= set(report["traces"])


# One copy of a figure per part: the part stays visible, everything else of the figure is hidden in
# place (nothing moves), and the page margin is dropped so that page and figure pixels agree.
ONLY = ("<style>body { margin: 0 } .plotly-graph-div * { visibility: hidden !important }"
        " .plotly-graph-div %s { visibility: visible !important }</style>")
PARTS = {"title": ".g-gtitle *", "logo": ".layer-above .imagelayer image"}
WIDTH, HEIGHT = 1000, 800  # the commands' default figure size


def ink_rows(shot, left, top):
    """The rows, in figure pixels, of the figure at (left, top) of the screenshot that hold
    anything darker than a pale tint."""
    box = np.asarray(shot.convert("RGB").crop((left, top, left + WIDTH, top + HEIGHT)), dtype=int)
    return np.nonzero((box.min(axis=2) < 230).any(axis=1))[0]


def test_the_logo_stays_below_the_title(written):
    Ambrel.Ambrel(image_filename="model")
    Oscilla.Oscilla(image_filename="mode", round_digit=4)
    figures = ["model", "mode"]
    frames = []
    for row, name in enumerate(figures):
        html = (written / f"{name}.html").read_text()
        for col, (part, selector) in enumerate(PARTS.items()):
            copy = written / f"{name}-{part}.html"
            copy.write_text(html.replace("<head>", "<head>" + ONLY % selector, 1))
            frames.append(f'<iframe src="{copy.name}" style="position: absolute; left: {col * WIDTH}px; '
                          f'top: {row * HEIGHT}px; width: {WIDTH}px; height: {HEIGHT}px; border: 0"></iframe>')
    grid = written / "grid.html"
    grid.write_text("<!DOCTYPE html><html><body style='margin: 0'>" + "".join(frames) + "</body></html>")
    shot = written / "grid.png"
    run = chromium(written, f"--window-size={len(PARTS) * WIDTH},{len(figures) * HEIGHT}",
                   f"--screenshot={shot}", grid.as_uri())
    assert shot.exists(), run.stderr[-2000:]
    assert "Tn=0.5535 Sec" in (written / "mode.html").read_text()
    for row, name in enumerate(figures):
        with Image.open(shot) as image:
            title, logo = (ink_rows(image, col * WIDTH, row * HEIGHT) for col in range(len(PARTS)))
        assert title.size and logo.size, f"{name}: nothing drawn (title rows {title}, logo rows {logo})"
        assert logo.min() > title.max(), f"{name}: the logo begins at row {logo.min()}, the title ends at {title.max()}"
