"""An openseespy model that the live figure and the recorder follow step by step."""

import contextlib

import pytest

from lumora import _Tessel


def _draw(fig, AllDataDict, *args, **kwargs):
    return None


def _update(fig, AllDataDict, *args, **kwargs):
    return [], []


# The zero-length and two-node layers land on their own. Until they do, _Tessel lends these: layers
# that draw nothing and updates that move nothing, which is all the real ones do for a model
# without line elements, such as the slab below. Once the real ones are there they are used.
_LINE_LAYERS = {"_PlotZeroLengthElements": _draw, "_PlotTwoHeadElements": _draw,
                "_UpdateZeroLengthElement": _update, "_UpdateTwoHeadElements": _update}


@contextlib.contextmanager
def line_layers():
    """Missing line layers lent to _Tessel for the time of the block (a figure module's import)."""
    lent = [name for name in _LINE_LAYERS if not hasattr(_Tessel, name)]
    for name in lent:
        setattr(_Tessel, name, _LINE_LAYERS[name])
    try:
        yield
    finally:
        for name in lent:
            delattr(_Tessel, name)


@pytest.fixture(autouse=True)
def lent_line_layers(monkeypatch):
    """The same for the time of a test, where the wire shadow calls them."""
    for name, f in _LINE_LAYERS.items():
        if not hasattr(_Tessel, name):
            monkeypatch.setattr(_Tessel, name, f, raising=False)


def slab(ops):
    """A 3 x 2 ShellMITC4 slab in the plane z = 0, fixed at its four corners, with an equalDOF link
    from node 6 to node 7, loaded downwards at its middle; the returned analyse() runs one step."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for j in range(3):
        for i in range(4):
            ops.node(1 + i + 4 * j, float(i), float(j), 0.0)
    for tag in (1, 4, 9, 12):
        ops.fix(tag, 1, 1, 1, 1, 1, 1)
    ops.section("ElasticMembranePlateSection", 1, 3.0e7, 0.2, 0.2, 0.0)
    e = 0
    for j in range(2):
        for i in range(3):
            e += 1
            n = 1 + i + 4 * j
            ops.element("ShellMITC4", e, n, n + 1, n + 5, n + 4, 1)
    ops.equalDOF(6, 7, 3)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(6, 0.0, 0.0, -50.0, 0.0, 0.0, 0.0)
    ops.constraints("Transformation")
    ops.numberer("RCM")
    ops.system("BandGeneral")
    ops.test("NormDispIncr", 1.0e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 0.25)
    ops.analysis("Static")
    return lambda: ops.analyze(1)


# The guarded drawing steps of the live figure and the GIF, with the line each prints on an error.
LAYER_GUARDS = [
    ("_PlotWireShadow", "Error in Drawing Wire_Shadow model"),
    ("_PlotZeroLengthElements", "Error in Plotting ZeroLenght Elements"),
    ("_PlotTwoHeadElements", "Error in plotting Two Head Elements"),
    ("_PlotShellElements", "Error in plotting Shell elements"),
    ("_PlotVolumeElements", "Error in plotting Volume elements"),
    ("_PlotLegend", "Error in plotting Legends"),
    ("_PlotRigids", "Error in plotting constrained and retained nodes"),
    ("_PlotSupports", "Error in plotting supports"),
]


def boom(*args, **kwargs):
    raise RuntimeError("boom")
