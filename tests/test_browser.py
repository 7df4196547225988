"""An HTML file written by Ambrel, loaded in headless Chromium: plotly must draw the 3-D scene
with no error in the page. Skipped where no Chromium is installed (CI installs Debian's)."""
import json
import re
import shutil
import subprocess
from functools import partial

import pytest
from plotly.offline import plot

from lumora import Ambrel, Gantrel

CHROMIUM = next((shutil.which(n) for n in ("chromium", "chromium-browser", "google-chrome") if shutil.which(n)), None)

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


@pytest.mark.skipif(CHROMIUM is None, reason="no chromium binary on this machine")
def test_ambrel_html_draws_its_scene_in_chromium(tmp_path, monkeypatch):
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0], 3: [4.0, 0.0, 3.0], 4: [4.0, 0.0, 0.0], 5: [2.0, 1.0, 4.0]},
                     {1: [1, 2], 2: [2, 3], 3: [3, 4]})
    monkeypatch.setattr(Ambrel, "_plot", partial(plot, auto_open=False))
    Ambrel.Ambrel(image_filename="model")
    html = (tmp_path / "model.html").read_text()
    page = tmp_path / "watched.html"
    page.write_text(html.replace("<head>", "<head>" + WATCH, 1).replace("</body>", REPORT + "</body>", 1))
    run = subprocess.run(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--use-angle=swiftshader",
         "--enable-unsafe-swiftshader", "--disable-dev-shm-usage", f"--user-data-dir={tmp_path / 'profile'}",
         "--virtual-time-budget=20000", "--dump-dom", page.as_uri()],
        capture_output=True, text=True, timeout=120)
    found = re.search(r'<pre id="lumora-report">(.*?)</pre>', run.stdout, re.S)
    assert found, run.stderr[-2000:]
    report = json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&"))
    assert report["errors"] == []
    assert report["drawn"] and report["scene"] and report["canvas"] and not report["noWebGL"]
    assert {"TwoHeadElements", "NodesTrace"} <= set(report["traces"])
