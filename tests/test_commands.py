"""The model, mode-shape and deformed-shape commands: their roads, guards, titles and files."""
import math

import plotly.basedatatypes
import pytest

import collect_models
from lumora import Ambrel, Bendra, Gantrel, Oscilla

READ_ERR = "Err: Error in reading data from OpenSees or TCL data file"
KW = "Check Arguments syntax. These arguments syntax are not correct or are not as this command argument: "
LAYERS = ["_PlotQuivers", "_PlotFiberSection", "_PlotNodes", "_PlotZeroLengthElements", "_PlotTwoHeadElements",
          "_PlotShellElements", "_PlotVolumeElements", "_PlotIPoints", "_PlotLegend", "_PlotRigids", "_PlotSupports",
          "_PlotWireShadow"]
NODES = {**collect_models.PORTAL_NODES, 9: [2.0, 1.0, 5.0]}  # the portal frame and a free node


@pytest.fixture
def out(monkeypatch):
    """Every output road of the three modules, recorded; nothing is shown, opened or written."""
    seen = []
    for mod in (Ambrel, Oscilla, Bendra):
        monkeypatch.setattr(mod, "_plot", lambda fig, **k: seen.append(("plot", fig, k)))
        monkeypatch.setattr(mod, "_iplot", lambda fig, **k: seen.append(("iplot", fig, k)))
    monkeypatch.setattr(plotly.basedatatypes.BaseFigure, "show", lambda fig, **k: seen.append(("show", fig, k)))
    return seen


@pytest.fixture
def layers(monkeypatch):
    """Replaces the layers of the three modules by recorders; `fail(name)` makes one raise."""
    class Calls(list):
        def fail(self, name):
            failing.add(name)

        def names(self):
            return [c[0] for c in self]

    calls, failing = Calls(), set()

    def recorder(name):
        def layer(*args, **kwargs):
            calls.append((name, args, kwargs))
            if name in failing:
                raise RuntimeError("layer broke")
        return layer

    for mod in (Ambrel, Oscilla, Bendra):
        for name in LAYERS:
            if hasattr(mod, name):
                monkeypatch.setattr(mod, name, recorder(name))
    return calls


@pytest.fixture
def stored():
    Gantrel.BaseData(NODES, collect_models.PORTAL_ELEMENTS)
    Gantrel.DispData({1: [0.0] * 6, 2: [0.5, 0, 0, 0, 0, 0], 3: [0.5, 0, -2.0, 0, 0, 0], 4: [0.0] * 6, 9: [0.0] * 6})
    Gantrel.EigenData([1, 2], [{t: [1.0, 0, 0, 0, 0, 0] for t in NODES}, {t: [0, 1.0, 0, 0, 0, 0] for t in NODES}],
                      [39.5, 120.0])


def lines(capsys):
    return capsys.readouterr().out.splitlines()


# ---------------------------------------------------------------------------- Ambrel

AMBREL_ORDER = ["_PlotQuivers", "_PlotFiberSection", "_PlotNodes", "_PlotZeroLengthElements", "_PlotTwoHeadElements",
                "_PlotShellElements", "_PlotVolumeElements", "_PlotIPoints", "_PlotLegend", "_PlotRigids",
                "_PlotSupports"]
ALL_ON = dict(quivers_size=0.5, plot_fibers=1, plot_integration_points=True, plot_legends=1.0, show_constrained=True)


def test_ambrel_draws_the_eleven_layers_in_order(stored, layers, out):
    assert Ambrel.Ambrel(**ALL_ON) is None
    assert layers.names() == AMBREL_ORDER
    assert [o[0] for o in out] == ["plot"]


@pytest.mark.parametrize("kwargs, absent", [
    ({}, {"_PlotQuivers", "_PlotFiberSection", "_PlotIPoints", "_PlotLegend", "_PlotRigids"}),
    ({"quivers_size": True, "plot_fibers": "yes", "show_constrained": "True"},
     {"_PlotQuivers", "_PlotFiberSection", "_PlotIPoints", "_PlotLegend", "_PlotRigids"}),
    ({"quivers_size": 1, "plot_legends": True}, {"_PlotFiberSection", "_PlotIPoints", "_PlotRigids"}),
])
def test_ambrel_switches(stored, layers, out, kwargs, absent):
    Ambrel.Ambrel(**kwargs)
    assert layers.names() == [n for n in AMBREL_ORDER if n not in absent]


def test_ambrel_quivers_need_an_exact_number(stored, layers, out):
    import numpy as np

    Ambrel.Ambrel(quivers_size=np.float64(0.5))
    assert "_PlotQuivers" not in layers.names()


@pytest.mark.parametrize("layer, message", [
    ("_PlotQuivers", "Error in plotting quivers"),
    ("_PlotFiberSection", "Error in plottig Fiber Sections"),
    ("_PlotNodes", "Error in plotting Nodes"),
    ("_PlotZeroLengthElements", "Error in Plotting ZeroLenght Elements"),
    ("_PlotTwoHeadElements", "Error in plotting Two Head Elements"),
    ("_PlotShellElements", "Error in plotting Shell elements"),
    ("_PlotVolumeElements", "Error in plotting Volume elements"),
    ("_PlotIPoints", "Error in plotting Integration points"),
    ("_PlotLegend", "Error in plotting Legends"),
    ("_PlotRigids", "Error in plotting constrained and retained nodes"),
    ("_PlotSupports", "Error in plotting supports"),
])
def test_ambrel_guards(stored, layers, out, capsys, layer, message):
    layers.fail(layer)
    Ambrel.Ambrel(**ALL_ON)
    assert lines(capsys) == [message]
    assert layers.names() == AMBREL_ORDER  # every later layer still ran
    assert len(out) == 1


def test_ambrel_hands_the_vetted_options_to_the_layers(stored, layers, out):
    edata, ndata = ["e"], ["n"]
    Ambrel.Ambrel(elements_data_tag=[1, 2], elements_data=edata, nodes_data_tag=[1, 2, 3], nodes_data=ndata,
                  Nodes_color="red", Element_color_tag=[1], Elements_color=["blue"], Nodes_Size=5,
                  Shrink_Size=2, RGquivers_size="x", show_constrained=True, Elements_width=7, constrained_size=4,
                  not_show_retained_list=[9], supports_size=0.3, show_supports_desc=False)
    calls = {name: (args, kwargs) for name, args, kwargs in layers}
    args, kwargs = calls["_PlotZeroLengthElements"]
    assert args[2:] == (False, True, False, [1, 2, 3], ["n", "", ""], [1, 2], ["e", ""], False,
                        {"default": "red"}, {1: "blue"}, {"default": 5}, 7, 1)
    assert args[6] is ndata and args[8] is edata and kwargs == {"plotgray": False}
    assert calls["_PlotShellElements"][0] == args[:13]
    assert calls["_PlotNodes"][0][2:] == (False, [1, 2, 3], ndata, False, {"default": "red"}, {"default": 5})
    assert calls["_PlotRigids"] == (args[:2] + (4, 0, [9], True, False, 1), {"plotgray": False})
    assert calls["_PlotSupports"][0][2:] == (0.3, False)


def test_ambrel_frames_the_undeformed_coordinates(stored, layers, out, monkeypatch):
    framed = []
    monkeypatch.setattr(Ambrel, "_SetBoudaries", lambda *a: framed.append(("b",) + a[1:]))
    monkeypatch.setattr(Ambrel, "_Setzoom", lambda *a: framed.append(("z",) + a[1:]))
    Ambrel.Ambrel()
    box = ([0.0, 4.0], [0.0, 1.0], [0.0, 5.0], 3)
    assert framed == [("b",) + box, ("z",) + box]


@pytest.mark.parametrize("command", [Ambrel.Ambrel, Bendra.Bendra])
def test_a_failed_model_read_ends_the_call(layers, out, capsys, command):
    assert command(colour=1, TCL_datafile="missing.txt") is None
    assert lines(capsys) == [KW + "['colour']", READ_ERR]
    assert layers == [] and out == []


def test_ambrel_event_annotation_and_title(stored, layers, out):
    Ambrel.Ambrel(plotmode=6, title="Frame")
    ((road, fig, kwargs),) = out
    assert road == "plot" and kwargs["filename"] == "Lumora.html" and type(fig).__name__ == "Figure"
    assert fig.layout.title.text.endswith("> Frame</a>")
    event = fig.layout.annotations[-1]
    assert event.text == f"<a href='{Ambrel._EventLink}' style='opacity:1'>Current Event: {Ambrel._Event}</a>"
    assert (event.font.size, event.x, event.y, event.xanchor, event.yanchor) == (10, 0, 0.0, "left", "bottom")


def test_ambrel_real_solver_model_to_html(ops, tmp_path, monkeypatch):
    collect_models.diaphragm_3d(ops)
    from plotly.offline import plot

    figs = []
    monkeypatch.setattr(Ambrel, "_plot", lambda fig, **k: figs.append(fig) or plot(fig, auto_open=False, **k))
    Ambrel.Ambrel(show_constrained=True, plot_legends=True, image_filename="frame.v1")
    assert (tmp_path / "frame.html").exists()
    names = {t.name for t in figs[0].data}
    assert {"TwoHeadElements", "Constrained", "TransitionalSupports", "RotationalSupports"} <= names
    figs[0].to_json()


# ---------------------------------------------------------------------------- Oscilla

def title_of(out):
    return out[-1][1].layout.title.text


def test_oscilla_title_period_and_layout(stored, out, capsys):
    Oscilla.Oscilla()
    text = title_of(out)
    assert text.endswith(f"> Lumora ModeShape</a><br> Mode Number 1<br> Tn={round(2 * math.pi / 39.5 ** 0.5, 4)} Sec")
    lay = out[0][1].layout
    assert (lay.title.y, lay.title.font.size, lay.images[0].y, lay.annotations[0].y) == (0.97, 15, 0.86, 0.91)
    assert lines(capsys) == []


def test_oscilla_positional_order_and_rounding(stored, layers, out, monkeypatch):
    framed = []
    monkeypatch.setattr(Oscilla, "_SetBoudaries", lambda *a: framed.append(a[1:]))
    Oscilla.Oscilla(4, 10, 2.0, 2, title="")
    assert title_of(out) == out[0][1].layout.title.text
    assert title_of(out).endswith(f"> </a><br> Mode Number 2.0<br> Tn={round(2 * math.pi / 120 ** 0.5, 2)} Sec")
    assert out[0][0] == "show"
    # the box is that of the mode shape (y moved by 10), not of the undeformed model
    assert framed == [([0.0, 4.0], [10.0, 11.0], [0.0, 5.0], 3)]


@pytest.mark.parametrize("eigen, expected", [
    (0.0, "Err: The eigenvalue of mode 1 is 0.0, so the mode has no real period and no Mode shape is shown"),
    (-4.0, "Err: The eigenvalue of mode 1 is -4.0, so the mode has no real period and no Mode shape is shown"),
])
def test_oscilla_mode_without_a_real_period(out, capsys, eigen, expected):
    Gantrel.BaseData(NODES, {1: [1, 2]})
    Gantrel.EigenData([1], [{t: [1.0, 0, 0, 0, 0, 0] for t in NODES}], [eigen])
    assert Oscilla.Oscilla() is None
    assert lines(capsys) == [expected] and out == []


def test_oscilla_missing_mode_prints_only_the_collector_line(stored, layers, out, capsys):
    assert Oscilla.Oscilla(mode_number=3) is None
    assert lines(capsys) == ["EigenValues Results Error for Entered mode Number (3)!"]
    assert layers == [] and out == []


def test_oscilla_lets_collection_errors_through(out, capsys):
    with pytest.raises(OSError):
        Oscilla.Oscilla(TCL_datafile="missing.txt")
    assert lines(capsys) == [] and out == []


def test_oscilla_bad_plotmode_is_refused_before_collecting(monkeypatch, out, capsys):
    monkeypatch.setattr(Oscilla, "_GetOpsData", lambda *a, **k: pytest.fail("collected"))
    with pytest.raises(ValueError, match="plotmode must be"):
        Oscilla.Oscilla(0, quivers_size=0.1)
    assert lines(capsys) == [KW + "['quivers_size']"]


@pytest.mark.parametrize("layer, skipped", [
    ("_PlotWireShadow", ["_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements", "_PlotVolumeElements"]),
    ("_PlotTwoHeadElements", ["_PlotShellElements", "_PlotVolumeElements"]),
    ("_PlotVolumeElements", []),
])
def test_oscilla_shares_one_guard_for_shadow_and_elements(stored, layers, out, capsys, layer, skipped):
    layers.fail(layer)
    Oscilla.Oscilla(plot_legends=True, show_constrained=True)
    assert lines(capsys) == ["Error in ModeShape Plotting"]
    order = ["_PlotWireShadow", "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
             "_PlotVolumeElements", "_PlotLegend", "_PlotRigids", "_PlotSupports"]
    assert layers.names() == [n for n in order if n not in skipped]
    assert len(out) == 1


@pytest.mark.parametrize("layer, message", [
    ("_PlotLegend", "Error in plotting Legends"),
    ("_PlotRigids", "Error in plotting constrained and retained nodes"),
    ("_PlotSupports", "Error in plotting supports"),
])
@pytest.mark.parametrize("command", [Oscilla.Oscilla, Bendra.Bendra])
def test_last_guards_of_the_shape_commands(stored, layers, out, capsys, command, layer, message):
    layers.fail(layer)
    command(plot_legends=True, show_constrained=True)
    assert lines(capsys) == [message] and len(out) == 1
    assert layers.names()[-3:] == ["_PlotLegend", "_PlotRigids", "_PlotSupports"]


@pytest.mark.parametrize("command", [Oscilla.Oscilla, Bendra.Bendra])
def test_shape_commands_hand_nodes_data_on_untouched(stored, layers, out, command):
    ndata = ["a"]
    command(nodes_data_tag=[3, 7], nodes_data=ndata, elements_data=["x"], plot_legends=True, draw_wire_shadow="yes")
    zero = next(c for c in layers if c[0] == "_PlotZeroLengthElements")[1]
    assert zero[6] is ndata and ndata == ["a"] and zero[8] == []
    assert "_PlotWireShadow" not in layers.names()
    legend = next(c for c in layers if c[0] == "_PlotLegend")
    assert legend[1][2:] == () and legend[2] == {"plot_integration_points": False, "plot_fibers": False,
                                                   "supports_size": None}


# ---------------------------------------------------------------------------- Bendra

BENDRA_ORDER = ["_PlotWireShadow", "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
                "_PlotVolumeElements", "_PlotLegend", "_PlotRigids", "_PlotSupports"]


@pytest.mark.parametrize("layer, message", [
    ("_PlotWireShadow", "Error in Drawing Wire_Shadow model"),
    ("_PlotZeroLengthElements", "Error in Plotting ZeroLenght Elements"),
    ("_PlotTwoHeadElements", "Error in plotting Two Head Elements"),
    ("_PlotShellElements", "Error in plotting Shell elements"),
    ("_PlotVolumeElements", "Error in plotting Volume elements"),
])
def test_bendra_guards(stored, layers, out, capsys, layer, message):
    layers.fail(layer)
    Bendra.Bendra(plot_legends=True, show_constrained=True, tresholdslist=[0.1])
    assert lines(capsys) == [message]
    assert layers.names() == BENDRA_ORDER and len(out) == 1


def test_bendra_frames_the_displaced_nodes(stored, layers, out, monkeypatch):
    framed = []
    monkeypatch.setattr(Bendra, "_SetBoudaries", lambda *a: framed.append(a[1:]))
    Bendra.Bendra(5, 10)
    assert framed == [([0.0, 9.0], [0.0, 1.0], [-17.0, 5.0], 3)]
    data = layers[0][1][1]
    assert data["NodeCoordDispDict"][3] == (9.0, 0.0, -17.0) and data["NodeCoordDict"][3] == [4.0, 0.0, 3.0]
    assert out[0][0] == "iplot" and out[0][2]["filename"] == "Lumora"


def test_bendra_title_and_real_solver_displacements(ops, out):
    collect_models.portal_2d(ops)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(2, 10.0, 0.0, 0.0)
    for cmd in (("constraints", "Plain"), ("numberer", "Plain"), ("system", "BandGeneral"), ("test", "NormDispIncr", 1e-8, 10),
                ("algorithm", "Linear"), ("integrator", "LoadControl", 1.0), ("analysis", "Static")):
        getattr(ops, cmd[0])(*cmd[1:])
    ops.analyze(1)
    Bendra.Bendra(scale_factor=50, plot_legends=True)
    fig = out[0][1]
    assert fig.layout.title.text.endswith("> Lumora Deformation</a>")
    names = [t.name for t in fig.data]
    assert names.index("ShadowTwoHead") < names.index("TwoHeadElements")
    (live,) = [t for t in fig.data if t.name == "TwoHeadElements"]
    assert max(x for x in live.x if x is not None) > 4.0  # drawn at the displaced positions
    fig.to_json()


# ---------------------------------------------------------------------------- TCL data file

FRAME_FILE = """\
%NodeCoord% 1: 0.0 0.0
%NodeCoord% 2: 0 3
%NodeCoord% 3: 4.0 3.0
%NodeCoord% 4: 4.0 0.0
%nodeFixedDOFs% 1: 1 2 3
%nodeFixedDOFs% 4: 1 2 3
%EleNode% 10: 1 2
%EleNode% 11: 2 3
%EleNode% 12: 3 4
%NodeDisp% 1: 0 0 0
%NodeDisp% 2: 0.2 -0.01 0.003
%NodeDisp% 3: 0.2 0.01 0
%NodeDisp% 4: 0 0 0
%EigenValues% values: 12.5 40.1
%NodeEigenVector% 1: 0 0 0
%NodeEigenVector% 2: 0.5 0.0 0.1
%NodeEigenVector% 3: 0.5 0.0 0.1
%NodeEigenVector% 4: 0 0 0
"""


@pytest.mark.parametrize("command, title", [
    (Ambrel.Ambrel, "> Lumora</a>"),
    (Bendra.Bendra, "> Lumora Deformation</a>"),
    (Oscilla.Oscilla, f"> Lumora ModeShape</a><br> Mode Number 1<br> Tn={round(2 * math.pi / 40.1 ** 0.5, 4)} Sec"),
])
def test_commands_draw_a_data_file_model(out, capsys, command, title):
    with open("frame.txt", "w") as f:
        f.write(FRAME_FILE)
    command(TCL_datafile="frame.txt")
    ((road, fig, kwargs),) = out
    assert road == "plot" and kwargs["filename"] == "Lumora.html"
    assert fig.layout.title.text.endswith(title)
    assert {"TwoHeadElements", "TransitionalSupports"} <= {t.name for t in fig.data}
    assert lines(capsys) == []
    fig.to_json()


# ---------------------------------------------------------------------------- loading

@pytest.mark.parametrize("module", ["Ambrel", "Oscilla", "Bendra"])
@pytest.mark.parametrize("blocked, failing", [
    ("sys.modules['plotly.offline'] = None", "ModuleNotFoundError"),
    ("import lumora._Emblo as e\ndef refuse(): raise PermissionError(13, 'read-only folder')\ne._KillData = refuse",
     "PermissionError"),
])
def test_a_failing_load_reaches_the_importer_as_its_own_error(tmp_path, module, blocked, failing):
    import os
    import subprocess
    import sys

    code = f"import sys\n{blocked}\ntry:\n    import lumora.{module}\nexcept BaseException as e:\n    print(type(e).__name__)\n"
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(Ambrel.__file__)))
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd=tmp_path, env=env)
    assert done.stdout.splitlines() == [failing], done.stderr


def test_oscilla_an_eigenvalue_too_large_for_a_float_raises_overflow(out):
    Gantrel.BaseData(NODES, {1: [1, 2]})
    Gantrel.EigenData([1], [{t: [1.0, 0, 0, 0, 0, 0] for t in NODES}], [10 ** 400])
    with pytest.raises(OverflowError):
        Oscilla.Oscilla()
    assert out == []
