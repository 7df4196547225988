import plotly.graph_objects as go
import pytest

from analysis import static_push
from collect_models import LINE, diaphragm_3d, slab, trace_names, write_steps
from lumora import Gantrel, Kinora

ERR_MODEL = "Err: Error in reading data from OpenSees or TCL data file\n"


@pytest.fixture
def spy(monkeypatch):
    """What each step puts into AllDataDict, seen through the first Update function."""
    seen = []
    update = Kinora._UpdateZeroLengthElement

    def watch(fig, data, tresholds):
        seen.append((data["NodeDispDict"], data["NodeCoordDispDict"]))
        return update(fig, data, tresholds)

    monkeypatch.setattr(Kinora, "_UpdateZeroLengthElement", watch)
    return seen


def push(ops, node, steps, dof=1):
    """Linear static analysis under a growing load at `node`, recorded after every step."""
    load = [0.0] * 6
    load[dof - 1] = 50.0
    static_push(ops, {node: load})
    Kinora.RecorderReset()
    history = []
    for _ in range(steps):
        ops.analyze(1)
        Kinora.Record()
        history.append({t: ops.nodeDisp(t) for t in ops.getNodeTags()})
    return history


def test_real_analysis_frames_and_buttons(ops, shown, capsys):
    diaphragm_3d(ops)
    history = push(ops, 20, 3)
    assert Kinora.PlotAnime(2, 0.5, 10, show_constrained=True, plot_legends=True) is None
    fig = shown["fig"]
    assert type(fig) is go.Figure
    assert [f.name for f in fig.frames] == ["frame0", "frame1", "frame2"]
    for frame, disp in zip(fig.frames, history):
        names = trace_names(fig, frame)
        assert names == ["Constrained", "TwoHeadElementsMiddleNodeTrace", "TwoHeadElements",
                         "TransitionalSupports", "RotationalSupports"]
        # the links go from the retained node to its constrained nodes, moved by 10 x the displacement
        links = frame.data[0]
        top = [ops.nodeCoord(20)[k] + 10 * disp[20][k] for k in range(3)]
        assert [links.x[0], links.y[0], links.z[0]] == pytest.approx(top)
        link_trace = fig.data[frame.traces[0]]
        assert link_trace.showlegend is False  # not the legend's "Constrained" entry
    # frames really move: the retained node drifts further in x at every step
    drift = [f.data[0].x[0] for f in fig.frames]
    assert drift[0] < drift[1] < drift[2]
    menu = fig.layout.updatemenus[0]
    assert (menu.type, menu.direction, menu.showactive, menu.x, menu.y) == ("buttons", "left", True, 0.0, 0.05)
    play, pause = menu.buttons
    assert play.label == "Play" and play.method == "animate"
    assert play.args[1] == {"frame": {"duration": 500, "redraw": True}, "fromcurrent": True,
                            "transition": {"duration": 0}}
    assert pause.label == "Pause" and list(pause.args[0]) == [None]
    assert pause.args[1]["mode"] == "immediate"
    # the scene box holds every displaced position of every step
    xr = fig.layout.scene.xaxis.range
    assert xr[0] <= 0.0 and xr[1] >= drift[2]
    assert fig.layout.title.y == 0.99 and fig.layout.showlegend is True
    fig.to_json()
    assert capsys.readouterr().out == ""


def test_legend_link_entry_is_never_animated(ops, shown):
    diaphragm_3d(ops)
    push(ops, 20, 1)
    Kinora.PlotAnime(2, plot_legends=True)
    fig = shown["fig"]
    assert [t.showlegend for t in fig.data if t.name == "Constrained"] == [True]
    assert "Constrained" not in trace_names(fig, fig.frames[0])


def test_shadow_stays_still_while_coloured_layers_move(ops, shown):
    slab(ops)
    ops.fix(1, 1, 1, 1, 1, 1, 1)
    ops.fix(4, 1, 1, 1, 1, 1, 1)
    push(ops, 6, 2, dof=3)
    Kinora.PlotAnime(2, draw_wire_shadow=False)
    bare = shown["fig"]
    Kinora.PlotAnime(2)
    fig = shown["fig"]
    shift = len(fig.data) - len(bare.data)
    assert shift > 0 and [t.name for t in fig.data[shift:]] == [t.name for t in bare.data]
    for with_shadow, without in zip(fig.frames, bare.frames):
        # the same coloured traces move; the shadow, drawn first, is never addressed
        assert list(with_shadow.traces) == [i + shift for i in without.traces]
        assert "ShellElements" in trace_names(fig, with_shadow)
        assert min(with_shadow.traces) >= shift
    moved = fig.frames[-1].data[trace_names(fig, fig.frames[-1]).index("ShellElements")]
    assert max(moved.z) != pytest.approx(1.0)


@pytest.mark.parametrize("dt, ms", [(0.5, 500), (0.0155, 15), (0.01, 10), (2, 2000)])
def test_frame_duration(shown, dt, ms):
    Gantrel.BaseData(*LINE)
    write_steps({1: (0.0,) * 6, 2: (0.0,) * 6})
    Kinora.PlotAnime(2, dt=dt)
    assert shown["fig"].layout.updatemenus[0].buttons[0].args[1]["frame"]["duration"] == ms


@pytest.mark.parametrize("axis, disp", [
    (3, (1, 2, 3, 4, 5, 6)), (2, [1, 3, 2]), (1, [3, 2, 1]), (7, (1, 2, 3, 4, 5, 6)), (0, (1, 2, 3, 4, 5, 6)),
])
def test_vertical_axis_reorders_recorded_steps(shown, spy, axis, disp):
    Gantrel.BaseData(*LINE)
    write_steps({1: (1, 2, 3, 4, 5, 6), 2: (0,) * 6})
    Kinora.PlotAnime(2, vertical_axis=axis)
    assert spy[0][0][1] == disp and type(spy[0][0][1]) is type(disp)


def test_scale_factor_moves_nodes_but_not_recorded_values(shown, spy):
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [1, 2, 3]}, {7: [1, 2]})
    write_steps({1: (0.1, 0, -0.2, 0, 0, 0), 2: (1, 1, 1, 0, 0, 0)})
    Kinora.PlotAnime(2, scale_factor=10)
    disp, moved = spy[0]
    assert disp == {1: (0.1, 0, -0.2, 0, 0, 0), 2: (1, 1, 1, 0, 0, 0)}
    assert moved == {1: (1.0, 0.0, -2.0), 2: (11, 12, 13)}
    assert [type(v) for v in moved[2]] == [int, int, int]


def test_empty_recorder_file_gives_buttons_and_no_frames(shown):
    Gantrel.BaseData({1: [2.0, 0.0, 0.0], 2: [2.0, 0.0, 0.0]}, {7: [1, 2]})
    write_steps()
    Kinora.PlotAnime(2)
    fig = shown["fig"]
    assert fig.frames == () and len(fig.layout.updatemenus[0].buttons) == 2
    # framed around the first node alone
    assert fig.layout.scene.xaxis.range == (2 - 0.1, 2 + 0.1)


def test_steps_come_from_the_named_recorder_file(shown, tmp_path):
    Gantrel.BaseData(*LINE)
    write_steps({1: (0,) * 6, 2: (1,) * 6}, {1: (0,) * 6, 2: (2,) * 6}, name="run2.txt")
    Kinora.PlotAnime(2, recorderfilename="run2.txt")
    fig = shown["fig"]
    assert not (tmp_path / "HalcRecorder.txt").exists()
    assert len(fig.frames) == 2
    lines = [f.data[trace_names(fig, f).index("TwoHeadElements")] for f in fig.frames]
    assert [line.x[1] for line in lines] == [2.0, 3.0]


def test_options_reach_the_layers(shown, monkeypatch, capsys):
    Gantrel.BaseData(*LINE)
    write_steps()
    calls = {}
    for name in ("_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements"):
        monkeypatch.setattr(Kinora, name, lambda *a, _n=name, **k: calls.setdefault(_n, (a, k)))
    nodes_data, elements_data = ["x"], ["a"]
    Kinora.PlotAnime(2, nodes_data_tag=[1, 2], nodes_data=nodes_data, elements_data_tag=[4, 9],
                     elements_data=elements_data, Nodes_color="red", Elements_width=5, colour=1, TCL_datafile="")
    args, kwargs = calls["_PlotZeroLengthElements"]
    assert args[5:9] == ([1, 2], ["x"], [4, 9], ["a", ""]) and args[6] is nodes_data
    assert args[10] == {"default": "red"} and args[13:] == (5, 1) and kwargs == {"plotgray": False}
    shell_args, shell_kwargs = calls["_PlotShellElements"]
    assert shell_args == args[:13] and shell_kwargs == {"plotgray": False}
    assert capsys.readouterr().out == (
        "Check Arguments syntax. These arguments syntax are not correct or are not as this command argument: "
        "['colour']\n")


def test_failing_layer_is_reported_and_not_animated(shown, monkeypatch, capsys):
    Gantrel.BaseData(*LINE)
    write_steps({1: (0,) * 6, 2: (1,) * 6})

    def broken(*args, **kwargs):
        raise RuntimeError("boom")

    monkeypatch.setattr(Kinora, "_PlotTwoHeadElements", broken)
    Kinora.PlotAnime(2, draw_wire_shadow=False)
    assert capsys.readouterr().out == "Error in plotting Two Head Elements\n"
    assert list(shown["fig"].frames[0].traces) == []


def test_failing_model_read_ends_the_call(shown, capsys):
    assert Kinora.PlotAnime(2, TCL_datafile="missing.txt") is None
    assert capsys.readouterr().out == ERR_MODEL and shown == {}


def test_step_with_unknown_node_raises(shown):
    Gantrel.BaseData(*LINE)
    write_steps({9: (0,) * 6})
    with pytest.raises(KeyError):
        Kinora.PlotAnime(2)
    assert shown == {}


def test_too_many_positional_arguments():
    with pytest.raises(TypeError, match="positional"):
        Kinora.PlotAnime(*([None] * 36))


@pytest.mark.parametrize("plotmode", [1, 2, 3, 4, 5, 6])
def test_every_plotmode_outputs_a_plain_figure_with_frames(monkeypatch, plotmode):
    Gantrel.BaseData(*LINE)
    write_steps({1: (0,) * 6, 2: (1,) * 6})
    out = []
    monkeypatch.setattr(go.Figure, "show", lambda fig, **kw: out.append(("show", fig, kw)))
    monkeypatch.setattr(Kinora, "_iplot", lambda fig, **kw: out.append(("iplot", fig, kw)))
    monkeypatch.setattr(Kinora, "_plot", lambda fig, **kw: out.append(("plot", fig, kw)))
    # the class the model is drawn into: widgets for 4 to 6
    made = []
    supports = Kinora._PlotSupports
    monkeypatch.setattr(Kinora, "_PlotSupports", lambda fig, *a: made.append(type(fig)) or supports(fig, *a))
    Kinora.PlotAnime(plotmode, image_filename="my.anim")
    assert made[0] is (go.FigureWidget if plotmode > 3 else go.Figure)
    (how, fig, kw), = out
    assert how == {1: "show", 2: "iplot", 3: "plot"}[(plotmode - 1) % 3 + 1]
    assert type(fig) is go.Figure and [f.name for f in fig.frames] == ["frame0"]
    assert len(fig.layout.updatemenus) == 1
    if how == "plot":
        assert kw["filename"] == "my.html"


def test_steps_come_through_the_module_reader(shown, monkeypatch):
    Gantrel.BaseData(*LINE)
    write_steps()
    monkeypatch.setattr(Kinora, "_RecorderReadStepListAll",
                        lambda name: [{1: (0.5, 0, 0, 0, 0, 0), 2: (0.5, 0, 0, 0, 0, 0)}] * 2)
    Kinora.PlotAnime(2)
    assert [f.name for f in shown["fig"].frames] == ["frame0", "frame1"]


def test_model_from_tcl_data_file_steps_from_recorder(shown):
    with open("m.txt", "w") as f:
        f.write("%NodeCoord% 1: 0.0 0.0 0.0\n%NodeCoord% 2: 2.0 0.0 0.0\n%EleNode% 5: 1 2\n")
    write_steps({1: (0,) * 6, 2: (0, 0, 1.5, 0, 0, 0)})
    Kinora.PlotAnime(2, TCL_datafile="m.txt")
    frame = shown["fig"].frames[0]
    line = frame.data[trace_names(shown["fig"], frame).index("TwoHeadElements")]
    assert list(line.z[:2]) == [0.0, 1.5]
