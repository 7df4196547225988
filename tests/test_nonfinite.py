"""A node placed at NaN or at an infinity (a diverged analysis gives exactly that) cannot be framed:
every command that frames a scene names the node and its value, and draws no figure."""
import io
import os

import numpy as np
import plotly.basedatatypes
import pytest
from PIL import Image

import collect_models
from live_models import slab
from lumora import Ambrel, Bendra, Gantrel, Kinora, Oscilla, Vigilan

NAN, INF = float("nan"), float("inf")
NODES = collect_models.PORTAL_NODES
COMMANDS = {
    "Ambrel": lambda: Ambrel.Ambrel(),
    "Bendra": lambda: Bendra.Bendra(),
    "Oscilla": lambda: Oscilla.Oscilla(),
    "PlotAnime": lambda: Kinora.PlotAnime(),
    "PlotAnimeGif": lambda: Kinora.PlotAnimeGif(),
    "VigilanObj": lambda: Vigilan.VigilanObj(),
}


def coordinate(tag, value):
    return f"Err: node {tag} has a coordinate that is not finite: {value}"


def displaced(tag, value):
    return f"Err: node {tag} has a displaced coordinate that is not finite: {value}"


@pytest.fixture
def drawn(monkeypatch, fresh_vigilan):
    """Every figure a command hands to an output or renders to an image; nothing is shown or opened."""
    seen = []
    for mod in (Ambrel, Oscilla, Bendra, Kinora, Vigilan):
        for name in ("_plot", "_iplot"):
            monkeypatch.setattr(mod, name, lambda fig, **k: seen.append(fig))
    monkeypatch.setattr(Vigilan, "_disp", seen.append)
    monkeypatch.setattr(plotly.basedatatypes.BaseFigure, "show", lambda fig, **k: seen.append(fig))

    def to_image(fig, *args, **kwargs):
        seen.append(fig)
        png = io.BytesIO()
        Image.new("RGB", (4, 3)).save(png, format="PNG")
        return png.getvalue()

    monkeypatch.setattr(plotly.basedatatypes.BaseFigure, "to_image", to_image)
    return seen


def stored(coords=(), disp=()):
    """The stored portal frame, with (node, axis, value) put into its coordinates and displacements,
    and one recorded step of those displacements."""
    nodes = {t: list(c) for t, c in NODES.items()}
    for tag, k, v in coords:
        nodes[tag][k] = v
    d = {t: [0.0] * 6 for t in NODES}
    for tag, k, v in disp:
        d[tag][k] = v
    Gantrel.BaseData(nodes, collect_models.PORTAL_ELEMENTS)
    Gantrel.DispData(d)
    Gantrel.EigenData([1], [{t: [1.0, 0, 0, 0, 0, 0] for t in NODES}], [39.5])
    Kinora.RecorderReset()
    Kinora.Record()


@pytest.mark.parametrize("command, coords, disp, line", [
    ("Ambrel", [(1, 1, NAN)], [], coordinate(1, "nan")),  # the first node: plotly's aspectratio error before
    ("Ambrel", [(3, 2, INF)], [], coordinate(3, "inf")),
    ("Ambrel", [(2, 0, np.float32("-inf"))], [], coordinate(2, "-inf")),  # a number that only converts to float
    ("Bendra", [(2, 0, NAN)], [], coordinate(2, "nan")),  # the model itself, not its displacement, is named
    ("Bendra", [], [(3, 2, NAN)], displaced(3, "nan")),  # a later node: its elements vanished silently before
    ("Bendra", [], [(1, 0, -INF)], displaced(1, "-inf")),
    ("Oscilla", [(4, 0, INF)], [], coordinate(4, "inf")),
    ("PlotAnime", [(2, 2, NAN)], [], coordinate(2, "nan")),
    ("PlotAnime", [], [(3, 0, NAN)], displaced(3, "nan")),
    ("PlotAnimeGif", [(1, 0, -INF)], [], coordinate(1, "-inf")),
    ("PlotAnimeGif", [], [(4, 1, INF)], displaced(4, "inf")),
    ("VigilanObj", [(3, 0, NAN)], [], coordinate(3, "nan")),
] + [(command, [], [], None) for command in COMMANDS])
def test_commands_report_a_node_that_is_not_finite(drawn, capsys, command, coords, disp, line):
    stored(coords, disp)
    assert COMMANDS[command]() is None
    if line is None:  # the same model, finite: drawn without a word
        assert len(drawn) >= 1 and capsys.readouterr().out == ""
    else:
        assert capsys.readouterr().out.splitlines() == [line]
        assert drawn == [] and not os.path.exists("Lumora.gif")


def test_live_update_with_auto_zoom_keeps_the_figure_at_the_last_finite_step(ops, drawn, capsys):
    analyse = slab(ops)
    Vigilan.VigilanObj(8)
    analyse()
    Vigilan.VigilanUpdate()
    fig, data = Vigilan._figReal, Vigilan._allData
    before = fig.to_json()
    ops.setNodeDisp(6, 3, -INF, "-commit")
    capsys.readouterr()
    assert Vigilan.VigilanUpdate(scale_factor=2, auto_zoom=1.0) is None
    assert capsys.readouterr().out.splitlines() == [displaced(6, "-inf")]
    assert Vigilan._allData is data and fig.to_json() == before


@pytest.mark.parametrize("command", ["Bendra", "PlotAnime", "PlotAnimeGif"])
def test_a_solver_displacement_that_is_not_finite(ops, drawn, capsys, command):
    collect_models.portal_2d(ops)
    ops.setNodeDisp(3, 1, NAN, "-commit")  # ux of the 2-D model: the scene's x
    Kinora.RecorderReset()
    Kinora.Record()
    COMMANDS[command]()
    assert capsys.readouterr().out.splitlines() == [displaced(3, "nan")]
    assert drawn == []


def test_a_solver_coordinate_that_is_not_finite(ops, drawn, capsys):
    collect_models.portal_2d(ops)
    ops.setNodeCoord(2, 2, INF)
    Ambrel.Ambrel()
    assert capsys.readouterr().out.splitlines() == [coordinate(2, "inf")]
    assert drawn == []
