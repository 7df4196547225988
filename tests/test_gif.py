import io
import types

import numpy as np
import plotly.graph_objects as go
import plotly.io as pio
import pytest
from PIL import Image

from lumora import Gantrel, Kinora

from live_models import LAYER_GUARDS, boom, slab

READ_ERROR = "Err: Error in reading data from OpenSees or TCL data file\n"


def tiny_png(shade):
    """A small image of its own for each render, so the GIF writer keeps every one."""
    out = io.BytesIO()
    Image.new("RGB", (4, 3), (shade % 256, 0, 0)).save(out, format="PNG")
    return out.getvalue()


@pytest.fixture
def states(monkeypatch):
    """Kinora draws into a Figure that notes, at every image it renders, the coordinates of
    its traces and the scene box; `states.real` switches the real image engine on."""
    notes = types.SimpleNamespace(real=False, images=[], engines=[])

    class NotedFigure(go.Figure):
        def to_image(self, *args, **kwargs):
            notes.images.append({
                "kwargs": kwargs,
                "traces": {t.name: np.array([t.x, t.y, t.z], dtype=float) for t in self.data if t.name},
                "scene": [self.layout.scene[a].range for a in ("xaxis", "yaxis", "zaxis")],
            })
            if not notes.real:
                return tiny_png(len(notes.images))
            out = super().to_image(*args, **kwargs)
            notes.engines.append(pio.kaleido.scope._proc)
            return out

    monkeypatch.setattr(Kinora, "_go", types.SimpleNamespace(Figure=NotedFigure, layout=go.layout))
    return notes


OUTLINES = "ShellElementsLinePoints"


def same(a, b):
    return np.array_equal(a, b, equal_nan=True)


def gif_info():
    """Image count, size, loop and the delay of every image of Lumora.gif."""
    with Image.open("Lumora.gif") as gif:
        delays = []
        for k in range(gif.n_frames):
            gif.seek(k)
            delays.append(gif.info["duration"])
        return gif.format, gif.n_frames, gif.size, gif.info["loop"], delays


def record_analysis(ops, steps):
    analyse = slab(ops)
    Kinora.RecorderReset()
    for _ in range(steps):
        analyse()
        Kinora.Record()


def test_recorded_analysis_written_as_gif(ops, states):
    record_analysis(ops, 2)
    states.real = True
    assert Kinora.PlotAnimeGif(fig_width=320, fig_height=240, dt=5) is None
    assert gif_info() == ("GIF", 3, (320, 240), 0, [100, 100, 100])
    # one engine process served every image, with MathJax off so it fetches nothing
    assert len(states.engines) == 3 and len(set(map(id, states.engines))) == 1
    assert pio.kaleido.scope.mathjax is None
    # the first image is the undeformed model, the later ones move; the shadow never moves
    first, *later = states.images
    low = [np.nanmin(img["traces"][OUTLINES][2]) for img in states.images]
    assert np.nanmax(first["traces"][OUTLINES][2]) == low[0] == 0.0 and low[0] > low[1] > low[2]
    assert not same(later[0]["traces"]["TwoHeadElements"], first["traces"]["TwoHeadElements"])
    for shadow in ("ShadowShell", "ShadowTwoHead", "ShadowZero"):
        assert all(same(img["traces"][shadow], first["traces"][shadow]) for img in later)
    assert all(img["scene"] == first["scene"] for img in later)
    assert first["kwargs"] == {"format": "png"}


def stored_quad(records):
    """One square shell in a stored model, and a recorder file written by hand."""
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [1.0, 1.0, 0.0], 4: [0.0, 1.0, 0.0]},
                     {1: [1, 2, 3, 4]})
    with open("HalcRecorder.txt", "w") as f:
        f.write("".join(r + "%%" for r in records))


REST = '{"1": [0, 0, 0, 0, 0, 0], "2": [0, 0, 0, 0, 0, 0], "3": [0, 0, 0, 0, 0, 0], "4": [0, 0, 0, 0, 0, 0]}'
MOVE = ('{"1": [0.1, 0, -0.2, 0, 0, 0], "2": [1, 2, 3, 4, 5, 6], "3": [0.0, 0.5, 0.0, 0, 0, 0], '
        '"4": [0.0, 0.0, 0.0, 0, 0, 0]}')


@pytest.mark.parametrize("axis, disp1, disp2, pos1", [
    (3, (0.1, 0, -0.2, 0, 0, 0), (1, 2, 3, 4, 5, 6), (1.0, 0.0, -2.0)),
    (3.0, (0.1, 0, -0.2, 0, 0, 0), (1, 2, 3, 4, 5, 6), (1.0, 0.0, -2.0)),
    (2, [0.1, -0.2, 0], [1, 3, 2], (1.0, -2.0, 0.0)),
    (1, [-0.2, 0, 0.1], [3, 2, 1], (-2.0, 0.0, 1.0)),
    (7, (0.1, 0, -0.2, 0, 0, 0), (1, 2, 3, 4, 5, 6), (1.0, 0.0, -2.0)),
])
def test_steps_in_scene_axes_and_scaled(states, monkeypatch, axis, disp1, disp2, pos1):
    stored_quad([MOVE])
    seen = []
    update = Kinora._UpdateShellElements

    def spy(fig, data):
        seen.append((dict(data["NodeDispDict"]), dict(data["NodeCoordDispDict"])))
        return update(fig, data)

    monkeypatch.setattr(Kinora, "_UpdateShellElements", spy)
    Kinora.PlotAnimeGif(scale_factor=10, vertical_axis=axis)
    ((disp, coords),) = seen
    assert disp[1] == disp1 and disp[2] == disp2
    assert coords[1] == pytest.approx(pos1) and type(coords[1]) is tuple
    assert len(states.images) == 2


def test_frame_holds_every_step_and_first_image_is_undeformed(states):
    stored_quad([REST, MOVE, REST])
    Kinora.PlotAnimeGif(scale_factor=10)
    first = states.images[0]
    assert list(first["traces"][OUTLINES][:, 0]) == [0.0, 0.0, 0.0]
    # the box already reaches node 2 at x = 1 + 10 and node 1 at z = -2 when the first image is made
    (x0, x1), (y0, y1), (z0, z1) = first["scene"]
    assert x1 >= 11 and z0 <= -2 and y1 >= 20
    assert all(img["scene"] == first["scene"] for img in states.images)
    assert len(states.images) == 4
    assert gif_info()[1:] == (4, (4, 3), 0, [100] * 4)


def test_box_reads_each_node_once_at_its_last_position(states, monkeypatch):
    """A step given as a mapping whose items() names a node twice frames that node where the
    step's positions leave it (the later entry), as a dict built from those items holds it."""
    stored_quad([])

    class Step:
        def items(self):
            far, rest = (-1000.0, -1000.0, -1000.0, 0, 0, 0), (0, 0, 0, 0, 0, 0)
            return [(1, far), (2, (0.5, 0, 0, 0, 0, 0)), (3, rest), (4, rest), (1, (0.0, 0.0, 0.25, 0, 0, 0))]

    monkeypatch.setattr(Kinora, "_RecorderReadStepListAll", lambda name: [Step()])
    Kinora.PlotAnimeGif()
    (x0, x1), (y0, y1), (z0, z1) = states.images[0]["scene"]
    assert min(x0, y0, z0) > -10 and z1 >= 0.25 and x1 >= 1.5
    assert len(states.images) == 2


def test_no_records_gives_one_image(states):
    stored_quad([])
    Kinora.PlotAnimeGif()
    assert len(states.images) == 1
    assert gif_info()[1] == 1


def test_other_recorder_file_and_unknown_keywords(states, capsys):
    stored_quad([MOVE, MOVE])
    with open("other.txt", "w") as f:
        f.write(REST + "%%")
    Kinora.PlotAnimeGif(recorderfilename="other.txt", plotmode=3, image_filename="x", TCL_datafile="")
    assert capsys.readouterr().out == ("Check Arguments syntax. These arguments syntax are not correct or are not "
                                       "as this command argument: ['plotmode', 'image_filename']\n")
    assert len(states.images) == 2


def test_errors_after_the_layers_reach_the_caller(states):
    stored_quad([])
    with pytest.raises(FileNotFoundError):
        Kinora.PlotAnimeGif(recorderfilename="missing.txt")
    with open("HalcRecorder.txt", "w") as f:
        f.write('{"1": [0, 0, 0, 0, 0, 0], "9": [0, 0, 0, 0, 0, 0]}%%')
    with pytest.raises(KeyError):
        Kinora.PlotAnimeGif()
    with open("HalcRecorder.txt", "w") as f:
        f.write("{}%%")
    with pytest.raises(ValueError):
        Kinora.PlotAnimeGif()
    assert states.images == []
    with pytest.raises(TypeError):
        Kinora.PlotAnimeGif(*range(33))


def test_failed_model_read_writes_nothing(states, capsys):
    Kinora.PlotAnimeGif(TCL_datafile="missing.tcl")
    assert capsys.readouterr().out == READ_ERROR
    assert states.images == []
    with pytest.raises(FileNotFoundError):
        open("Lumora.gif")


# the GIF draws no legend
GIF_LAYERS = [guard for guard in LAYER_GUARDS if guard[0] != "_PlotLegend"]


@pytest.mark.parametrize("name, message", GIF_LAYERS)
def test_each_layer_has_its_own_guard(ops, states, monkeypatch, capsys, name, message):
    record_analysis(ops, 1)
    monkeypatch.setattr(Kinora, name, boom)
    Kinora.PlotAnimeGif(show_constrained=True)
    assert capsys.readouterr().out == message + "\n"
    assert len(states.images) == 2
    names = set(states.images[0]["traces"])
    assert (OUTLINES in names) == (name != "_PlotShellElements")
    assert ("ShadowShell" in names) == (name != "_PlotWireShadow")
    assert ("TransitionalSupports" in names) == (name != "_PlotSupports")


@pytest.mark.parametrize("value, drawn", [(True, True), (1, True), ("yes", False), (False, False)])
def test_switches_are_equality_with_true(ops, states, value, drawn):
    record_analysis(ops, 1)
    Kinora.PlotAnimeGif(draw_wire_shadow=value, show_constrained=value)
    names = set(states.images[0]["traces"])
    assert ("ShadowShell" in names) == drawn and ("Constrained" in names) == drawn


def test_chrome_of_the_gif(ops, states):
    record_analysis(ops, 1)
    seen = []
    go_figure = Kinora._go.Figure

    class Kept(go_figure):
        def to_image(self, *args, **kwargs):
            seen.append(self)
            return super().to_image(*args, **kwargs)

    Kinora._go.Figure = Kept
    Kinora.PlotAnimeGif(title="Run", fig_width=640, fig_height=480)
    fig = seen[0]
    layout = fig.layout
    assert layout.title.text.endswith("> Run</a>") and layout.title.y == 0.99 and layout.title.font.size == 25
    assert layout.width == 640 and layout.height == 480 and layout.showlegend is False
    assert layout.plot_bgcolor == "white" and layout.legend.x is None and not layout.annotations[1:]
    (logo,) = layout.images
    assert (logo.x, logo.y) == (-0.085, 1.05) and logo.source.startswith("data:image/png;base64,")
    assert layout.scene.camera.eye.x is None and layout.margin.t is None
    fig.to_json()
