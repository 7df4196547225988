import json
import math

import numpy as np
import pandas as pd
import plotly.graph_objects as go
import pytest

from lumora import _Tessel as T

SHADOW = "rgba(0, 0, 0, 0.15)"
SHELL_GREEN = "rgba(0,150,0,0.5)"
VOLUME_BLUE = "rgba(0, 218, 245, 0.95)"


def seq(v):
    """A trace array as a plain list, NaN read as None."""
    return [None if isinstance(e, float) and math.isnan(e) else e for e in list(v)]


def valid(fig):
    """plotly's own validation of the whole figure, and its JSON."""
    go.Figure(fig.to_dict())
    fig.to_json()


def names(fig):
    return [t.name for t in fig.data]


def trace(fig, name):
    (t,) = [t for t in fig.data if t.name == name]
    return t


def triangles(t):
    return [tuple(int(v) for v in c) for c in zip(t.i, t.j, t.k)]


def vertex(t, n):
    n = int(n)
    return (t.x[n], t.y[n], t.z[n])


def as_json(fig):
    return json.loads(fig.to_json())


# ------------------------------------------------------------------ models

SQUARES = {  # two unit squares side by side along y, sharing nodes 3 and 4
    1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [1.0, 1.0, 0.0],
    4: [0.0, 1.0, 0.0], 5: [1.0, 2.0, 0.0], 6: [0.0, 2.0, 0.0],
}


def shell_model(elements=None, coords=None, **extra):
    elements = {1: [1, 2, 3, 4], 2: [4, 3, 5, 6]} if elements is None else elements
    data = {
        "ShellElements": list(elements),
        "EleTagNodes": dict(elements),
        "NodeCoordDict": dict(SQUARES if coords is None else coords),
    }
    data.update(extra)
    return data


CUBE = [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [1.0, 1.0, 0.0], [0.0, 1.0, 0.0],
        [0.0, 0.0, 1.0], [1.0, 0.0, 1.0], [1.0, 1.0, 1.0], [0.0, 1.0, 1.0]]


def volume_model(count=1, shift=(2.0, 0.0, 0.0), **extra):
    """`count` unit cubes in a row, nodes 10e+1 .. 10e+8 for element e."""
    coords, elements = {}, {}
    for e in range(1, count + 1):
        tags = [10 * e + n for n in range(1, 9)]
        for t, c in zip(tags, CUBE):
            coords[t] = [c[k] + (e - 1) * shift[k] for k in range(3)]
        elements[e] = tags
    data = {"VolumeElements": list(elements), "EleTagNodes": elements, "NodeCoordDict": coords}
    data.update(extra)
    return data


def plot_shells(data, fig=None, draw=True, tags=(), values=(), hover=False, nc=None, ec=None, ns=None, gray=False):
    fig = go.Figure() if fig is None else fig
    T._PlotShellElements(fig, data, False, draw, False, list(tags), list(values), [], [], hover,
                         {} if nc is None else nc, {} if ec is None else ec, {} if ns is None else ns, gray)
    return fig


def plot_volumes(data, fig=None, draw=True, tags=(), values=(), hover=False, nc=None, ec=None, ns=None, gray=False):
    fig = go.Figure() if fig is None else fig
    T._PlotVolumeElements(fig, data, False, draw, False, list(tags), list(values), [], [], hover,
                          {} if nc is None else nc, {} if ec is None else ec, {} if ns is None else ns, gray)
    return fig


def moved(data, dx=0.0, dz=0.5):
    """`data` with every node displaced by (dx, 0, dz)."""
    out = dict(data)
    out["NodeCoordDispDict"] = {t: [c[0] + dx, c[1], c[2] + dz] for t, c in data["NodeCoordDict"].items()}
    return out


@pytest.fixture
def spy(monkeypatch):
    """Counts the calls of module functions while keeping their behaviour."""
    calls = {}

    def watch(name):
        real = getattr(T, name)

        def wrapper(*a, **k):
            calls[name] = calls.get(name, 0) + 1
            return real(*a, **k)

        monkeypatch.setattr(T, name, wrapper)

    spy.watch = watch
    spy.calls = calls
    return spy


# ------------------------------------------------------------------ shell layer


def test_shell_layer_two_squares():
    fig = plot_shells(shell_model())
    valid(fig)
    assert names(fig) == ["ShellElements", "ShellElementsLinePoints"]
    mesh, line = fig.data
    # mesh vertices: the nodes of each element, shared nodes once per element
    assert [vertex(mesh, n) for n in range(8)] == [tuple(SQUARES[t]) for t in [1, 2, 3, 4, 4, 3, 5, 6]]
    tris = triangles(mesh)
    assert len(tris) == 4
    assert {v for t in tris[:2] for v in t} == {0, 1, 2, 3}
    assert {v for t in tris[2:] for v in t} == {4, 5, 6, 7}
    assert mesh.color == SHELL_GREEN and mesh.hoverinfo == "none"
    assert mesh.intensitymode == "cell" and mesh.showscale is False
    assert [list(s) for s in mesh.colorscale] == [[0.0, SHELL_GREEN], [1.0, SHELL_GREEN]]
    assert list(mesh.intensity) == [0.0] * 4
    assert mesh.lighting.to_plotly_json() == {"ambient": 0.9, "diffuse": 0.1}
    assert mesh.showlegend is False and mesh.legendgroup == "Shell Elements"
    # outline: nodes, closing node, gap
    assert seq(line.x) == [0.0, 1.0, 1.0, 0.0, 0.0, None, 0.0, 1.0, 1.0, 0.0, 0.0, None]
    assert seq(line.y) == [0.0, 0.0, 1.0, 1.0, 0.0, None, 1.0, 1.0, 2.0, 2.0, 1.0, None]
    assert line.mode == "lines+markers" and line.line.to_plotly_json() == {"width": 2, "color": "black"}
    assert list(line.marker.color) == ["black"] * 12 and list(line.marker.size) == [3] * 12
    assert line.marker.opacity == 1
    assert line.hoverinfo == "none" and line.hovertext == ""
    assert line.hoverlabel.to_plotly_json() == {
        "bgcolor": "rgba(0, 0, 0, 1)", "bordercolor": "rgba(255, 0, 0, 1)",
        "font": {"family": "Balto", "size": 14, "color": "rgba(255, 255, 255, 1)"}}
    assert line.showlegend is False and line.legendgroup == "Shell Elements"


def test_shell_colours_sizes_and_defaults():
    elements = {1: [1, 2, 3, 4], 2: [4, 3, 5, 6], 3: [1, 2, 5]}
    ec = {1: "red", 2: "blue", 3: "red"}
    nc, ns = {1: "gold", 2: "navy", "default": "pink"}, {1: 9}
    before = (dict(ec), dict(nc), dict(ns))
    fig = plot_shells(shell_model(elements), nc=nc, ec=ec, ns=ns)
    valid(fig)
    mesh, line = fig.data
    stops = {c: p for p, c in mesh.colorscale}
    assert sorted(stops.values()) == [0.0, 1.0] and set(stops) == {"red", "blue"}
    owner = [1, 1, 2, 2, 3]  # two triangles per square, one for the triangle
    assert [stops[ec[e]] for e in owner] == list(mesh.intensity)
    # the closing node takes the first node's style, the gap the "default"
    assert list(line.marker.color[:6]) == ["gold", "navy", "pink", "pink", "gold", "pink"]
    assert list(line.marker.size[:6]) == [9, 3, 3, 3, 9, 3]
    assert (ec, nc, ns) == before


def test_shell_caller_default_wins():
    fig = plot_shells(shell_model(), ec={"default": "orange"}, ns={"default": 5})
    mesh, line = fig.data
    assert [list(s) for s in mesh.colorscale] == [[0.0, "orange"], [1.0, "orange"]]
    assert list(line.marker.size) == [5] * 12


@pytest.mark.parametrize("gray", [True, None, 1, "yes"])
def test_shell_shadow_draws_outlines_only(spy, gray):
    spy.watch("ShellSimplices")
    fig = plot_shells(moved(shell_model()), draw=False, hover=False, ec={1: "red"}, gray=gray)
    valid(fig)
    (line,) = fig.data
    assert line.name == "ShadowShell" and line.type == "scatter3d"
    assert line.line.color == SHADOW and line.marker.color == SHADOW and line.legendgroup == ""
    assert seq(line.z)[:5] == [0.5] * 5  # at the coordinates it is given
    assert spy.calls == {}


@pytest.mark.parametrize("draw, mode, opacity", [
    (False, "lines", 0.0001), (0, "lines", 0.0001), (True, "lines+markers", 1), (None, "lines+markers", 1)])
def test_shell_draw_nodes_switch(draw, mode, opacity):
    line = plot_shells(shell_model(), draw=draw).data[1]
    assert line.mode == mode and line.marker.opacity == opacity


@pytest.mark.parametrize("hover, on", [(True, True), (1, True), (1.0, True), ("yes", False), (None, False)])
def test_shell_hover_texts(hover, on):
    data = shell_model({1: [1, 2, 3, 4]})
    line = plot_shells(data, hover=hover, tags=[3, 9, 3], values=["first", "x", "second"]).data[1]
    if not on:
        assert line.hoverinfo == "none" and line.hovertext == ""
        return
    assert line.hoverinfo == "text"
    assert seq(line.hovertext) == [
        "NodeTag: 1<br>Coord: [0.0, 0.0, 0.0]<br><br>",
        "NodeTag: 2<br>Coord: [1.0, 0.0, 0.0]<br><br>",
        "NodeTag: 3<br>Coord: [1.0, 1.0, 0.0]<br><br>UserData: first",
        "NodeTag: 4<br>Coord: [0.0, 1.0, 0.0]<br><br>",
        None, None]


@pytest.mark.parametrize("layer, data", [("_PlotShellElements", shell_model()), ("_PlotVolumeElements", volume_model())])
def test_user_data_lists_unread_without_hover(layer, data):
    fig = go.Figure()
    getattr(T, layer)(fig, data, False, True, False, None, None, [], [], False, {}, {}, {}, False)
    assert len(fig.data) == 2


def test_shell_draws_displaced_coordinates():
    data = moved(shell_model({1: [1, 2, 3, 4]}), dx=1.0)
    mesh, line = plot_shells(data, hover=True).data
    assert list(mesh.x) == [1.0, 2.0, 2.0, 1.0] and list(mesh.z) == [0.5] * 4
    assert seq(line.x) == [1.0, 2.0, 2.0, 1.0, 1.0, None]
    assert line.hovertext[0] == "NodeTag: 1<br>Coord: [1.0, 0.0, 0.5]<br><br>"


def test_shell_repeated_node_keeps_later_elements_in_place():
    # element 1 repeats its first node: its triangulation leaves index 3 unused;
    # element 2 must still be numbered from its own first vertex (4)
    data = shell_model({1: [1, 2, 3, 1], 2: [4, 3, 5, 6]})
    mesh = plot_shells(data).data[0]
    tris = triangles(mesh)
    assert {v for t in tris[:1] for v in t} == {0, 1, 2}
    second = {v for t in tris[1:] for v in t}
    assert second == {4, 5, 6, 7}
    assert {vertex(mesh, v) for v in second} == {tuple(SQUARES[t]) for t in [4, 3, 5, 6]}
    # the update numbers its frame triangles the same way
    _, (frame_mesh, _) = T._UpdateShellElements(None, moved(data, dz=0.0))
    assert triangles(frame_mesh) == tris


def test_shell_layer_leaves_figure_alone_without_shells():
    fig = go.Figure()
    assert T._PlotShellElements(fig, {"ShellElements": []}, *[None] * 12) is None
    assert fig.data == ()


@pytest.mark.parametrize("data, options, error", [
    (shell_model({1: [1, 2, 3, 99]}), {}, KeyError),
    (shell_model({1: [1, 2, 3, 4]}, EleTagNodes={}), {}, KeyError),
    ({"ShellElements": [1], "EleTagNodes": {1: [1, 2, 3]}}, {}, KeyError),  # no coordinates at all
    (shell_model({1: [1, 2, 3, 4]}), {"hover": True, "tags": [9, 2], "values": ["only one"]}, IndexError),
])
def test_shell_layer_errors(data, options, error):
    fig = go.Figure()
    with pytest.raises(error):
        plot_shells(data, fig=fig, **options)
    assert fig.data == ()


def test_shell_style_dictionary_none_raises():
    with pytest.raises(AttributeError):
        T._PlotShellElements(go.Figure(), shell_model(), False, True, False, [], [], [], [], False, None, {}, {}, False)


def test_shell_degenerate_element_prints_and_raises(capsys):
    coords = {1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [2.0, 0.0, 0.0]}
    fig = go.Figure()
    with pytest.raises(Exception):
        plot_shells(shell_model({1: [1, 2, 3]}, coords), fig=fig)
    assert capsys.readouterr().out.splitlines() == ["Error: all shell points are in a line"]
    assert fig.data == ()


# ------------------------------------------------------------------ shell update


@pytest.mark.parametrize("fig", [None, "", go.Figure()])
def test_shell_update_without_shells(fig):
    assert T._UpdateShellElements(fig, {"ShellElements": []}) == ([], [])


def test_shell_update_needs_displaced_coordinates():
    with pytest.raises(KeyError):
        T._UpdateShellElements(None, shell_model())


@pytest.mark.parametrize("fig", [None, ""])
def test_shell_update_frame_form(fig):
    names_, (mesh, line) = T._UpdateShellElements(fig, moved(shell_model(), dx=1.0))
    assert names_ == ["ShellElements", "ShellElementsLinePoints"]
    assert mesh.type == "mesh3d" and set(mesh.to_plotly_json()) == {"type", "x", "y", "z", "i", "j", "k"}
    assert line.type == "scatter3d" and set(line.to_plotly_json()) == {"type", "x", "y", "z"}
    assert list(mesh.x) == [1.0, 2.0, 2.0, 1.0, 1.0, 2.0, 2.0, 1.0] and len(mesh.i) == 4
    assert seq(line.x) == [1.0, 2.0, 2.0, 1.0, 1.0, None, 1.0, 2.0, 2.0, 1.0, 1.0, None]


def test_shell_update_in_place_moves_live_traces_only():
    data = moved(shell_model(), dz=2.0)
    fig = go.Figure()
    plot_shells(shell_model(), fig=fig, gray=True)  # the shadow's outline
    plot_shells(shell_model(), fig=fig)
    T._PlotLegend(fig, legend_model(ShellElements=[1, 2]), False, False, None)
    shadow = seq(trace(fig, "ShadowShell").z)
    tris = triangles(trace(fig, "ShellElements"))
    assert T._UpdateShellElements(fig, data) is None
    valid(fig)
    assert list(trace(fig, "ShellElements").z) == [2.0] * 8
    assert seq(trace(fig, "ShellElementsLinePoints").z) == [2.0] * 5 + [None] + [2.0] * 5 + [None]
    assert triangles(trace(fig, "ShellElements")) == tris
    assert seq(trace(fig, "ShadowShell").z) == shadow
    assert seq(trace(fig, "Shell Elements").x) == [None]


def test_shell_update_in_place_still_reports_degenerate_shells(capsys):
    data = shell_model({1: [1, 2, 3]})
    fig = plot_shells(data)
    before = fig.to_json()
    data["NodeCoordDispDict"] = {1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [2.0, 0.0, 0.0]}
    with pytest.raises(Exception):
        T._UpdateShellElements(fig, data)
    assert capsys.readouterr().out.splitlines() == ["Error: all shell points are in a line"]
    assert fig.to_json() == before


@pytest.mark.parametrize("update, data, name, calls", [
    ("_UpdateShellElements", lambda: moved(shell_model(), dz=2.0), "ShellSimplices", 2),
    ("_UpdateShellElements", lambda: moved(shell_model(), dz=2.0), "_Delaunay", 2),
    ("_UpdateShellElements", lambda: moved(shell_model(), dz=2.0), "_isParallel", None),
    ("_UpdateVolumeElements", lambda: moved(volume_model(2), dz=3.0), "_meshv", 2),
    ("_UpdateVolumeElements", lambda: moved(volume_model(2), dz=3.0), "_ar", None),
])
def test_update_in_place_calls_rebound_triangulation(spy, update, data, name, calls):
    # the triangulation is left out in place only while it is the module's own
    data = data()
    fig = go.Figure()
    getattr(T, update)(fig, data)  # a first update while everything is the module's own
    spy.watch(name)
    getattr(T, update)(fig, data)
    assert spy.calls[name] == calls if calls else spy.calls[name] >= 2


@pytest.mark.parametrize("update, model", [
    ("_UpdateShellElements", lambda: shell_model()), ("_UpdateVolumeElements", lambda: volume_model(2))])
@pytest.mark.parametrize("number", [float, int, np.float64, np.int64, lambda v: int(v) if v > 1 else v])
def test_update_in_place_same_without_staging_table(monkeypatch, update, model, number):
    # while `_pdDataFrame` is pandas' own the columns skip the table: plotly must store the same
    data = moved(model(), dz=2.0)
    data["NodeCoordDispDict"] = {t: [number(v) for v in c] for t, c in data["NodeCoordDispDict"].items()}
    figs = [go.Figure(), go.Figure()]
    for fig in figs:
        for name in ("ShellElements", "ShellElementsLinePoints", "FilledVolumeElements", "VolumeElements"):
            fig.add_scatter3d(name=name)
    getattr(T, update)(figs[0], data)
    monkeypatch.setattr(T, "_pdDataFrame", lambda d: pd.DataFrame(d))
    getattr(T, update)(figs[1], data)
    assert figs[0].to_json() == figs[1].to_json()
    for a, b in zip(figs[0].data, figs[1].data):
        for k in "xyz":
            assert type(a[k]) is type(b[k]) and getattr(a[k], "dtype", None) == getattr(b[k], "dtype", None)


# ------------------------------------------------------------------ volume layer


def test_volume_layer_one_cube(capsys):
    fig = plot_volumes(volume_model())
    valid(fig)
    assert names(fig) == ["FilledVolumeElements", "VolumeElements"]
    mesh, line = fig.data
    assert seq(mesh.x) == [c[0] for c in CUBE] + [None]
    used = {v for c in (mesh.i, mesh.j, mesh.k) for v in seq(c) if v is not None}
    assert used == set(range(8))
    assert seq(mesh.i)[-1] is None and len(mesh.intensity) == len(mesh.i)
    assert [list(s) for s in mesh.colorscale] == [[0.0, VOLUME_BLUE], [1.0, VOLUME_BLUE]]
    assert set(mesh.intensity) == {0.0}
    assert mesh.color == "rgba(0, 218, 245, 0.35)" and mesh.intensitymode == "cell" and mesh.showscale is False
    assert mesh.lighting.to_plotly_json() == {"ambient": 0.9, "diffuse": 0.1}
    assert mesh.hoverinfo == "none" and mesh.hovertext == ""
    assert mesh.showlegend is False and mesh.legendgroup == "Volume Elements"
    # six faces, each a closed loop of four nodes and a gap
    x = seq(line.x)
    assert len(x) == 36 and x[5::6] == [None] * 6
    for f in range(6):
        loop = [(line.x[6 * f + n], line.y[6 * f + n], line.z[6 * f + n]) for n in range(5)]
        assert loop[0] == loop[4] and len(set(loop)) == 4
    assert line.mode == "lines+markers" and line.line.to_plotly_json() == {"width": 1, "color": "black"}
    assert list(line.marker.color) == ["black"] * 36 and list(line.marker.size) == [3] * 36
    assert line.hoverinfo == "none" and line.hovertext == ""
    assert line.showlegend is False and line.legendgroup == "Volume Elements"
    assert "100%" in capsys.readouterr().err  # the progress bar over the elements


def test_volume_colours_include_the_separator_default():
    fig = plot_volumes(volume_model(2), ec={1: "red", 2: "blue"})
    mesh = fig.data[0]
    stops = {c: p for p, c in mesh.colorscale}
    assert set(stops) == {"red", "blue", VOLUME_BLUE} and sorted(stops.values()) == [0.0, 0.5, 1.0]
    i = seq(mesh.i)
    gaps = [n for n, v in enumerate(i) if v is None]
    assert len(gaps) == 2 and gaps[1] == len(i) - 1
    expect = [stops["red"]] * gaps[0] + [stops[VOLUME_BLUE]] + [stops["blue"]] * (gaps[1] - gaps[0] - 1) + [
        stops[VOLUME_BLUE]]
    assert list(mesh.intensity) == expect
    # the second cube's corners are its own vertices, after the first cube and its gap
    second = {v for c in (mesh.i, mesh.j, mesh.k) for v in seq(c)[gaps[0] + 1:-1]}
    assert second == set(range(9, 17))


def test_volume_tetrahedron_offsets_next_element():
    coords = {1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [0.0, 1.0, 0.0], 4: [0.0, 0.0, 1.0],
              5: [5.0, 0.0, 0.0], 6: [6.0, 0.0, 0.0], 7: [5.0, 1.0, 0.0], 8: [5.0, 0.0, 1.0]}
    data = {"VolumeElements": [1, 2], "EleTagNodes": {1: [1, 2, 3, 4], 2: [5, 6, 7, 8]}, "NodeCoordDict": coords}
    fig = plot_volumes(data)
    mesh, line = fig.data
    assert len(mesh.x) == 10 and seq(mesh.x)[4] is None
    i, j, k = seq(mesh.i), seq(mesh.j), seq(mesh.k)
    gap = i.index(None)
    assert {v for c in (i, j, k) for v in c[gap + 1:-1]} == {5, 6, 7, 8}
    assert len(seq(line.x)) == 8 * 5  # four triangular faces per element


def test_volume_repeated_node_keeps_later_elements_in_place():
    # a wedge written as a brick with its last node repeated: the repeated
    # point takes part in no tetrahedron
    data = volume_model(2)
    data["EleTagNodes"][1] = [11, 12, 13, 14, 15, 16, 17, 17]
    mesh = plot_volumes(data).data[0]
    i, j, k = seq(mesh.i), seq(mesh.j), seq(mesh.k)
    gap = i.index(None)
    second = {v for c in (i, j, k) for v in c[gap + 1:-1]}
    assert second == set(range(9, 17))
    assert {vertex(mesh, v) for v in second} == {tuple(data["NodeCoordDict"][t]) for t in range(21, 29)}


@pytest.mark.parametrize("gray", [True, None])
def test_volume_shadow_draws_outlines_only(gray):
    fig = plot_volumes(volume_model(2), draw=False, gray=gray)
    valid(fig)
    (line,) = fig.data
    assert line.name == "ShadowVolume" and line.legendgroup == ""
    assert line.line.to_plotly_json() == {"width": 1, "color": SHADOW} and line.marker.color == SHADOW
    assert line.mode == "lines" and line.marker.opacity == 0.0001
    assert len(line.x) == 72


def test_volume_hover_texts_follow_the_outline():
    data = volume_model()
    line = plot_volumes(data, hover=True, tags=[11, 11], values=["first", "second"], ns={12: 7}).data[1]
    assert line.hoverinfo == "text"
    hover, x = list(line.hovertext), seq(line.x)
    assert [n for n, h in enumerate(hover) if h is None] == [n for n, v in enumerate(x) if v is None]
    assert "NodeTag: 11<br>Coord: [0.0, 0.0, 0.0]<br><br>UserData: first" in hover
    assert "NodeTag: 17<br>Coord: [1.0, 1.0, 1.0]<br><br>" in hover
    sizes = list(line.marker.size)
    assert {s for h, s in zip(hover, sizes) if h and h.startswith("NodeTag: 12<")} == {7}


@pytest.mark.parametrize("hover", ["yes", 0, None])
def test_volume_hover_needs_true(hover):
    line = plot_volumes(volume_model(), hover=hover).data[1]
    assert line.hoverinfo == "none" and line.hovertext == ""


def test_volume_layer_leaves_figure_alone_without_volumes():
    fig = go.Figure()
    assert T._PlotVolumeElements(fig, {"VolumeElements": []}, *[None] * 12) is None
    assert fig.data == ()


def test_volume_flat_element_raises_before_any_trace():
    data = volume_model()
    for t in range(15, 19):
        data["NodeCoordDict"][t][2] = 0.0  # the top face falls onto the bottom
    data["EleTagNodes"][1] = [11, 12, 13, 14]
    fig = go.Figure()
    with pytest.raises(Exception):
        plot_volumes(data, fig=fig)
    with pytest.raises(Exception):
        plot_volumes(data, fig=fig, gray=True)
    assert fig.data == ()


# ------------------------------------------------------------------ volume update


@pytest.mark.parametrize("fig", [None, "", go.Figure()])
def test_volume_update_without_volumes(fig):
    assert T._UpdateVolumeElements(fig, {"VolumeElements": []}) == ([], [])


def test_volume_update_needs_displaced_coordinates():
    with pytest.raises(KeyError):
        T._UpdateVolumeElements(go.Figure(), volume_model())


@pytest.mark.parametrize("fig", [None, ""])
def test_volume_update_frame_form(fig):
    names_, (mesh, line) = T._UpdateVolumeElements(fig, moved(volume_model(), dx=1.0))
    assert names_ == ["FilledVolumeElements", "VolumeElements"]
    assert set(mesh.to_plotly_json()) == {"type", "x", "y", "z", "i", "j", "k"}
    assert set(line.to_plotly_json()) == {"type", "x", "y", "z"}
    assert seq(mesh.x) == [c[0] + 1.0 for c in CUBE] + [None]
    assert len(line.x) == 36


def test_volume_update_in_place_moves_live_traces_only():
    data = volume_model(2)
    fig = go.Figure()
    T._PlotVolumeElements(fig, data, False, False, False, [], [], [], [], False, {}, {}, {}, True)
    plot_volumes(data, fig=fig)
    drawn = as_json(fig)
    # displaced coordinates equal to the drawn ones reproduce the drawing exactly
    assert T._UpdateVolumeElements(fig, moved(data, dz=0.0)) is None
    assert as_json(fig) == drawn
    T._UpdateVolumeElements(fig, moved(data, dz=3.0))
    valid(fig)
    mesh, line = trace(fig, "FilledVolumeElements"), trace(fig, "VolumeElements")
    assert seq(mesh.z) == [c[2] + 3.0 for c in CUBE] + [None] + [c[2] + 3.0 for c in CUBE] + [None]
    assert {v for v in seq(line.z) if v is not None} == {3.0, 4.0}
    assert seq(mesh.i) == drawn["data"][1]["i"]
    assert as_json(fig)["data"][0] == drawn["data"][0]


def test_volume_update_in_place_still_raises_for_flat_elements():
    data = volume_model()
    fig = plot_volumes(data)
    flat = moved(data, dz=0.0)
    for t in range(15, 19):
        flat["NodeCoordDispDict"][t] = [flat["NodeCoordDispDict"][t][0], flat["NodeCoordDispDict"][t][1], 0.0]
    before = fig.to_json()
    with pytest.raises(Exception) as err:
        T._UpdateVolumeElements(fig, flat)
    with pytest.raises(type(err.value)):
        T._UpdateVolumeElements(None, flat)
    assert fig.to_json() == before


def test_far_off_elements_fail_without_triangles_as_their_triangulation_does():
    # Unit elements at 1e14..1e15 from the origin are beyond Qhull's precision:
    # the forms that draw no triangles must still raise what the real call raises.
    far = {t: [c[0] + 1e15, c[1], c[2]] for t, c in SQUARES.items()}
    with pytest.raises(Exception) as err:
        T.ShellSimplices([far[t] for t in (1, 2, 3, 4)])
    with pytest.raises(type(err.value)):
        T._UpdateShellElements(go.Figure(), shell_model({1: [1, 2, 3, 4]}, NodeCoordDispDict=far))

    data = volume_model()
    data["NodeCoordDict"] = {t: [c[0] + 1e14, c[1], c[2]] for t, c in data["NodeCoordDict"].items()}
    data["NodeCoordDispDict"] = data["NodeCoordDict"]
    with pytest.raises(Exception) as err:
        T._meshv(list(data["NodeCoordDict"].values()))
    with pytest.raises(type(err.value)):
        T._UpdateVolumeElements(go.Figure(), data)
    with pytest.raises(type(err.value)):
        plot_volumes(data, gray=True)


# ------------------------------------------------------------------ wire shadow


def test_wire_shadow_calls_the_layers_in_order(monkeypatch):
    calls = []
    for name in ["_PlotNodes", "_PlotZeroLengthElements", "_PlotTwoHeadElements", "_PlotShellElements",
                 "_PlotVolumeElements"]:
        monkeypatch.setattr(T, name, lambda *a, _n=name: calls.append((_n, a)))
    fig = go.Figure()
    data = {"NodesTags": [1], "NodeCoordDispDict": {1: [1, 1, 1]}, "NodeDispDict": {1: [1] * 6}, "DimNumb": 3}
    assert T._PlotWireShadow(fig, data) is None
    assert [c[0] for c in calls] == ["_PlotNodes", "_PlotZeroLengthElements", "_PlotTwoHeadElements",
                                     "_PlotShellElements", "_PlotVolumeElements"]
    copy = calls[0][1][1]
    assert copy == {"NodesTags": [1], "NodeDispDict": {1: [1] * 6}, "DimNumb": 3} and list(copy) == [
        "NodesTags", "NodeDispDict", "DimNumb"]
    assert "NodeCoordDispDict" in data
    assert all(c[1][0] is fig and c[1][1] is copy for c in calls)
    assert calls[0][1][2:] == (False, [], [], False, {}, {}, True)
    two = (False, False, False, [], [], [], [], False, {}, {}, {}, 3, 1, True)
    assert calls[1][1][2:] == two and calls[2][1][2:] == two
    assert calls[3][1][2:] == two[:11] + (True,) and calls[4][1][2:] == calls[3][1][2:]
    # the same list and dictionary objects go to every layer
    args = [c[1] for c in calls]
    assert args[1][5] is args[0][3] is args[4][5] and args[3][10] is args[0][6] is args[2][10]


def test_wire_shadow_stops_at_a_failing_layer(monkeypatch):
    seen = []
    monkeypatch.setattr(T, "_PlotNodes", lambda *a: seen.append("nodes"))
    monkeypatch.setattr(T, "_PlotZeroLengthElements", lambda *a: seen.append("zero"))

    def fail(*a):
        raise ValueError("two-node")

    monkeypatch.setattr(T, "_PlotTwoHeadElements", fail)
    with pytest.raises(ValueError):
        T._PlotWireShadow(go.Figure(), shell_model())
    assert seen == ["nodes", "zero"]
    with pytest.raises(AttributeError):
        T._PlotWireShadow(go.Figure(), None)
    with pytest.raises(TypeError):
        T._PlotWireShadow(go.Figure())


# ------------------------------------------------------------------ legend


def legend_model(**extra):
    data = {
        "TwoHeadElements": [], "EleSectionLocations": {}, "EleFiberData": {}, "NodesTags": [1, 2],
        "AllEleNodes": [1, 2], "ZeroElements": [], "ShellElements": [], "VolumeElements": [],
        "RetainedNodes": [],
    }
    data.update(extra)
    return data


def legend(data, ip=False, fibers=False, size=None):
    fig = go.Figure()
    assert T._PlotLegend(fig, data, ip, fibers, size) is None
    valid(fig)
    return fig


def test_legend_all_entries_in_order():
    data = legend_model(
        RetainedNodes=[1], EleSectionLocations={1: [0.5]}, EleFiberData={1: [0.0] * 6}, NodesTags=[1, 2, 3],
        ZeroElements=[4], TwoHeadElements=[1], ShellElements=[2], VolumeElements=[3])
    fig = legend(data, True, 1, 0)
    assert names(fig) == ["Constrained", "IP Points", "Fiber Sections", "Free Nodes", "Zero Elements",
                          "Frame Elements", "Shell Elements", "Volume Elements", "Trans-Supports", "Rot-Supports"]
    got = [(t.legendgroup, t.mode, (t.line.color if t.mode == "lines" else t.marker.color)) for t in fig.data]
    assert got == [
        ("Constrained", "lines", "rgb(0, 179, 0)"), ("IP Points", "markers", "rgba(153, 0, 0, 1)"),
        ("Fiber Sections", "markers", "magenta"), ("Nodes", "lines", "black"),
        ("Zero Elements", "markers", "rgb(128, 0, 0)"), ("Frame Elements", "lines", "black"),
        ("Shell Elements", "lines", "rgba(0,150,0,0.5)"), ("Volume Elements", "lines", "rgba(0, 218, 245, 0.35)"),
        ("Trans-Supports", "lines", "green"), ("Rot-Supports", "lines", "blue")]
    for t in fig.data:
        assert t.type == "scatter3d" and t.showlegend is True
        assert list(t.x) == [None] and list(t.y) == [None] and list(t.z) == [None]
        assert set(t.to_plotly_json()) == {"type", "x", "y", "z", "mode", t.mode.rstrip("s"), "name",
                                           "showlegend", "legendgroup"}


@pytest.mark.parametrize("extra, args, expect", [
    ({"TwoHeadElements": [1]}, (False, False, None), ["Frame Elements"]),
    ({}, (False, False, 0), ["Trans-Supports", "Rot-Supports"]),
    ({"EleSectionLocations": {1: []}}, (True, False, None), ["IP Points"]),  # a stored model
    ({"EleSectionLocations": {1: None}}, (True, False, None), []),
    ({"EleSectionLocations": {1: [0.1]}}, (1.0, False, None), ["IP Points"]),
    ({"EleSectionLocations": {1: [0.1]}}, ("yes", False, None), []),
    ({"EleFiberData": {1: []}}, (False, True, None), []),
    ({"EleFiberData": {1: [1.0] * 6}}, (False, False, None), []),
    ({"NodesTags": [1, 2, 7]}, (False, False, None), ["Free Nodes"]),
    ({"RetainedNodes": [2]}, (False, False, None), ["Constrained"]),
])
def test_legend_conditions(extra, args, expect):
    assert names(legend(legend_model(**extra), *args)) == expect


def test_legend_fibre_colour_follows_collist(monkeypatch):
    monkeypatch.setattr(T, "collist", ["teal"] + list(T.collist))
    fig = legend(legend_model(EleFiberData={1: [1.0] * 6}), False, True)
    assert fig.data[0].marker.color == "teal"


def test_legend_reads_every_key_first():
    data = legend_model(RetainedNodes=[1])
    del data["VolumeElements"]
    fig = go.Figure()
    with pytest.raises(KeyError):
        T._PlotLegend(fig, data, False, False, None)
    assert fig.data == ()
    with pytest.raises(AttributeError):
        T._PlotLegend(go.Figure(), legend_model(EleFiberData=None), False, False, None)


# ------------------------------------------------------------------ real openseespy models


def slab(ops):
    """A 2 x 2 plate of MITC4 shells, pinned on two edges, pushed down in the middle."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for j in range(3):
        for i in range(3):
            ops.node(1 + i + 3 * j, 2.0 * i, 2.0 * j, 0.0)
    for t in (1, 4, 7, 3, 6, 9):
        ops.fix(t, 1, 1, 1, 0, 0, 0)
    ops.section("ElasticMembranePlateSection", 1, 3e7, 0.2, 0.2, 0.0)
    for e, (i, j) in enumerate([(0, 0), (1, 0), (0, 1), (1, 1)], start=1):
        n = 1 + i + 3 * j
        ops.element("ShellMITC4", e, n, n + 1, n + 4, n + 3, 1)
    return load_and_solve(ops, 5, [0.0, 0.0, -100.0, 0.0, 0.0, 0.0])


def bricks(ops):
    """Two stdBricks stacked along x, the first face fixed, pushed at the far end."""
    ops.model("basic", "-ndm", 3, "-ndf", 3)
    tag = 0
    for i in range(3):
        for (y, z) in [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]:
            tag += 1
            ops.node(tag, float(i), y, z)
    for t in (1, 2, 3, 4):
        ops.fix(t, 1, 1, 1)
    ops.nDMaterial("ElasticIsotropic", 1, 1000.0, 0.25)
    for e in (1, 2):
        b = 4 * (e - 1)
        ops.element("stdBrick", e, b + 1, b + 5, b + 6, b + 2, b + 4, b + 8, b + 7, b + 3, 1)
    return load_and_solve(ops, 11, [0.0, 0.0, -5.0])


def load_and_solve(ops, node, load):
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(node, *load)
    for cmd, args in [("system", ("BandGeneral",)), ("numberer", ("RCM",)), ("constraints", ("Plain",)),
                      ("integrator", ("LoadControl", 1.0)), ("algorithm", ("Linear",)), ("analysis", ("Static",))]:
        getattr(ops, cmd)(*args)
    assert ops.analyze(1) == 0
    data = T._GetOpsData("")
    drawn = dict(data)
    data.update(T._GetOpsDisp(data, 100, 3, ""))
    return drawn, data


def test_real_shell_model_draw_shadow_and_update(ops):
    drawn, data = slab(ops)
    assert data["ShellElements"] == [1, 2, 3, 4] and data["VolumeElements"] == []
    fig = go.Figure()
    T._PlotWireShadow(fig, data)
    plot_shells(drawn, fig=fig, hover=True)
    T._PlotLegend(fig, data, False, False, None)
    valid(fig)
    assert [n for n in names(fig) if n != "ShadowNodes"] == [
        "ShadowShell", "ShellElements", "ShellElementsLinePoints", "Shell Elements"]
    shadow = as_json(fig)["data"][0]
    mesh = trace(fig, "ShellElements")
    assert len(mesh.x) == 16 and len(mesh.i) == 8
    T._UpdateShellElements(fig, data)
    valid(fig)
    # the live traces now lie at the displaced coordinates, the shadow stays
    disp = data["NodeCoordDispDict"]
    assert list(trace(fig, "ShellElements").z) == [disp[t][2] for e in (1, 2, 3, 4) for t in data["EleTagNodes"][e]]
    assert min(trace(fig, "ShellElements").z) < -1e-3
    assert as_json(fig)["data"][0] == shadow and set(shadow["z"]) - {None} == {0.0}
    # a frame of the same step carries the same vertices and its own triangles
    _, (frame_mesh, frame_line) = T._UpdateShellElements(None, data)
    assert list(frame_mesh.z) == list(trace(fig, "ShellElements").z) and len(frame_mesh.i) == 8
    assert seq(frame_line.z) == seq(trace(fig, "ShellElementsLinePoints").z)


def test_real_brick_model_draw_and_update(ops, capsys):
    drawn, data = bricks(ops)
    assert data["VolumeElements"] == [1, 2] and data["ShellElements"] == []
    fig = go.Figure()
    T._PlotVolumeElements(fig, drawn, False, False, False, [], [], [], [], False, {}, {}, {}, True)
    plot_volumes(drawn, fig=fig, ec={2: "red"})
    valid(fig)
    assert names(fig) == ["ShadowVolume", "FilledVolumeElements", "VolumeElements"]
    shadow = as_json(fig)["data"][0]
    assert len(trace(fig, "FilledVolumeElements").x) == 18 and len(trace(fig, "VolumeElements").x) == 72
    T._UpdateVolumeElements(fig, data)
    valid(fig)
    disp = data["NodeCoordDispDict"]
    z = seq(trace(fig, "FilledVolumeElements").z)
    assert z == [disp[t][2] for t in data["EleTagNodes"][1]] + [None] + [disp[t][2] for t in data["EleTagNodes"][2]] + [
        None]
    assert min(v for v in z if v is not None) < -1e-3
    assert as_json(fig)["data"][0] == shadow
    names_, (mesh, _) = T._UpdateVolumeElements("", data)
    assert names_ == ["FilledVolumeElements", "VolumeElements"] and seq(mesh.z) == z
    assert capsys.readouterr().out == ""
