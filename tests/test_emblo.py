import base64
import json
import os
import shutil
import stat
import subprocess
import sys

import pytest

from lumora import _Emblo

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def logo_file():
    return os.path.join(os.path.dirname(_Emblo.__file__), "LumoraLogo.png")


def read_logo():
    with open(logo_file(), "rb") as f:
        return f.read()


@pytest.fixture
def folder(tmp_path, monkeypatch):
    """_Emblo pointed at an empty folder of its own, as if its module file lay there."""
    monkeypatch.setattr(_Emblo, "__file__", str(tmp_path / "_Emblo.so"))
    return tmp_path


def test_the_logo_is_one_whole_png():
    image = _Emblo._LogoPng()
    assert image.startswith(PNG_SIGNATURE) and image.endswith(b"IEND\xaeB`\x82")
    assert _Emblo._LogoPng() == image


def test_writes_the_logo_once_and_leaves_nothing_else(folder):
    assert _Emblo._KillData() is None
    logo = folder / "LumoraLogo.png"
    assert logo.read_bytes() == _Emblo._LogoPng()
    assert stat.S_IMODE(logo.stat().st_mode) == 0o644
    first = logo.stat()
    _Emblo._KillData()
    again = logo.stat()
    # a logo already in place is not written again (a rewrite renames a new file over it)
    assert (again.st_ino, again.st_mtime_ns) == (first.st_ino, first.st_mtime_ns)
    assert os.listdir(folder) == ["LumoraLogo.png"]


@pytest.mark.parametrize("old", [None, b"not a logo", "short", "long"])
def test_rewrites_a_deleted_or_edited_logo(folder, old):
    image = _Emblo._LogoPng()
    if old is not None:
        (folder / "LumoraLogo.png").write_bytes({"short": image[:-1], "long": image + b"!"}.get(old, old))
    _Emblo._KillData()
    assert (folder / "LumoraLogo.png").read_bytes() == image
    assert os.listdir(folder) == ["LumoraLogo.png"]


def test_a_logo_that_cannot_be_written_is_no_error(folder):
    (folder / "LumoraLogo.png").mkdir()  # nothing can be renamed over a folder
    assert _Emblo._KillData() is None
    assert os.listdir(folder) == ["LumoraLogo.png"]


@pytest.mark.parametrize("error, raised", [(OSError(28, "No space left on device"), None),
                                           (KeyboardInterrupt(), KeyboardInterrupt)])
def test_a_failed_write_removes_its_temporary_file(folder, monkeypatch, error, raised):
    def refuse(*args):
        raise error

    monkeypatch.setattr(os, "replace", refuse)
    if raised:
        with pytest.raises(raised):
            _Emblo._KillData()
    else:
        assert _Emblo._KillData() is None
    assert os.listdir(folder) == []


def test_takes_no_arguments():
    with pytest.raises(TypeError):
        _Emblo._KillData(1)
    with pytest.raises(TypeError):
        _Emblo._LogoPng(1)


def test_loading_a_figure_module_writes_the_logo_its_logpath_names():
    _Emblo._KillData()
    image = read_logo()
    os.remove(logo_file())
    code = "from lumora import Ambrel; print(Ambrel._Logpath)"
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(logo_file())))
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, env=env).stdout
    assert out.splitlines()[0] == logo_file()
    assert read_logo() == image


# ---------------------------------------------------------------------------- read-only install

# Draws one figure with each of the five figure modules from a stored model and prints, per
# module, the source of its logo image and whether it wrote its HTML file.
DRAW_ALL = r"""
import json, os
from functools import partial
from plotly.offline import plot
from lumora import Ambrel, Bendra, Gantrel, Kinora, Oscilla, Vigilan

nodes = {1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0], 3: [4.0, 0.0, 3.0]}
Gantrel.BaseData(nodes, {1: [1, 2], 2: [2, 3]})
Gantrel.DispData({t: [0.1, 0, 0, 0, 0, 0] for t in nodes})
Gantrel.EigenData([1], [{t: [1.0, 0, 0, 0, 0, 0] for t in nodes}], [39.5])
with open("HalcRecorder.txt", "w") as f:
    f.write('{"1": [0, 0, 0, 0, 0, 0], "2": [0.1, 0, 0, 0, 0, 0], "3": [0.1, 0, 0, 0, 0, 0]}%%')
figs = {}
for mod in (Ambrel, Oscilla, Bendra, Kinora, Vigilan):
    def keep(fig, _name=mod.__name__, **kw):
        figs[_name] = fig
        plot(fig, auto_open=False, include_plotlyjs=False, **kw)
    mod._plot = keep
Ambrel.Ambrel(6, image_filename="Ambrel")
Oscilla.Oscilla(6, image_filename="Oscilla")
Bendra.Bendra(6, image_filename="Bendra")
Kinora.PlotAnime(6, image_filename="Kinora")
Vigilan.VigilanObj(6, image_filename="Vigilan")
print(json.dumps({name.split(".")[1]: {"source": fig.layout.images[0].source,
                                       "html": os.path.exists(name.split(".")[1] + ".html")}
                  for name, fig in figs.items()}))
"""


@pytest.fixture
def without_write_right(tmp_path):
    """The command prefix that runs a child unable to write into a folder of mode 555. Root
    keeps that right through its capabilities, so root's child runs without any; where the
    right cannot be dropped the test is skipped."""
    prefix = []
    if os.geteuid() == 0:
        setpriv = shutil.which("setpriv")
        if setpriv is None:
            pytest.skip("running as root without setpriv, so no child can be denied writing to a read-only folder")
        prefix = [setpriv, "--bounding-set=-all", "--inh-caps=-all"]
    probe = tmp_path / "probe"
    probe.mkdir()
    probe.chmod(0o555)
    code = "import sys\ntry:\n    open(sys.argv[1] + '/x', 'w')\nexcept PermissionError:\n    print('denied')\n"
    done = subprocess.run(prefix + [sys.executable, "-c", code, str(probe)], capture_output=True, text=True)
    probe.chmod(0o755)
    if done.stdout != "denied\n":
        pytest.skip("this process cannot start a child that a folder of mode 555 refuses to write into: "
                    + (done.stderr.strip()[-300:] or "the child wrote into it"))
    return prefix


@pytest.mark.parametrize("old", ["present", "missing", "older"])
def test_a_read_only_install_loads_and_draws_with_the_logo(tmp_path, without_write_right, old):
    package = tmp_path / "site" / "lumora"
    package.mkdir(parents=True)
    built = os.path.dirname(_Emblo.__file__)
    for name in os.listdir(built):
        if name.endswith(".so") or name == "__init__.py":
            shutil.copy2(os.path.join(built, name), package)
    image = _Emblo._LogoPng()
    if old != "missing":
        (package / "LumoraLogo.png").write_bytes(image if old == "present" else b"an older logo")
    listing = sorted(os.listdir(package))
    work = tmp_path / "work"
    work.mkdir()
    package.chmod(0o555)
    try:
        env = dict(os.environ, PYTHONPATH=str(package.parent), PYTHONDONTWRITEBYTECODE="1")
        env.pop("LUMORA_EVENT_URL", None)
        done = subprocess.run(without_write_right + [sys.executable, "-c", DRAW_ALL], capture_output=True,
                              text=True, cwd=work, env=env, timeout=300)
    finally:
        package.chmod(0o755)
    assert done.returncode == 0, done.stderr[-3000:]
    drawn = json.loads(done.stdout.splitlines()[-1])
    source = "data:image/png;base64," + base64.b64encode(image).decode()
    assert drawn == {name: {"source": source, "html": True} for name in ("Ambrel", "Oscilla", "Bendra", "Kinora", "Vigilan")}
    assert sorted(os.listdir(package)) == listing  # nothing written, no temporary file left
