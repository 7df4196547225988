import math

import numpy as np
import plotly.graph_objects as go
import pytest

from lumora import _Tessel as T

SHADOW = "rgba(0, 0, 0, 0.15)"
CYAN = "rgba(0, 250, 250, 0.5)"
RED = "rgb(128, 0, 0)"


def seq(v):
    if v is None:
        return None
    return [None if isinstance(e, float) and math.isnan(e) else e for e in list(v)]


def strs(v):
    return [None if e is None else str(e) for e in v]


def valid(fig):
    go.Figure(fig.to_dict())
    fig.to_json()


def frame_model(**extra):
    # element 1 along X at z 0, element 2 rising from node 2 to node 3; zero-length element 7 at node 3/4
    data = {
        "TwoHeadElements": [1, 2],
        "ZeroElements": [7],
        "EleTagNodes": {1: [1, 2], 2: [2, 3], 7: [3, 4]},
        "NodeCoordDict": {1: [0, 0, 0], 2: [4, 0, 0], 3: [4, 0, 3], 4: [4, 0, 3]},
    }
    data.update(extra)
    return data


def layer(fn, data, fig=None, elabels=True, draw=True, nlabels=True, ntags=(), nvalues=(), etags=(), evalues=(),
          hover=True, ncolours=None, ecolours=None, sizes=None, width=3, shrink=1, gray=False):
    fig = go.Figure() if fig is None else fig
    assert fn(fig, data, elabels, draw, nlabels, list(ntags), list(nvalues), list(etags), list(evalues), hover,
              {} if ncolours is None else ncolours, {} if ecolours is None else ecolours,
              {} if sizes is None else sizes, width, shrink, gray) is None
    return fig


def two_head(data, **kw):
    return layer(T._PlotTwoHeadElements, data, **kw)


def zero(data, **kw):
    return layer(T._PlotZeroLengthElements, data, **kw)


# ------------------------------------------------------------ two-node layer


def test_two_node_traces_and_separator_rows():
    fig = two_head(frame_model(), ntags=[2, 1, 2], nvalues=["u2", "u1", "late"], etags=[2], evalues=[9.5],
                   ncolours={1: "red"}, ecolours={2: "blue"}, sizes={3: 7})
    valid(fig)
    line, mid = fig.data
    assert (line.name, mid.name) == ("TwoHeadElements", "TwoHeadElementsMiddleNodeTrace")
    assert seq(line.x) == [0, 4, None, 4, 4, None] and seq(line.z) == [0, 0, None, 0, 3, None]
    assert list(line.marker.color) == ["red", "black", "black", "black", "black", "black"]
    assert list(line.line.color) == ["black"] * 3 + ["blue"] * 3
    assert list(line.marker.size) == [5, 5, 5, 5, 7, 5] and line.marker.opacity == 1
    assert seq(line.text) == [1, 2, None, 2, 3, None]
    assert list(line.textposition) == ["top left", "top left", "middle center"] * 2
    assert line.textfont.to_plotly_json() == {"family": "Balto", "size": 14, "color": "rgba(7, 111, 21, 1)"}
    assert (line.line.width, line.line.dash, line.mode) == (3, "solid", "lines+markers+text")
    assert list(line.hovertext) == [
        "NodeTag: 1<br>Coord: [0, 0, 0]<br><br>UserData: u1", "NodeTag: 2<br>Coord: [4, 0, 0]<br><br>UserData: u2",
        None, "NodeTag: 2<br>Coord: [4, 0, 0]<br><br>UserData: u2", "NodeTag: 3<br>Coord: [4, 0, 3]<br><br>", None]
    assert line.hoverlabel.to_plotly_json() == {"bgcolor": "rgba(0, 0, 0, 1)", "bordercolor": "rgba(255, 0, 0, 1)",
                                                "font": {"family": "Balto", "size": 14,
                                                         "color": "rgba(255, 255, 255, 1)"}}
    assert (line.hoverinfo, line.showlegend, line.legendgroup) == ("text", False, "Frame Elements")
    # the mid-point markers carry the element labels and hover texts
    assert seq(mid.x) == [2.0, 4.0] and seq(mid.z) == [0.0, 1.5]
    assert seq(mid.text) == [1, 2] and list(mid.textposition) == ["top center", "middle right"]
    assert mid.textfont.color == "rgba(141, 20, 20, 1)" and mid.mode == "markers+text"
    assert mid.marker.to_plotly_json() == {"size": 10, "color": "rgba(0, 0, 0, 1)", "opacity": 0.0001}
    assert list(mid.hovertext) == ["ElementTag 1<br>NodeI=1 & NodeJ=2<br><br>",
                                   "ElementTag 2<br>NodeI=2 & NodeJ=3<br><br>UserData: 9.5"]
    assert mid.hoverlabel.bgcolor == "rgba(200, 200, 200, 1)" and mid.hoverlabel.font.color == "rgba(0, 0, 0, 1)"
    assert (mid.showlegend, mid.legendgroup) == (False, "Frame Elements")


@pytest.mark.parametrize("shrink, xs", [
    (1, [0, 4]), (1.0, [0, 4]), (True, [0, 4]),
    (0.8, [0.4, 3.6]),   # each end in by 10 % of the length
    (0, [2.0, 2.0]),     # both ends on the mid-point
])
def test_two_node_shrink(shrink, xs):
    line, mid = two_head(frame_model(TwoHeadElements=[1]), shrink=shrink).data
    assert seq(line.x)[:2] == pytest.approx(xs) and seq(mid.x) == [2.0]


def test_two_node_styles_stay_the_callers():
    ncolours, ecolours, sizes = {"default": "green", 1: "red"}, {}, {2: 9}
    line, _ = two_head(frame_model(), ncolours=ncolours, ecolours=ecolours, sizes=sizes).data
    assert list(line.marker.color)[:3] == ["red", "green", "green"] and list(line.marker.size)[:3] == [5, 9, 5]
    assert ncolours == {"default": "green", 1: "red"} and ecolours == {} and sizes == {2: 9}


@pytest.mark.parametrize("elabels, nlabels, mode, mtext, ntext", [
    (True, True, "markers+text", [1, 2], [1, 2, None] + [2, 3, None]),
    (None, True, "markers+text", "", [1, 2, None] + [2, 3, None]),
    (False, 0, "markers", "", [""] * 6),
    (1.0, "yes", "markers+text", [1, 2], [""] * 6),
])
def test_two_node_label_switches(elabels, nlabels, mode, mtext, ntext):
    line, mid = two_head(frame_model(), elabels=elabels, nlabels=nlabels).data
    assert mid.mode == mode
    assert (mid.text if mtext == "" else seq(mid.text)) == mtext
    assert seq(line.text) == ntext


@pytest.mark.parametrize("draw, mode, opacity", [(False, "lines+text", 0.0001), (0, "lines+text", 0.0001),
                                                 (None, "lines+markers+text", 1), (True, "lines+markers+text", 1)])
def test_two_node_draw_nodes(draw, mode, opacity):
    line, _ = two_head(frame_model(), draw=draw).data
    assert line.mode == mode and line.marker.opacity == opacity


@pytest.mark.parametrize("hover, on", [(1, True), (True, True), ("yes", False), (False, False)])
def test_two_node_hover_switch(hover, on):
    line, mid = two_head(frame_model(), hover=hover).data
    assert line.hoverinfo == mid.hoverinfo == ("text" if on else "none")
    if not on:
        assert line.hovertext == mid.hovertext == ""


@pytest.mark.parametrize("gray", [True, None])
def test_two_node_shadow_form(gray):
    line, mid = two_head(frame_model(), ncolours={1: "red"}, gray=gray).data
    assert line.name == "ShadowTwoHead" and line.marker.color == line.line.color == SHADOW
    assert line.legendgroup == mid.legendgroup == ""
    assert mid.name == "TwoHeadElementsMiddleNodeTrace"


def test_two_node_wire_shadow_call():
    line, mid = two_head(frame_model(), elabels=False, draw=False, nlabels=False, hover=False, gray=True).data
    assert line.mode == "lines+text" and line.marker.opacity == 0.0001 and line.hoverinfo == "none"
    assert mid.text == "" and mid.mode == "markers"


def test_two_node_draws_displaced_coordinates():
    data = frame_model(NodeCoordDispDict={1: (0, 0, 0.5), 2: (4, 0, 0.5), 3: (4, 0, 3)})
    del data["NodeCoordDict"]
    line, mid = two_head(data).data
    assert seq(line.z)[:2] == [0.5, 0.5] and list(mid.textposition) == ["top center", "middle right"]
    assert line.hovertext[0] == "NodeTag: 1<br>Coord: [0, 0, 0.5]<br><br>"


@pytest.mark.parametrize("tags", [[], ()])
def test_two_node_nothing_to_draw(tags):
    fig = go.Figure()
    T._PlotTwoHeadElements(fig, {"TwoHeadElements": tags, "EleTagNodes": {}, "NodeCoordDict": {}}, True, True, True,
                           [], [], [], [], True, None if tags == [] else {}, {}, {}, 3, 1, False)
    assert fig.data == ()


@pytest.mark.parametrize("mutate, kw, error", [
    (lambda d: d["EleTagNodes"].__setitem__(2, [2, 3, 1]), {}, ValueError),
    (lambda d: d["EleTagNodes"].__setitem__(2, [2]), {}, ValueError),
    (lambda d: d["NodeCoordDict"].pop(3), {}, KeyError),
    (lambda d: None, {"shrink": "half"}, TypeError),
    (lambda d: None, {"ntags": [3], "hover": False}, IndexError),  # node texts are built with hover off too
    (lambda d: None, {"ecolours": None}, AttributeError),
])
def test_two_node_failures_leave_figure(mutate, kw, error):
    data = frame_model()
    mutate(data)
    fig = go.Figure()
    kw = dict(kw)
    ecolours = kw.pop("ecolours", {})
    with pytest.raises(error):
        if ecolours is None:
            T._PlotTwoHeadElements(fig, data, True, True, True, [], [], [], [], True, {}, None, {}, 3, 1, False)
        else:
            two_head(data, fig=fig, **kw)
    assert fig.data == ()


# ----------------------------------------------------------- two-node update


def moved(data):
    data["NodeCoordDispDict"] = {1: (0.0, 0.0, 0.0), 2: (4.5, 0.0, 0.0), 3: (4.5, 0.0, 3.0), 4: (4.5, 0.0, 3.0)}
    data["NodeDispDict"] = {1: (0,) * 6, 2: (0.5, 0, 0, 0, 0, 0), 3: (0.5, 0, 0, 0.015, 0, 0), 4: (0,) * 6}
    return data


@pytest.mark.parametrize("fig", [None, "", go.Figure()])
def test_two_node_update_without_elements(fig):
    result = T._UpdateTwoHeadElements(fig, moved(frame_model(TwoHeadElements=[])))
    assert result == ([], [])
    with pytest.raises(KeyError):
        T._UpdateTwoHeadElements(fig, frame_model(TwoHeadElements=[]))


def test_two_node_update_frame_form():
    names, (mid, line) = T._UpdateTwoHeadElements("", moved(frame_model()))
    assert names == ["TwoHeadElementsMiddleNodeTrace", "TwoHeadElements"]
    assert set(mid.to_plotly_json()) == set(line.to_plotly_json()) == {"type", "x", "y", "z"}
    assert seq(mid.x) == [2.25, 4.5] and seq(mid.z) == [0.0, 1.5]
    assert seq(line.x) == [0.0, 4.5, None, 4.5, 4.5, None]


def test_two_node_update_in_place_full_length_live_only():
    data = frame_model()
    fig = two_head(data, elabels=False, draw=False, nlabels=False, hover=False, gray=True)  # the wire shadow
    two_head(data, fig=fig, shrink=0.5)
    before = [t.to_plotly_json() for t in fig.data]
    moved(data)
    assert T._UpdateTwoHeadElements(fig, data) is None
    _, (mid, line) = T._UpdateTwoHeadElements(None, data)
    shadow_line, shadow_mid, live_line, live_mid = fig.data
    assert seq(live_line.x) == seq(line.x) and seq(live_mid.x) == seq(mid.x) == [2.25, 4.5]
    # the shadow, its mid-point markers included, stays at the undeformed positions
    assert seq(shadow_line.x) == seq(before[0]["x"]) and seq(shadow_mid.x) == [2.0, 4.0]
    assert list(live_line.hovertext) == list(before[2]["hovertext"])
    assert list(live_mid.textposition) == ["top center", "middle right"]
    valid(fig)


# --------------------------------------------------------- zero-length layer


def test_zero_length_trace():
    fig = zero(frame_model(), etags=[7], evalues=[5], ncolours={3: "blue"}, sizes={4: 11}, width=4)
    valid(fig)
    (t,) = fig.data
    assert t.name == "ZeroElements" and t.mode == "lines+markers+text"
    assert seq(t.x) == [4, 4, None] and seq(t.z) == [3, 3, None]
    assert list(t.marker.color) == ["blue", RED, RED] and list(t.marker.size) == [8, 11, 8]
    assert list(t.line.color) == [RED] * 3 and (t.line.width, t.line.dash) == (4, "solid")
    assert list(t.text) == ["3-4\nEl:7", None, None]
    assert list(t.textposition) == ["top right", "top right", "middle center"]
    assert t.textfont.to_plotly_json() == {"family": "Balto", "size": 12, "color": RED}
    assert list(t.hovertext) == ["ZElementTag 7<br>NodeI=3 & NodeJ=4<br><br>UserData: 5", None, None]
    assert t.hoverlabel.bordercolor == "rgba(0, 255, 230, 1)" and t.hoverinfo == "text"
    assert (t.showlegend, t.legendgroup) == (False, "Zero Elements")


def line3(order):
    # nodes A 1 (0,0,0), B 2 (10,0,0), C 3 (20,0,0); zero-length element 9 at B (node 2 to node 4)
    return {"TwoHeadElements": order, "ZeroElements": [9],
            "EleTagNodes": {1: [1, 2], 2: [2, 3], 9: [2, 4]},
            "NodeCoordDict": {1: [0, 0, 0], 2: [10, 0, 0], 3: [20, 0, 0], 4: [10, 0, 0]}}


@pytest.mark.parametrize("order, x", [([1, 2], 10.625), ([2, 1], 9.375)])
def test_zero_length_between_shortened_frame_ends(order, x):
    data = line3(order)
    before = {k: list(v) for k, v in data["NodeCoordDict"].items()}
    (t,) = zero(data, shrink=0.5).data
    assert seq(t.x) == [x, 10, None]
    assert list(t.text)[0] == "2\nEl:9"  # the ends moved apart: node 2 alone
    assert data["NodeCoordDict"] == before


@pytest.mark.parametrize("shrink", [1, 1.0, 0])
def test_zero_length_combined_labels(shrink):
    (t,) = zero(line3([1, 2]), shrink=shrink).data
    assert list(t.text)[0] == "2-4\nEl:9"


@pytest.mark.parametrize("elabels, nlabels, label", [
    (True, False, ""), (False, True, "3-4"), ("yes", True, "3-4"), (True, 1, "3-4\nEl:7")])
def test_zero_length_label_switches(elabels, nlabels, label):
    (t,) = zero(frame_model(), elabels=elabels, nlabels=nlabels).data
    assert list(t.text) == ([label, None, None] if nlabels == 1 else [""] * 3)


def test_zero_length_hover_off_and_shadow():
    (t,) = zero(frame_model(), hover=False, gray=None).data
    assert t.hoverinfo == "none" and list(t.hovertext) == []
    assert t.name == "ShadowZero" and t.marker.color == t.line.color == SHADOW and t.legendgroup == ""
    assert list(t.marker.size) == [8, 8, 8]


def test_zero_length_wire_shadow_call():
    ncolours = {}
    (t,) = zero(frame_model(), elabels=False, draw=False, nlabels=False, hover=False, ncolours=ncolours,
                gray=True).data
    assert list(t.text) == [""] * 3 and t.hoverinfo == "none" and t.line.width == 3 and ncolours == {}
    assert t.mode == "lines+markers+text"  # draw_nodes is not consulted


@pytest.mark.parametrize("fn", [T._PlotTwoHeadElements, T._PlotZeroLengthElements])
def test_element_user_data_is_not_read_with_hover_off(fn):
    # the element user data only feeds the hover texts
    fig = go.Figure()
    fn(fig, frame_model(), True, True, True, [], [], None, None, False, {}, {}, {}, 3, 1, False)
    assert fig.data[0].hoverinfo == "none"


def test_zero_length_nothing_to_draw():
    fig = go.Figure()
    T._PlotZeroLengthElements(fig, {"ZeroElements": []}, True, True, True, [], [], [], [], True, None, None, None,
                              3, 1, False)
    assert fig.data == ()


@pytest.mark.parametrize("mutate, kw, error", [
    (lambda d: d["EleTagNodes"].__setitem__(7, [3, 4, 1]), {}, ValueError),
    (lambda d: d["EleTagNodes"].__setitem__(7, [3]), {}, ValueError),
    (lambda d: d["NodeCoordDict"].pop(4), {}, KeyError),
    (lambda d: None, {"shrink": "x"}, TypeError),
    (lambda d: None, {"etags": [7], "evalues": []}, IndexError),
])
def test_zero_length_failures_leave_figure(mutate, kw, error):
    data = frame_model()
    mutate(data)
    fig = go.Figure()
    with pytest.raises(error):
        zero(data, fig=fig, **kw)
    assert fig.data == ()


# --------------------------------------------- zero-length update, thresholds

LEVELS = [[0, 0, 0, 0.01, 0.01, 0], [0, 0, 0, 0.02, 0.02, 0]]


@pytest.mark.parametrize("fig", [None, "", go.Figure()])
def test_zero_length_update_without_elements(fig):
    assert T._UpdateZeroLengthElement(fig, {"ZeroElements": []}, LEVELS) == ([], [])


@pytest.mark.parametrize("levels, disp", [(None, True), ([], True), (LEVELS, False)])
def test_zero_length_update_single_colour(levels, disp):
    data = moved(frame_model())
    if not disp:
        data["NodeDispDict"] = None
    names, (t,) = T._UpdateZeroLengthElement(None, data, levels)
    assert names == ["ZeroElements"] and t.marker.color == CYAN
    assert seq(t.x) == [4.5, 4.5, None]


def colours(node_i, node_j, levels):
    data = moved(frame_model())
    data["NodeDispDict"] = {3: node_i, 4: node_j}
    _, (t,) = T._UpdateZeroLengthElement(None, data, levels)
    return list(t.marker.color)


@pytest.mark.parametrize("u, levels, want", [
    ((0.5, 0, 0, 0.015, 0, 0), LEVELS, "magenta"),        # the worked example
    ((0, 0, 0, 0.03, 0, 0), LEVELS, "red"),               # both reached: the furthest down wins
    ((0, 0, 0, -0.02, 0, 0), LEVELS, "red"),              # absolute values, equality reaches
    ((0, 0, 0, 0.02, 0, 0), [[0, 0, 0, -0.02, 0, 0]], "magenta"),
    ((9, 9, 9, 9, 9, 9), [[0] * 6], CYAN),                # a level of zeros is never reached
    ((0.02, 9, 9), [[0.01]], "magenta"),                  # one value checks ux only
    ((0, 9, 9), [[0.01]], CYAN),
    ((0, 0, 0.5), [[0, 0, 0, 0, 0, 0.1], [0, 0, 1]], CYAN),  # three components pair with three values
    ((0, 0, 0, 0.03), [[1], [0, 0, 0, 0.01], [2], [0, 0, 0, 0.01]], "red"),  # equal levels share a colour
    # levels as arrays: only a reached level is looked up among the others, by its own equality
    ((0.5, 0, 0, 0.015, 0, 0), [np.array(LEVELS[0]), np.array(LEVELS[1])], "magenta"),
])
def test_threshold_colours(u, levels, want):
    assert colours(u, (0,) * 6, levels) == [want, CYAN, CYAN]


def test_threshold_level_beyond_colour_list(monkeypatch):
    levels = [[100.0]] * 11 + [[0.5], [1.0]]  # thirteen levels
    assert colours((0.7,), (0,), levels)[0] == "springgreen"
    with pytest.raises(IndexError):
        colours((1.5,), (0,), levels)
    monkeypatch.setattr(T, "collist", T.collist * 2)  # a lengthened list is read at the call
    assert colours((1.5,), (0,), levels)[0] == "magenta"


def test_zero_length_update_in_place():
    data = frame_model()
    fig = zero(data, elabels=False, draw=False, nlabels=False, hover=False, gray=True)  # the wire shadow
    zero(data, fig=fig, ecolours={7: "blue"}, sizes={3: 12})
    moved(data)
    assert T._UpdateZeroLengthElement(fig, data, LEVELS) is None
    _, (frame,) = T._UpdateZeroLengthElement(None, data, LEVELS)
    shadow, live = fig.data
    assert seq(live.x) == seq(frame.x) == [4.5, 4.5, None]
    assert list(live.marker.color) == list(frame.marker.color) == ["magenta", CYAN, CYAN]
    assert list(live.line.color) == ["blue"] * 3 and list(live.marker.size) == [12, 8, 8]
    assert seq(shadow.x) == [4, 4, None] and shadow.marker.color == SHADOW
    valid(fig)


def test_zero_length_update_failures():
    data = frame_model()
    with pytest.raises(KeyError):
        T._UpdateZeroLengthElement(None, data, None)
    moved(data)
    data["EleTagNodes"][7] = [3]
    with pytest.raises(ValueError):
        T._UpdateZeroLengthElement(go.Figure(), data, LEVELS)


# ------------------------------------------------------- a real solver model


def test_real_frame_with_zero_length_spring(ops):
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for tag, xyz in {1: (0, 0, 0), 2: (0, 0, 3), 3: (4, 0, 3), 4: (4, 0, 3), 5: (4, 0, 0)}.items():
        ops.node(tag, *xyz)
    ops.fix(1, 1, 1, 1, 1, 1, 1)
    ops.fix(5, 1, 1, 1, 1, 1, 1)
    ops.geomTransf("Linear", 1, 0, 1, 0)
    ops.uniaxialMaterial("Elastic", 1, 1e4)
    props = (0.01, 2e8, 8e7, 1e-4, 1e-4, 1e-4, 1)
    ops.element("elasticBeamColumn", 1, 1, 2, *props)
    ops.element("elasticBeamColumn", 2, 2, 3, *props)
    ops.element("elasticBeamColumn", 3, 4, 5, *props)
    ops.element("zeroLength", 4, 3, 4, "-mat", *([1] * 6), "-dir", 1, 2, 3, 4, 5, 6)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(2, 50.0, 0.0, 0.0, 0.0, 0.0, 0.0)
    for cmd, *a in (("constraints", "Plain"), ("system", "BandGeneral"), ("numberer", "RCM"),
                    ("algorithm", "Linear"), ("integrator", "LoadControl", 1.0), ("analysis", "Static")):
        getattr(ops, cmd)(*a)

    data = T._GetOpsData("")
    assert data["ZeroElements"] == [4] and data["TwoHeadElements"] == [1, 2, 3]
    fig = go.Figure()
    zero(data, fig=fig, shrink=0.8)
    two_head(data, fig=fig, shrink=0.8)
    valid(fig)
    assert [t.name for t in fig.data] == ["ZeroElements", "TwoHeadElements", "TwoHeadElementsMiddleNodeTrace"]
    # the spring joins the shortened ends of elements 2 and 3
    zx, tx = seq(fig.data[0].x), seq(fig.data[1].x)
    assert zx[0] == pytest.approx(tx[4]) and zx[1] == pytest.approx(4.0)

    assert ops.analyze(1) == 0
    merged = {**data, **T._GetOpsDisp(data, 10)}
    ux3, ux4 = abs(ops.nodeDisp(3, 1)), abs(ops.nodeDisp(4, 1))
    assert ux3 > ux4  # the spring gives
    limit = (ux3 + ux4) / 2
    for update, extra in ((T._UpdateZeroLengthElement, ([[limit]],)), (T._UpdateTwoHeadElements, ())):
        names, partial = update(None, merged, *extra)
        assert update(fig, merged, *extra) is None
        for name, t in zip(names, partial):
            (drawn,) = [d for d in fig.data if d.name == name]
            assert seq(drawn.x) == seq(t.x)
    assert list(fig.data[0].marker.color) == ["magenta", CYAN, CYAN]
    valid(fig)
