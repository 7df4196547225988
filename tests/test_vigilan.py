import json

import numpy as np
import pandas as pd
import plotly.graph_objects as go
import pytest
from plotly.io.json import to_json_plotly

from lumora import Gantrel, Vigilan, _Tessel

from live_models import LAYER_GUARDS, boom, every_layer, slab

READ_ERROR = "Err: Error in reading data from OpenSees or TCL data file\n"
OUTLINES = "ShellElementsLinePoints"


@pytest.fixture(autouse=True)
def live_state(monkeypatch, fresh_vigilan):
    """Each test starts from the state of a freshly loaded module and nothing is ever shown:
    whatever the module hands to an output lands in the returned list."""
    shown = []
    monkeypatch.setattr(Vigilan, "_disp", lambda fig: shown.append(("disp", fig)))
    monkeypatch.setattr(Vigilan, "_iplot", lambda fig, **kw: shown.append(("iplot", fig, kw)))
    monkeypatch.setattr(Vigilan, "_plot", lambda fig, **kw: shown.append(("plot", fig, kw)))
    return shown


def named(fig, name):
    return [t for t in fig.data if t.name == name]


def xyz(fig, name):
    """The points of the one trace of that name, gaps as NaN."""
    (trace,) = named(fig, name)
    return np.array([trace.x, trace.y, trace.z], dtype=float)


def same(a, b):
    return np.array_equal(a, b, equal_nan=True)


def shadow_json(fig):
    return [to_json_plotly(t.to_plotly_json()) for t in fig.data if t.name.startswith("Shadow")]


def test_live_figure_moves_in_place_over_steps(ops, live_state):
    analyse = slab(ops)
    assert Vigilan.VigilanObj(8, title="Run", plot_legends=True, show_constrained=True) is None
    fig = Vigilan._figReal
    assert live_state == [("disp", fig)] and type(fig) is go.Figure
    assert len(Vigilan._allData) == 20 and "NodeCoordDispDict" not in Vigilan._allData
    assert fig.layout.title.text.endswith("> Run</a>")
    shadow, count = shadow_json(fig), len(fig.data)
    assert shadow
    undeformed = xyz(fig, OUTLINES)
    legend = [t for t in fig.data if t.showlegend]
    assert any(t.name == "Constrained" for t in legend)
    boxes = []
    for _ in range(3):
        analyse()
        assert Vigilan.VigilanUpdate() is None
        assert Vigilan._figReal is fig and len(fig.data) == count
        boxes.append([tuple(fig.layout.scene[a].range) for a in ("xaxis", "yaxis", "zaxis")])
    moved = xyz(fig, OUTLINES)
    assert np.allclose(moved[:2], undeformed[:2], atol=1e-9, equal_nan=True) and not same(moved[2], undeformed[2])
    # the slab sags most at the loaded node 6
    at = Vigilan._allData["NodeCoordDispDict"]
    assert np.nanmin(moved[2]) == at[6][2] < 0
    # the shadow stays where it was drawn, the legend entries stay legend-only
    assert shadow_json(fig) == shadow
    assert all(list(t.x) == [None] for t in fig.data if t.showlegend)
    # the edge beam from node 2 to node 3 follows its nodes
    beam = xyz(fig, "TwoHeadElements")
    assert np.allclose(beam[:, :2].T, [at[2], at[3]]) and beam[2, 1] < 0
    # the link follows the nodes it ties
    (link,) = [t for t in named(fig, "Constrained") if not t.showlegend]
    assert list(link.z)[:2] == [at[6][2], at[7][2]]
    # the title is the update's own, the scene box only grows
    assert fig.layout.title.text.endswith("> Lumora Vigilan</a>") and fig.layout.title.y == 0.99
    for before, after in zip(boxes, boxes[1:]):
        for (lo0, hi0), (lo1, hi1) in zip(before, after):
            assert lo1 <= lo0 and hi1 >= hi0
    fig.to_json()


def plain(v):
    """A value handed to plotly as the plain Python a JSON encoder sees: arrays and Series as lists."""
    if isinstance(v, dict):
        return {k: plain(x) for k, x in v.items()}
    if isinstance(v, (np.ndarray, pd.Series)):
        return v.tolist()
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    return v


LIVE_TRACES = {"ZeroElements", "Constrained", "TwoHeadElementsMiddleNodeTrace", "TwoHeadElements", "ShellElements",
               "ShellElementsLinePoints", "FilledVolumeElements", "VolumeElements", "TransitionalSupports",
               "RotationalSupports", "NodesTrace"}


def test_in_place_updates_hand_the_widget_json(ops, live_state, monkeypatch):
    # a widget sends every change to the browser as JSON, which has no NaN: the gaps between
    # the moved lines, cones and faces must reach the figure as None
    analyse = every_layer(ops)
    Vigilan.VigilanObj(7, show_constrained=True, plot_legends=True)
    fig = Vigilan._figReal
    _Tessel._PlotNodes(fig, Vigilan._allData, False, [], [], False, {}, {}, False)
    calls, sent = [], []
    update = go.FigureWidget.update_traces
    monkeypatch.setattr(go.FigureWidget, "update_traces",
                        lambda self, *a, **kw: calls.append(kw) or update(self, *a, **kw))
    if getattr(fig, "comm", None) is not None:
        monkeypatch.setattr(fig.comm, "send", lambda data=None, metadata=None, buffers=None: sent.append(data))
    analyse()
    Vigilan.VigilanUpdate()
    _Tessel._UpdateNodes(fig, Vigilan._allData)
    assert {kw["selector"]["name"] for kw in calls} == LIVE_TRACES
    for kw in calls:
        json.dumps(plain(kw), allow_nan=False)
    for message in sent:
        json.dumps(message, allow_nan=False)
    # drawn as before: the gaps still break the lines
    (lines,) = [t for t in named(fig, "TwoHeadElements")]
    assert np.isnan(xyz(fig, "TwoHeadElements")[:, 2]).all() and len(lines.x) == 3
    fig.to_json()


def test_auto_zoom_frames_every_displaced_coordinate(live_state):
    # the displacement leaves the first scene box by a different amount on each axis, so a
    # range given to the wrong axis misses some node
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [4.0, 0.0, 0.0], 3: [4.0, 2.0, 0.0], 4: [4.0, 2.0, 1.0]},
                     {1: [1, 2], 2: [2, 3], 3: [3, 4]})
    Vigilan.VigilanObj(8)
    fig = Vigilan._figReal
    Gantrel.DispData({1: [0.0] * 6, 2: [9.0, 0.0, 0.0, 0.0, 0.0, 0.0], 3: [0.0, -7.0, 0.0, 0.0, 0.0, 0.0],
                      4: [0.0, 0.0, 5.0, 0.0, 0.0, 0.0]})
    Vigilan.VigilanUpdate()
    moved = np.array(list(Vigilan._allData["NodeCoordDispDict"].values()), dtype=float)
    assert moved[:, 0].max() == 13.0 and moved[:, 1].min() == -5.0 and moved[:, 2].max() == 6.0
    for k, axis in enumerate(("xaxis", "yaxis", "zaxis")):
        lo, hi = fig.layout.scene[axis].range
        assert lo <= moved[:, k].min() and moved[:, k].max() <= hi


def test_widget_figure_is_handed_to_display_and_followed(ops, live_state):
    analyse = slab(ops)
    Vigilan.VigilanObj()
    fig = Vigilan._figReal
    assert type(fig) is go.FigureWidget and live_state == [("disp", fig)]
    analyse()
    Vigilan.VigilanUpdate(scale_factor=10, auto_zoom=False)
    data = Vigilan._allData
    assert data["NodeCoordDispDict"][6][2] == pytest.approx(10 * data["NodeDispDict"][6][2])
    assert np.nanmin(xyz(fig, OUTLINES)[2]) == data["NodeCoordDispDict"][6][2]
    # the next update starts again from the undeformed model
    Vigilan.VigilanUpdate(auto_zoom=False)
    assert Vigilan._allData["NodeCoordDispDict"][6][2] == pytest.approx(data["NodeDispDict"][6][2])


@pytest.mark.parametrize("mode, kind, cls", [(1.0, "show", go.FigureWidget), (2, "iplot", go.FigureWidget),
                                             (3, "plot", go.FigureWidget), (4, "show", go.Figure),
                                             (5, "iplot", go.Figure), (6, "plot", go.Figure),
                                             (7.0, "disp", go.FigureWidget)])
def test_plotmode_picks_class_and_output(ops, live_state, monkeypatch, mode, kind, cls):
    slab(ops)
    monkeypatch.setattr(cls, "show", lambda self, **kw: live_state.append(("show", self, kw)))
    Vigilan.VigilanObj(mode, image_filename="run.1", image_type="svg")
    fig = Vigilan._figReal
    assert type(fig) is cls
    (out,) = live_state
    assert out[:2] == (kind, fig)
    config = {"toImageButtonOptions": {"format": "svg", "filename": "run.1"}, "displaylogo": False}
    expected = {"show": {"config": config}, "disp": None,
                "iplot": {"image": "svg", "filename": "run.1", "config": config},
                "plot": {"image": "svg", "filename": "run.html", "config": config}}[kind]
    assert out[2:] == ((expected,) if expected else ())


@pytest.mark.parametrize("mode", [0, 9, 2.5, "7", None])
def test_plotmode_outside_one_to_eight_leaves_live_figure_intact(ops, live_state, mode):
    slab(ops)
    kept = [3]
    Vigilan.VigilanObj(8, not_show_retained_list=kept)
    fig, data = Vigilan._figReal, Vigilan._allData
    before = fig.to_json()
    with pytest.raises(ValueError, match="plotmode must be 1, 2, 3, 4, 5, 6, 7 or 8"):
        Vigilan.VigilanObj(mode, vertical_axis=2, not_show_retained_list=[])
    assert Vigilan._figReal is fig and fig.to_json() == before and Vigilan._allData is data
    assert Vigilan.GVerticalAxis == 3 and Vigilan.Gnot_show_retained_list is kept
    assert len(live_state) == 1


def test_arguments_beyond_plotmode_are_keywords_only(live_state):
    with pytest.raises(TypeError, match=r"VigilanObj\(\) takes from 0 to 1 positional arguments but 2 were given"):
        Vigilan.VigilanObj(2, 3)
    with pytest.raises(TypeError):
        Vigilan.VigilanUpdate(1)
    assert Vigilan._figReal == [] and not hasattr(Vigilan, "Gnot_show_retained_list")


def test_failed_model_read_keeps_previous_data(ops, live_state, monkeypatch, capsys):
    slab(ops)
    Vigilan.VigilanObj(8)
    data = Vigilan._allData
    monkeypatch.setattr(Vigilan, "_GetOpsData", boom)
    capsys.readouterr()
    kept = [7]
    Vigilan.VigilanObj(plotmode=8, vertical_axis=2, not_show_retained_list=kept, draw_node=False)
    assert capsys.readouterr().out == READ_ERROR
    fig = Vigilan._figReal
    assert type(fig) is go.Figure and not fig.data and fig.layout.plot_bgcolor == "white"
    assert Vigilan._allData is data and Vigilan.GVerticalAxis == 2 and Vigilan.Gnot_show_retained_list is kept
    assert len(live_state) == 1


def test_update_before_any_live_figure(capsys):
    assert Vigilan.VigilanUpdate(title="x", unknown=1) is None
    assert capsys.readouterr().out == READ_ERROR
    assert Vigilan._allData == [] and Vigilan._figReal == []


def test_failed_displacement_read_changes_nothing(ops, monkeypatch, capsys):
    analyse = slab(ops)
    Vigilan.VigilanObj(8)
    fig, data = Vigilan._figReal, Vigilan._allData
    before = fig.to_json()
    analyse()
    monkeypatch.setattr(Vigilan, "_GetOpsDisp", boom)
    capsys.readouterr()
    Vigilan.VigilanUpdate(title="new")
    assert capsys.readouterr().out == READ_ERROR
    assert Vigilan._allData is data and fig.to_json() == before




@pytest.mark.parametrize("name, message", LAYER_GUARDS)
def test_each_layer_has_its_own_guard(ops, monkeypatch, capsys, name, message):
    slab(ops)
    monkeypatch.setattr(Vigilan, name, boom)
    Vigilan.VigilanObj(8, plot_legends=True, show_constrained=True)
    assert capsys.readouterr().out == message + "\n"
    fig = Vigilan._figReal
    assert fig.layout.title.text.endswith("> Lumora Vigilan</a>") and len(fig.layout.images) == 1
    # every other layer still drew
    names = {t.name for t in fig.data}
    for layer, trace in {"_PlotShellElements": OUTLINES, "_PlotSupports": "TransitionalSupports",
                         "_PlotWireShadow": "ShadowShell", "_PlotLegend": "Shell Elements"}.items():
        assert (trace in names) == (layer != name)


UPDATE_STEPS = [
    ("_UpdateZeroLengthElement", "Error in Updating ZeroLenght Elements"),
    ("_UpdatePlotRigids", "Error in Updating Constrained Elements"),
    ("_UpdateTwoHeadElements", "Error in Updating Two Head Elements"),
    ("_UpdateShellElements", "Error in Updating Shell elements"),
    ("_UpdateVolumeElements", "Error in Updating Volume elements"),
    ("_UpdateSupports", "Error in updating supports"),
]


@pytest.mark.parametrize("name, message", UPDATE_STEPS)
def test_each_update_has_its_own_guard(ops, monkeypatch, capsys, name, message):
    analyse = slab(ops)
    Vigilan.VigilanObj(8, show_constrained=True, title="T")
    fig = Vigilan._figReal
    outlines = xyz(fig, OUTLINES)
    analyse()
    capsys.readouterr()
    monkeypatch.setattr(Vigilan, name, boom)
    Vigilan.VigilanUpdate()
    assert capsys.readouterr().out == message + "\n"
    # the other steps and the title still ran
    assert same(xyz(fig, OUTLINES), outlines) == (name == "_UpdateShellElements")
    assert fig.layout.title.text.endswith("> Lumora Vigilan</a>")


def test_updates_get_the_kept_state(ops, monkeypatch):
    analyse = slab(ops)
    hidden = [3]
    Vigilan.VigilanObj(8, show_constrained=True, not_show_retained_list=hidden, vertical_axis=3)
    seen = {}
    monkeypatch.setattr(Vigilan, "_UpdatePlotRigids", lambda fig, data, RetainedNotPlot: seen.update(r=RetainedNotPlot))
    monkeypatch.setattr(Vigilan, "_UpdateZeroLengthElement", lambda fig, data, t: seen.update(t=t, fig=fig, data=data))
    analyse()
    limits = [[1e-9, 0, 0, 0, 0, 0]]
    Vigilan.VigilanUpdate(tresholdslist=limits, scale_factor=2)
    assert seen["r"] is hidden and seen["t"] is limits
    assert seen["fig"] is Vigilan._figReal and seen["data"] is Vigilan._allData
    data = Vigilan._allData
    assert set(data) >= {"NodeDispDict", "NodeCoordDispDict", "DofNumb"} and len(data) == 23
    assert data["NodeCoordDispDict"][6][2] == pytest.approx(2 * data["NodeDispDict"][6][2])


def test_zero_length_markers_take_threshold_colours(ops):
    analyse = slab(ops)
    Vigilan.VigilanObj(8)
    analyse()
    Vigilan.VigilanUpdate(tresholdslist=[[0, 0, 1e-12, 0, 0, 0], [0, 0, 1.0, 0, 0, 0]])
    # node 7 sags past the first limit only, the fixed node 13 and the gap take the plain colour
    plain = "rgba(0, 250, 250, 0.5)"
    (spring,) = named(Vigilan._figReal, "ZeroElements")
    assert list(spring.marker.color) == ["magenta", plain, plain]
    Vigilan.VigilanUpdate()
    assert spring.marker.color == plain


@pytest.mark.parametrize("auto_zoom, reframed", [(True, True), (1.0, True), (False, False), ("yes", False), (2, False)])
def test_auto_zoom_only_when_equal_to_true(ops, auto_zoom, reframed):
    analyse = slab(ops)
    Vigilan.VigilanObj(8)
    fig = Vigilan._figReal
    before = fig.layout.scene.to_plotly_json()
    analyse()
    Vigilan.VigilanUpdate(scale_factor=1e7, auto_zoom=auto_zoom)
    assert (fig.layout.scene.to_plotly_json() != before) == reframed


@pytest.mark.parametrize("shadow, drawn", [(True, True), (1, True), ("yes", False), (False, False)])
def test_wire_shadow_switch_is_equality_with_true(ops, shadow, drawn):
    slab(ops)
    Vigilan.VigilanObj(8, draw_wire_shadow=shadow)
    names = {t.name for t in Vigilan._figReal.data}
    assert ("ShadowShell" in names) == drawn and "NodesTrace" not in names


def test_options_reach_the_layers(ops, monkeypatch, capsys):
    slab(ops)
    calls = {}

    def spy(name):
        def record(*args, **kwargs):
            calls[name] = (args, kwargs)
        return record

    for name in ("_PlotRigids", "_PlotTwoHeadElements", "_PlotShellElements", "_PlotLegend", "_PlotSupports"):
        monkeypatch.setattr(Vigilan, name, spy(name))
    hidden = [5]
    Vigilan.VigilanObj(8, show_constrained=True, not_show_retained_list=hidden, plot_legends=1, Nodes_color="red",
                       Element_color_tag=[1, 2], Elements_color=["blue"], Shrink_Size=0.5, TCL_datafile="none.txt",
                       constrained_size=4, title=None, Elements_width=5)
    assert capsys.readouterr().out == (
        "Length of Element_color_tag and Elements_color are not equal, so defined colors are not considered\n")
    args, kw = calls["_PlotRigids"]
    assert args[2:] == (4, 0, hidden, True, False) and args[4] is hidden
    assert kw == {"Shrink_Size": 1, "plotgray": False}
    args, kw = calls["_PlotTwoHeadElements"]
    assert args[2:] == (False, True, False)
    assert kw == {"nodes_data_tag": [], "nodes_data": [], "elements_data_tag": [], "elements_data": [],
                  "onhover_message": False, "nodes_tag_color_dict": {"default": "red"}, "ele_tag_color_dict": {},
                  "nodes_tag_size_dict": {}, "elements_width": 5, "Shrink_Size": 1, "plotgray": False}
    assert set(calls["_PlotShellElements"][1]) == set(kw) - {"elements_width", "Shrink_Size"}
    assert calls["_PlotLegend"][1] == {"plot_integration_points": False, "plot_fibers": False, "supports_size": None}
    assert calls["_PlotSupports"][0][2:] == (None, True)
    assert Vigilan.Gnot_show_retained_list is hidden
    assert Vigilan._figReal.layout.title.text.endswith("> None</a>")


def test_chrome_of_the_live_figure(ops):
    slab(ops)
    Vigilan.VigilanObj(8, fig_width=640, fig_height=480)
    layout = Vigilan._figReal.layout
    assert (layout.width, layout.height, layout.showlegend, layout.legend.x, layout.legend.y) == (640, 480, True, 0.8, 0.95)
    assert (layout.margin.l, layout.margin.r, layout.margin.t, layout.margin.b) == (0, 0, 0, 0)
    (logo,) = layout.images
    assert (logo.x, logo.y) == (0.01, 0.91) and logo.source.startswith("data:image/png;base64,")
    overlay = [a for a in layout.annotations if "lllllllll" in a.text]
    assert [(a.x, a.y) for a in overlay] == [(0.01, 0.91)]
    assert layout.scene.camera.eye.x is not None


def test_loading_needs_ipython_and_writes_the_logo(tmp_path):
    """Loaded fresh: the logo is rewritten and the state set; without IPython the import fails
    with Python's own error for the missing package."""
    import os
    import subprocess
    import sys

    import lumora

    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(os.path.abspath(lumora.__file__))))

    probe = ("import os, sys\n"
             "from lumora import _Emblo\n"
             "logo = os.path.join(os.path.dirname(_Emblo.__file__), 'LumoraLogo.png')\n"
             "os.remove(logo)\n"
             "from lumora import Vigilan\n"
             "print(os.path.exists(logo), Vigilan._figReal, Vigilan._allData, Vigilan.GVerticalAxis,\n"
             "      hasattr(Vigilan, 'Gnot_show_retained_list'), Vigilan._Logpath == logo)\n")
    out = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, cwd=tmp_path, env=env)
    assert out.stdout.splitlines()[0] == "True [] [] 3 False True"
    blocked = "import sys\nsys.modules['IPython'] = None\nimport lumora.Vigilan\n"
    out = subprocess.run([sys.executable, "-c", blocked], capture_output=True, text=True, cwd=tmp_path, env=env)
    assert out.returncode != 0 and "ModuleNotFoundError" in out.stderr and "IPython" in out.stderr
