import copy

import plotly.graph_objects as go
import pytest

from lumora import Vigilan

from live_models import portal

READ_ERROR = "Err: Error in reading data from OpenSees or TCL data file\n"
DOCS = 'href="'


@pytest.fixture(autouse=True)
def live_state(monkeypatch):
    """Each test starts from the state of a freshly loaded module, nothing is ever shown,
    and whatever the module is handed for output is kept in `shown`."""
    shown = []
    monkeypatch.setattr(Vigilan, "_figReal", [])
    monkeypatch.setattr(Vigilan, "_allData", [])
    monkeypatch.setattr(Vigilan, "GVerticalAxis", 3)
    monkeypatch.delattr(Vigilan, "Gnot_show_retained_list", raising=False)
    monkeypatch.setattr(Vigilan, "_disp", lambda fig: shown.append(("disp", fig)))
    monkeypatch.setattr(Vigilan, "_iplot", lambda fig, **kw: shown.append(("iplot", fig, kw)))
    monkeypatch.setattr(Vigilan, "_plot", lambda fig, **kw: shown.append(("plot", fig, kw)))
    return shown


def traces(fig, name):
    return [t for t in fig.data if t.name == name]


def live(fig, name):
    """The one trace of a name that only the live layer draws."""
    (trace,) = traces(fig, name)
    return trace


def xyz(trace):
    return list(trace.x), list(trace.y), list(trace.z)


def test_live_figure_moves_in_place_over_steps(ops, live_state):
    analyse = portal(ops)
    assert Vigilan.VigilanObj(8, title="Run", plot_legends=True) is None
    fig = Vigilan._figReal
    assert live_state == [("disp", fig)] and type(fig) is go.Figure
    data = Vigilan._allData
    assert "NodeCoordDispDict" not in data and len(data) == 20
    shadow = copy.deepcopy([t.to_plotly_json() for t in fig.data if t.name.startswith("Shadow")])
    assert shadow
    beams = live(fig, "TwoHeadElements")
    undeformed = xyz(beams)
    assert fig.layout.title.text.endswith("> Run</a>")
    ranges, count = [], len(fig.data)
    for step in range(3):
        analyse()
        assert Vigilan.VigilanUpdate() is None
        assert Vigilan._figReal is fig and len(fig.data) == count
        ranges.append([tuple(fig.layout.scene[a].range) for a in ("xaxis", "yaxis", "zaxis")])
    moved = xyz(live(fig, "TwoHeadElements"))
    assert moved != undeformed
    # the live trace sits at the collected displaced positions, the shadow where it was drawn
    disp = Vigilan._allData["NodeCoordDispDict"]
    assert moved[0][:2] == [disp[1][0], disp[3][0]] and moved[2][:2] == [disp[1][2], disp[3][2]]
    assert [t.to_plotly_json() for t in fig.data if t.name.startswith("Shadow")] == shadow
    legend = [t for t in fig.data if t.showlegend]
    assert legend and all(list(t.x) == [None] for t in legend)
    # the title is replaced by the update's own, the box only grows
    assert fig.layout.title.text.endswith("> Lumora Vigilan</a>") and DOCS in fig.layout.title.text
    for before, after in zip(ranges, ranges[1:]):
        for (lo0, hi0), (lo1, hi1) in zip(before, after):
            assert lo1 <= lo0 and hi1 >= hi0
    fig.to_json()


def test_widget_figure_is_handed_to_display_and_followed(ops, live_state):
    analyse = portal(ops)
    Vigilan.VigilanObj()
    fig = Vigilan._figReal
    assert type(fig) is go.FigureWidget and live_state == [("disp", fig)]
    analyse()
    Vigilan.VigilanUpdate(scale_factor=10, auto_zoom=False)
    assert live_state[0][1] is fig
    disp = Vigilan._allData["NodeCoordDispDict"]
    assert list(live(fig, "TwoHeadElements").x)[1] == disp[3][0] != 0.0


@pytest.mark.parametrize("mode, kind, cls", [(1.0, "show", go.FigureWidget), (2, "iplot", go.FigureWidget),
                                             (3, "plot", go.FigureWidget), (4, "show", go.Figure),
                                             (5, "iplot", go.Figure), (6, "plot", go.Figure), (7.0, "disp", go.FigureWidget)])
def test_plotmode_picks_class_and_output(ops, live_state, monkeypatch, mode, kind, cls):
    portal(ops)
    monkeypatch.setattr(cls, "show", lambda self, **kw: live_state.append(("show", self, kw)))
    Vigilan.VigilanObj(mode, image_filename="run.1", image_type="svg")
    fig = Vigilan._figReal
    assert type(fig) is cls
    (out,) = live_state
    assert out[0] == kind and out[1] is fig
    config = {"toImageButtonOptions": {"format": "svg", "filename": "run.1"}, "displaylogo": False}
    if kind == "plot":
        assert out[2] == {"image": "svg", "filename": "run.html", "config": config}
    elif kind == "iplot":
        assert out[2] == {"image": "svg", "filename": "run.1", "config": config}
    elif kind == "show":
        assert out[2] == {"config": config}


@pytest.mark.parametrize("mode", [0, 9, 2.5, "7", None])
def test_plotmode_outside_one_to_eight_leaves_live_figure_intact(ops, live_state, mode):
    portal(ops)
    Vigilan.VigilanObj(8, vertical_axis=3, not_show_retained_list=[3])
    fig, data, kept = Vigilan._figReal, Vigilan._allData, Vigilan.Gnot_show_retained_list
    before = fig.to_json()
    with pytest.raises(ValueError):
        Vigilan.VigilanObj(mode, vertical_axis=2, not_show_retained_list=[])
    assert Vigilan._figReal is fig and fig.to_json() == before and Vigilan._allData is data
    assert Vigilan.GVerticalAxis == 3 and Vigilan.Gnot_show_retained_list is kept
    assert len(live_state) == 1


def test_arguments_by_position_and_keyword(live_state):
    with pytest.raises(TypeError):
        Vigilan.VigilanObj(2, 3)
    with pytest.raises(TypeError):
        Vigilan.VigilanUpdate(1)
    assert Vigilan._figReal == [] and not hasattr(Vigilan, "Gnot_show_retained_list")


def test_failed_model_read_keeps_previous_data(ops, live_state, monkeypatch, capsys):
    portal(ops)
    Vigilan.VigilanObj(8)
    data = Vigilan._allData
    monkeypatch.setattr(Vigilan, "_GetOpsData", boom)
    capsys.readouterr()
    kept = [7]
    Vigilan.VigilanObj(8, vertical_axis=2, not_show_retained_list=kept, draw_node=False)
    assert capsys.readouterr().out == READ_ERROR
    fig = Vigilan._figReal
    assert type(fig) is go.Figure and not fig.data and fig.layout.plot_bgcolor == "white"
    assert Vigilan._allData is data and Vigilan.GVerticalAxis == 2 and Vigilan.Gnot_show_retained_list is kept
    assert len(live_state) == 1


def test_update_before_any_live_figure(capsys):
    assert Vigilan.VigilanUpdate(title="x", unknown=1) is None
    assert capsys.readouterr().out == READ_ERROR
    assert Vigilan._allData == [] and Vigilan._figReal == []


DRAW_STEPS = [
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


@pytest.mark.parametrize("name, message", DRAW_STEPS)
def test_each_layer_has_its_own_guard(ops, monkeypatch, capsys, name, message):
    portal(ops)
    monkeypatch.setattr(Vigilan, name, boom)
    Vigilan.VigilanObj(8, plot_legends=True, show_constrained=True)
    assert capsys.readouterr().out == message + "\n"
    fig = Vigilan._figReal
    assert fig.layout.title.text.endswith("> Lumora Vigilan</a>")
    # every other layer still drew
    names = {t.name for t in fig.data}
    for layer, trace in {"_PlotTwoHeadElements": "TwoHeadElements", "_PlotSupports": "TransitionalSupports",
                         "_PlotZeroLengthElements": "ZeroElements", "_PlotWireShadow": "ShadowTwoHead"}.items():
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
    analyse = portal(ops)
    Vigilan.VigilanObj(8, show_constrained=True, title="T")
    fig = Vigilan._figReal
    beams = xyz(live(fig, "TwoHeadElements"))
    analyse()
    capsys.readouterr()
    monkeypatch.setattr(Vigilan, name, boom)
    Vigilan.VigilanUpdate()
    assert capsys.readouterr().out == message + "\n"
    # the steps after it and the title still ran
    assert (xyz(live(fig, "TwoHeadElements")) == beams) == (name == "_UpdateTwoHeadElements")
    assert fig.layout.title.text.endswith("> Lumora Vigilan</a>")


def test_update_calls_get_the_kept_options(ops, monkeypatch):
    analyse = portal(ops)
    hidden = [3]
    Vigilan.VigilanObj(8, show_constrained=True, not_show_retained_list=hidden)
    seen = {}
    monkeypatch.setattr(Vigilan, "_UpdatePlotRigids", lambda fig, data, RetainedNotPlot: seen.update(r=RetainedNotPlot))
    monkeypatch.setattr(Vigilan, "_UpdateZeroLengthElement", lambda fig, data, t: seen.update(t=t, fig=fig, data=data))
    analyse()
    limits = [[1e-9, 0, 0, 0, 0, 0]]
    Vigilan.VigilanUpdate(tresholdslist=limits, scale_factor=2)
    assert seen["r"] is hidden and seen["t"] is limits
    assert seen["fig"] is Vigilan._figReal and seen["data"] is Vigilan._allData
    data = Vigilan._allData
    coord, disp = data["NodeCoordDict"][3], data["NodeDispDict"][3]
    assert data["NodeCoordDispDict"][3][0] == pytest.approx(coord[0] + 2 * disp[0])


def test_zero_length_markers_take_threshold_colours(ops):
    analyse = portal(ops)
    Vigilan.VigilanObj(8)
    analyse()
    Vigilan.VigilanUpdate(tresholdslist=[[1e-12, 0, 0, 0, 0, 0]])
    colours = list(live(Vigilan._figReal, "ZeroElements").marker.color)
    assert colours == ["magenta", "rgba(0, 250, 250, 0.5)", "rgba(0, 250, 250, 0.5)"]
    Vigilan.VigilanUpdate()
    assert set(live(Vigilan._figReal, "ZeroElements").marker.color) == {"rgba(0, 250, 250, 0.5)"}


@pytest.mark.parametrize("auto_zoom, reframed", [(True, True), (1.0, True), (False, False), ("yes", False), (2, False)])
def test_auto_zoom_only_when_equal_to_true(ops, auto_zoom, reframed):
    analyse = portal(ops)
    Vigilan.VigilanObj(8)
    fig = Vigilan._figReal
    before = fig.layout.scene.to_plotly_json()
    analyse()
    Vigilan.VigilanUpdate(scale_factor=1000, auto_zoom=auto_zoom)
    assert (fig.layout.scene.to_plotly_json() != before) == reframed


@pytest.mark.parametrize("shadow, drawn", [(True, True), (1, True), ("yes", False), (False, False)])
def test_wire_shadow_switch_is_equality_with_true(ops, shadow, drawn):
    portal(ops)
    Vigilan.VigilanObj(8, draw_wire_shadow=shadow)
    names = {t.name for t in Vigilan._figReal.data}
    assert ("ShadowTwoHead" in names) == drawn and "NodesTrace" not in names


def test_options_reach_the_layers(ops, monkeypatch, capsys):
    portal(ops)
    calls = {}

    def spy(name):
        def record(*args, **kwargs):
            calls[name] = (args, kwargs)
        return record

    for name in ("_PlotRigids", "_PlotTwoHeadElements", "_PlotShellElements", "_PlotLegend", "_PlotSupports"):
        monkeypatch.setattr(Vigilan, name, spy(name))
    hidden = [5]
    Vigilan.VigilanObj(8, show_constrained=True, not_show_retained_list=hidden, plot_legends=1, Nodes_color="red",
                       Element_color_tag=[1, 2], Elements_color=["blue"], supports_size=None, Shrink_Size=0.5,
                       TCL_datafile="none.txt", constrained_size=4, title=None)
    assert capsys.readouterr().out == (
        "Length of Element_color_tag and Elements_color are not equal, so defined colors are not considered\n")
    args, kw = calls["_PlotRigids"]
    assert args[2:] == (4, 0, hidden, True, False) and args[4] is hidden
    assert kw == {"Shrink_Size": 1, "plotgray": False}
    args, kw = calls["_PlotTwoHeadElements"]
    assert args[2:] == (False, True, False)
    assert kw == {"nodes_data_tag": [], "nodes_data": [], "elements_data_tag": [], "elements_data": [],
                  "onhover_message": False, "nodes_tag_color_dict": {"default": "red"}, "ele_tag_color_dict": {},
                  "nodes_tag_size_dict": {}, "elements_width": 3, "Shrink_Size": 1, "plotgray": False}
    assert "elements_width" not in calls["_PlotShellElements"][1]
    assert calls["_PlotLegend"][1] == {"plot_integration_points": False, "plot_fibers": False, "supports_size": None}
    assert calls["_PlotSupports"][0][2:] == (None, True)
    assert Vigilan.Gnot_show_retained_list is hidden
    assert Vigilan._figReal.layout.title.text.endswith("> None</a>")
