import itertools
import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import lumora
from lumora import Gantrel

PKG_DIR = pathlib.Path(lumora.__file__).parent

COLOURS = ["magenta", "red", "blue", "brown", "yellow", "purple", "Chocolate", "gray", "navy", "black",
           "orange", "springgreen"]


def run_python(code, cwd, path=None):
    env = dict(os.environ, PYTHONPATH=str(path or PKG_DIR.parent))
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env, capture_output=True, text=True)


LOAD_REPORT = r"""
import json, sys

class Refuse:
    # a process without openseespy or tqdm
    def find_spec(self, name, path=None, target=None):
        if name.split(".")[0] in ("openseespy", "tqdm"):
            raise ImportError("no " + name)

sys.meta_path.insert(0, Refuse())
writes = []
sys.addaudithook(lambda event, args: writes.append(str(args[0])) if event == "open" and isinstance(
    args[1], str) and any(c in args[1] for c in "wax+") else None)
from lumora import _Tessel as T
names = [k for k in vars(T) if not k.startswith("__")]
print(json.dumps({"names": names, "collist": T.collist, "writes": writes,
                  "support_sz": hasattr(T, "support_sz")}))
"""


@pytest.fixture(scope="module")
def fresh_load(tmp_path_factory):
    cwd = tmp_path_factory.mktemp("load")
    done = run_python(LOAD_REPORT, cwd)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout), cwd


def test_loading_binds_aliases_then_objs_then_collist(fresh_load):
    report, _ = fresh_load
    names = report["names"]
    expected = ["_Delaunay", "_ar", "_asr", "_go", "_combinations", "_math", "_pdDataFrame", "_copy", "_objs",
                "collist"]
    assert names[:len(expected)] == expected
    assert report["collist"] == COLOURS


def test_loading_needs_no_solver_no_progress_bar_and_writes_nothing(fresh_load):
    report, cwd = fresh_load
    assert report["writes"] == []
    assert list(cwd.iterdir()) == []
    assert report["support_sz"] is False


def test_aliases_are_the_outside_objects():
    import copy
    import math

    import numpy
    import pandas
    import plotly.graph_objects
    import scipy.spatial

    from lumora import _Tessel as T

    assert T._Delaunay is scipy.spatial.Delaunay
    assert T._ar is numpy.array and T._asr is numpy.asarray
    assert T._go is plotly.graph_objects
    assert T._combinations is itertools.combinations
    assert T._math is math and T._copy is copy.deepcopy
    assert T._pdDataFrame is pandas.DataFrame
    assert T._objs is Gantrel._objs
    assert len(T.collist) == 12 and T.collist[6] == "Chocolate"


@pytest.mark.parametrize("name", [
    "_Vec", "_VecProduct", "_DotPrdct", "_VecSize", "_NVec", "_isSideLine", "_isParallel", "_isShell",
    "ShellSimplices", "_isOutsidePlate", "_FindSidePlates", "_SortPremeterNodes", "_meshv", "_SetKWarg",
])
def test_kit_and_option_functions_are_defined(name):
    from lumora import _Tessel as T

    assert callable(getattr(T, name))


def test_loaded_outside_its_package_it_fails(tmp_path):
    for so in itertools.chain(PKG_DIR.glob("_Tessel*"), PKG_DIR.glob("Gantrel*")):
        shutil.copy(so, tmp_path)
    # a top-level Gantrel beside it does not satisfy the relative import
    done = run_python("import Gantrel, _Tessel", tmp_path, path=tmp_path)
    assert done.returncode != 0
    assert "attempted relative import with no known parent package" in done.stderr


# ---------------------------------------------------------------- option lookup

DEFAULTS = {"title": "Model", "draw_nodes": True, "tresholdslist": None, "Nodes_color_tag": []}


@pytest.mark.parametrize("name, kwargs, expected", [
    ("title", {"title": "Mine"}, "Mine"),
    ("title", {"title": None}, None),          # presence decides, not the value
    ("title", {}, "Model"),
    ("draw_nodes", {"title": "x"}, True),
    ("tresholdslist", {}, None),
])
def test_set_kwarg(name, kwargs, expected):
    from lumora import _Tessel as T

    before = dict(kwargs)
    assert T._SetKWarg(name, kwargs, DEFAULTS) == expected
    assert kwargs == before


def test_set_kwarg_hands_back_the_objects_themselves():
    from lumora import _Tessel as T

    mine = [1, 2]
    assert T._SetKWarg("Nodes_color_tag", {}, DEFAULTS) is DEFAULTS["Nodes_color_tag"]
    assert T._SetKWarg(name="Nodes_color_tag", KWargsList={"Nodes_color_tag": mine}, defaults=DEFAULTS) is mine


class KeysAsIterator:
    """A mapping whose keys() is a plain iterator: `in` walks it."""

    def __init__(self, data):
        self.data = data

    def keys(self):
        return iter(self.data)

    def __getitem__(self, key):
        return self.data[key]


def test_set_kwarg_tests_membership_as_python_does():
    from lumora import _Tessel as T

    assert T._SetKWarg("title", KeysAsIterator({"title": "Mine"}), DEFAULTS) == "Mine"
    assert T._SetKWarg("title", KeysAsIterator({}), DEFAULTS) == "Model"


@pytest.mark.parametrize("args, error", [
    (("nosuch", {}, DEFAULTS), KeyError),
    (("title", [("title", 1)], DEFAULTS), AttributeError),
])
def test_set_kwarg_errors(args, error):
    from lumora import _Tessel as T

    with pytest.raises(error):
        T._SetKWarg(*args)


@pytest.mark.parametrize("blocked, statement", [
    ("pandas", "import pandas"),
    ("scipy", "import scipy.spatial"),
    ("lumora.Gantrel", "from lumora import Gantrel"),
])
def test_a_missing_import_stops_loading_with_its_own_error(blocked, statement, tmp_path):
    code = rf"""
import sys

def failure(run):
    try:
        run()
    except BaseException as e:
        return type(e).__name__, str(e), getattr(e, "name", None)

sys.modules[{blocked!r}] = None  # the interpreter's own refusal to import it
print(failure(lambda: exec({statement!r}, {{}})))
print(failure(lambda: exec("from lumora import _Tessel", {{}})))
"""
    done = run_python(code, tmp_path)
    assert done.returncode == 0, done.stderr
    own, seen = done.stdout.splitlines()
    assert seen == own and "ModuleNotFoundError" in own
