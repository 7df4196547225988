"""Integration points, fibre sections and local-axis arrows."""
import pytest
import plotly.graph_objects as go

from lumora import Gantrel, _Tessel

TWELVE = ["magenta", "red", "blue", "brown", "yellow", "purple", "Chocolate", "gray", "navy", "black",
          "orange", "springgreen"]


@pytest.fixture(autouse=True)
def _own_collist(monkeypatch):
    """The fibre layer may rebind `collist` for the process; give each test the module's twelve names back."""
    monkeypatch.setattr(_Tessel, "collist", list(TWELVE))


def frame(eles, coords, **extra):
    """A hand-made model: `eles` maps a tag to its node list, `coords` a node to [x, y, z]."""
    data = {
        "NodeCoordDict": coords, "EleTagNodes": eles, "DimNumb": 3,
        "EleSectionLocations": {}, "EleSectionTag": {}, "EleIPWeights": {}, "EleFiberData": {},
        "EleAxis": {}, "TwoHeadElements": [t for t, n in eles.items() if len(n) == 2],
    }
    data.update(extra)
    return data


def xyz(trace):
    return [list(map(float, c)) if c is not None else [] for c in (trace.x, trace.y, trace.z)]


def check(fig):
    go.Figure(fig)  # plotly's own validation of every trace
    fig.to_json()


def bar(locs=None, weights=None, tags=None, start=(0, 0, 0), end=(3, 0, 0), **extra):
    return frame({7: [1, 2]}, {1: list(start), 2: list(end)},
                 EleSectionLocations={7: locs}, EleIPWeights={7: weights}, EleSectionTag={7: tags}, **extra)


# ---------------------------------------------------------------- integration points

def test_ipoints_positions_hover_and_trace():
    fig = go.Figure()
    data = bar([0.0, 1.5, 3.0], [0.5, 2.0, 0.5], [1, 1, 1])
    assert _Tessel._PlotIPoints(fig, data) is None
    (trace,) = fig.data
    assert xyz(trace) == [[0.0, 1.5, 3.0], [0.0] * 3, [0.0] * 3]
    assert trace.hovertext[1] == (
        "ElemenTag: 7 with Total Length: 3.0<br>Section Location: 1.5 <br>Section Weight: 2.0 "
        "<br>Section Tag: 1 <br><br>All Sections Location: [0.0, 1.5, 3.0]"
        "<br>All Sections Weight: [0.5, 2.0, 0.5] <br>All Sections Tag: [1, 1, 1] ")
    assert trace.name is None and trace.mode == "markers" and trace.hoverinfo == "text"
    assert trace.marker.to_plotly_json() == {"size": 4, "color": "rgba(153, 0, 0, 1)"}
    assert trace.hoverlabel.to_plotly_json() == {
        "bgcolor": "rgba(204, 0, 0, 1)", "bordercolor": "rgba(0, 0, 0, 1)",
        "font": {"family": "Balto", "size": 14, "color": "rgba(255, 255, 255, 1)"}}
    assert trace.showlegend is False and trace.legendgroup == "IP Points"
    check(fig)


def test_ipoints_measure_from_node_i_along_the_element_without_clamping():
    # node I is the first of the node list; locations past node J stay on the line;
    # the shortest of the three lists decides how many points an element gets
    data = bar([0.0, 2.5, 7.0], [1.0, 1.0], [3, 3, 3], start=(0, 0, 5), end=(0, 0, 0),
               NodeCoordDispDict={1: [9.0, 9.0, 9.0], 2: [9.0, 9.0, 9.0]})
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, data)
    assert xyz(fig.data[0]) == [[0.0, 0.0], [0.0, 0.0], [5.0, 2.5]]
    assert fig.data[0].hovertext[0].startswith("ElemenTag: 7 with Total Length: 5.0<br>")


@pytest.mark.parametrize("start, end", [
    ((0.3, -1.1, 2.0), (3.3, 2.9, 7.7)),
    ((3000, 0, 1), (7001, 2999, 0)),  # ints too big for exact squares in a double's fast road
    ((0, 0, 0), (-4541.9, -3328.1354, 4705.3)),  # 4705.3 ** 2 (the C library's pow) != 4705.3 * 4705.3
])
def test_ipoints_length_and_positions_follow_python_arithmetic(start, end):
    data = bar([0.1, 1.7], [1.0, 1.0], [1, 1], start=start, end=end)
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, data)
    p1, p2 = data["NodeCoordDict"][1], data["NodeCoordDict"][2]
    v = [b - a for a, b in zip(p1, p2)]
    length = (v[0] ** 2 + v[1] ** 2 + v[2] ** 2) ** 0.5
    want = [[p1[k] + s * (v[k] / length) for s in (0.1, 1.7)] for k in range(3)]
    assert xyz(fig.data[0]) == want
    assert f"Total Length: {length}<br>" in fig.data[0].hovertext[0]


@pytest.mark.parametrize("locations, weights, tags", [
    ({}, {}, {}),                                    # model read from a TCL data file
    ({7: None, 8: None}, {}, {}),                    # elements without sections
    ({7: [], 8: []}, {7: [], 8: []}, {7: [], 8: []}),  # stored model: no locations at all
    ({7: [0.0, 1.0]}, {7: []}, {7: []}),             # locations but nothing to pair them with
], ids=["empty", "all-none", "all-empty", "no-weights"])
def test_ipoints_without_points_adds_no_trace(locations, weights, tags):
    # element 8 is a four-node shell: never unpacked, since it has no points to place
    data = frame({7: [1, 2], 8: [1, 2, 3, 4]}, {1: [0, 0, 0], 2: [0, 0, 0], 3: [1, 0, 0], 4: [1, 1, 0]},
                 EleSectionLocations=locations, EleIPWeights=weights, EleSectionTag=tags)
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, data)
    assert fig.data == ()


def test_ipoints_on_a_stored_model_with_shells_draw_nothing_and_raise_nothing():
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [1.0, 1.0, 0.0], 4: [0.0, 1.0, 0.0],
                      5: [0.0, 0.0, 0.0]},
                     {1: [1, 2], 2: [1, 2, 3, 4], 3: [1, 5]})
    data = _Tessel._GetOpsData("")
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, data)
    assert fig.data == ()


@pytest.mark.parametrize("change, error", [
    (lambda d: d.pop("EleIPWeights"), KeyError),
    (lambda d: d["EleSectionTag"].clear(), KeyError),
    (lambda d: d["NodeCoordDict"].pop(2), KeyError),
    (lambda d: d["NodeCoordDict"].update({2: [0, 0, 0]}), ZeroDivisionError),
    (lambda d: d["EleTagNodes"].update({7: [1, 2, 1]}), ValueError),
    (lambda d: d["EleSectionLocations"].update({7: ["a"]}), TypeError),
], ids=["key", "element", "node", "zero-length", "three-nodes", "not-a-number"])
def test_ipoints_failures_reach_the_caller_and_leave_no_trace(change, error):
    data = bar([0.0, 1.5], [1.0, 1.0], [1, 1])
    change(data)
    fig = go.Figure()
    with pytest.raises(error):
        _Tessel._PlotIPoints(fig, data)
    assert fig.data == ()


def test_ipoints_use_the_vector_kit_and_table_bound_in_the_module(monkeypatch):
    made = []

    def frame_spy(cols):
        made.append(list(cols))
        return pd_frame(cols)

    pd_frame = _Tessel._pdDataFrame
    monkeypatch.setattr(_Tessel, "_pdDataFrame", frame_spy)
    monkeypatch.setattr(_Tessel, "_VecSize", lambda v: 6.0)  # claims twice the length
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, bar([3.0], [1.0], [1]))
    assert made == [["XX", "YY", "ZZ", "TXT"]]
    assert xyz(fig.data[0]) == [[1.5], [0.0], [0.0]]
    assert "Total Length: 6.0<br>" in fig.data[0].hovertext[0]
    _Tessel._PlotIPoints(fig, bar(None))  # all None: no table is built
    assert len(made) == 1


# ---------------------------------------------------------------- fibre sections

def fibres(*rows):
    """Flat fibre data from (y, z, A, material) rows; stress and strain are zero."""
    return [v for r in rows for v in (*r, 0.0, 0.0)]


def column(locs, flat, start=(0, 0, 0), axes=([0, 0, 1], [1, 0, 0], [0, 1, 0]), **extra):
    """A vertical element 7 from `start`, local y along X and local z along Y."""
    end = (start[0], start[1], start[2] + 4)
    return frame({7: [1, 2]}, {1: list(start), 2: list(end)}, EleSectionLocations={7: locs},
                 EleFiberData={7: flat}, EleAxis={7: [list(a) for a in axes]}, **extra)


def test_fibres_centred_on_the_centroid_at_each_section():
    data = column([0.0, 4.0], fibres((1.0, 0.0, 1.0, 2.0), (3.0, 0.5, 3.0, 1.0)) * 2 + [99.0],
                  start=(1, 2, 3), NodeCoordDispDict={1: [50, 50, 50], 2: [60, 60, 60]})
    fig = go.Figure()
    assert _Tessel._PlotFiberSection(fig, data) is None
    (trace,) = fig.data
    # Ybar = 2.5, zbar = 0.375; the second section lies 4.0 further along the local x axis
    assert xyz(trace) == [[-0.5, 1.5] * 2, [1.625, 2.125] * 2, [3.0, 3.0, 7.0, 7.0]]
    # tags 2.0, 1.0 form the set {1.0, 2.0}: 1.0 takes the first name, 2.0 the second
    assert list(trace.marker.color) == ["red", "magenta"] * 2
    assert trace.name == "FiberPoints" and trace.mode == "markers" and trace.marker.size == 2
    assert trace.hoverinfo == "text" and trace.hovertext == ""
    assert trace.showlegend is False and trace.legendgroup == "Fiber Sections"
    check(fig)


@pytest.mark.parametrize("ys, areas", [
    ([0.1 * i for i in range(10)], [0.1] * 10),
    ([-0.29, 0.82, 0.32, 0.22], [2, 0.78, 1, 0.52]),  # ints among floats: 3.12's sum adds them uncompensated
])
def test_fibres_centroid_uses_the_interpreters_sum(ys, areas):
    rows = [(y, 0.3, a, 1.0) for y, a in zip(ys, areas)]
    fig = go.Figure()
    _Tessel._PlotFiberSection(fig, column([0.0], fibres(*rows)))
    ybar = sum([y * a for y, a in zip(ys, areas)]) / sum(areas)
    assert list(fig.data[0].x) == [y - ybar for y in ys]


def test_fibres_skip_elements_without_fibres():
    data = column([0.0, 4.0], fibres((1.0, 0.0, 1.0, 1.0)) * 2)
    data["EleTagNodes"][8] = [2, 1]
    data["EleSectionLocations"].update({8: [0.0], 9: None})
    data["EleFiberData"][8] = []
    data["EleAxis"][8] = [[0, 0, -1], [1, 0, 0], [0, -1, 0]]
    fig = go.Figure()
    _Tessel._PlotFiberSection(fig, data)
    assert xyz(fig.data[0]) == [[0.0, 0.0], [0.0, 0.0], [0.0, 4.0]]


@pytest.mark.parametrize("change", [
    lambda d: d.update(DimNumb=2, NodeCoordDict=None),  # nothing else is read
    lambda d: d.update(DimNumb=1),
    lambda d: d.update(EleSectionLocations={}),         # a TCL data file carries no locations
    lambda d: d.update(EleFiberData={7: []}),           # a stored model has no fibres
    lambda d: d.update(EleSectionLocations={7: None}),
], ids=["2d", "1d", "no-locations", "no-fibres", "none"])
def test_fibres_not_drawn(change):
    data = column([0.0], fibres((1.0, 0.0, 1.0, 1.0)))
    change(data)
    fig = go.Figure()
    _Tessel._PlotFiberSection(fig, data)
    assert fig.data == ()


def test_many_materials_lengthen_collist_for_every_later_reader():
    rows = [(float(i), 0.0, 1.0, float(m)) for i, m in enumerate(range(1, 14))]
    data = column([0.0], fibres(*rows))
    fig = go.Figure()
    _Tessel._PlotFiberSection(fig, data)
    assert _Tessel.collist == TWELVE * 2
    order = list({float(m) for m in range(1, 14)})
    assert list(fig.data[0].marker.color) == [(TWELVE * 2)[order.index(r[3])] for r in rows]
    assert fig.data[0].marker.color[order.index(13.0)] == "magenta"
    _Tessel._PlotFiberSection(fig, data)
    assert _Tessel.collist == TWELVE * 2


def test_collist_is_read_and_grown_from_its_current_binding(monkeypatch):
    monkeypatch.setattr(_Tessel, "collist", ["teal", "gold"])
    rows = [(1.0, 0.0, 1.0, 1.0), (2.0, 0.0, 1.0, 2.0), (3.0, 0.0, 1.0, 3.0)]
    fig = go.Figure()
    _Tessel._PlotFiberSection(fig, column([0.0], fibres(*rows)))
    assert _Tessel.collist == ["teal", "gold"] * 2
    assert list(fig.data[0].marker.color) == ["teal", "gold", "teal"]


@pytest.mark.parametrize("change, error", [
    (lambda d: d.pop("EleAxis"), KeyError),
    (lambda d: d["EleTagNodes"].pop(7), KeyError),
    (lambda d: d["EleAxis"].update({7: [[0, 0, 1], [1, 0, 0]]}), IndexError),
    (lambda d: d["EleFiberData"].update({7: fibres((1.0, 0.0, 0.0, 1.0))}), ZeroDivisionError),
], ids=["key", "element", "two-axes", "no-area"])
def test_fibre_failures_reach_the_caller_and_leave_no_trace(change, error):
    data = column([0.0], fibres((1.0, 0.0, 1.0, 1.0)))
    data["EleSectionLocations"][8] = [0.0]  # with fibres drawn first, the failure still adds nothing
    data["EleTagNodes"][8], data["EleFiberData"][8], data["EleAxis"][8] = [1, 2], [], [[1, 0, 0]] * 3
    change(data)
    fig = go.Figure()
    with pytest.raises(error):
        _Tessel._PlotFiberSection(fig, data)
    assert fig.data == ()


# ---------------------------------------------------------------- local axes

def beams(axes, coords=None, **extra):
    """Element 1 runs along X at y = 0, element 2 along Y; `axes` maps a tag to its three axes."""
    coords = coords or {1: [0, 0, 0], 2: [4, 0, 0], 3: [4, 6, 0]}
    return frame({1: [1, 2], 2: [2, 3]}, coords, EleAxis=axes, **extra)


def test_quivers_five_traces_at_the_mid_points():
    data = beams({1: [[2, 0, 0], [0, 0, 3], [0, -1, 0]], 2: [[0, 1, 0], [0, 0, 1], [1, 0, 0]]},
                 NodeCoordDispDict={n: [99, 99, 99] for n in (1, 2, 3)})
    fig = go.Figure()
    assert _Tessel._PlotQuivers(fig, data, 1) is None
    assert [t.type for t in fig.data] == ["scatter3d", "scatter3d", "cone", "cone", "cone"]
    xs, zs, xh, yh, zh = fig.data
    def rows(trace):
        return [[None if v != v else v for v in c] for c in xyz(trace)]

    # element 1: mid (2, 0, 0), x to (4, 0, 0), y to (2, 0, 2); element 2: mid (4, 3, 0)
    assert rows(xs) == [[2, 4, None, 2, 2, None, 4, 4, None, 4, 4, None],
                        [0, 0, None, 0, 0, None, 3, 5, None, 3, 3, None],
                        [0, 0, None, 0, 2, None, 0, 0, None, 0, 2, None]]
    assert rows(zs) == [[2, 2, None, 4, 6, None], [0, -2, None, 3, 3, None], [0, 0, None, 0, 0, None]]
    assert rows(xh) == [[4, None, 4, None], [0, None, 5, None], [0, None, 0, None]]
    assert [[None if v != v else v for v in c] for c in (xh.u, xh.v, xh.w)] == [
        [1, None, 0, None], [0, None, 1, None], [0, None, 0, None]]
    assert rows(zh) == [[2, None, 6, None], [-2, None, 3, None], [0, None, 0, None]]
    for t, colour in zip(fig.data[:2], ["blue", "red"]):
        assert t.mode == "lines" and t.line.color == colour and t.text == "" and t.hoverinfo == "none"
    for t, colour in zip(fig.data[2:], ["green", "blue", "red"]):
        assert t.sizemode == "raw" and t.sizeref == 1 and t.anchor == "tip" and t.showscale is False
        assert [c[1] for c in t.colorscale] == [colour, colour]
    assert (xh.hoverinfo, yh.hoverinfo, zh.hoverinfo, zh.text) == ("none", "none", "text", "Section Local Z Axis")
    assert all(t.showlegend is False and t.legendgroup == "Quivers" and t.name is None for t in fig.data)
    check(fig)


def test_quivers_skip_elements_with_an_empty_axis_but_still_add_five_traces():
    fig = go.Figure()
    _Tessel._PlotQuivers(fig, beams({1: [[1, 0, 0], [], [0, 0, 1]], 2: [[0, 1, 0], [0, 0, 1], [1, 0, 0]]}), 0.5)
    assert len(fig.data) == 5 and len(fig.data[0].x) == 6 and fig.data[2].y[0] == 3.0 + 2 * 0.5
    fig = go.Figure()
    _Tessel._PlotQuivers(fig, beams({1: [[], [], []], 2: [[0, 1, 0], [0, 0, 1], []]}), 0.5)
    assert len(fig.data) == 5 and all(len(t.x) == 0 for t in fig.data)
    check(fig)


@pytest.mark.parametrize("axis", [
    [-4541.9, -3328.1354, 4705.3],  # 4705.3 ** 2 (the C library's pow) != 4705.3 * 4705.3
    [4.13, 0.7, 4],                 # an int among floats: 3.12's sum adds it uncompensated
])
def test_quivers_unit_axes_follow_python_arithmetic(axis):
    fig = go.Figure()
    _Tessel._PlotQuivers(fig, beams({1: [axis, [0, 0, 1], [0, 1, 0]], 2: [[0, 1, 0], [0, 0, 1], [1, 0, 0]]}), 0.5)
    uvec = sum([c ** 2 for c in axis]) ** 0.5
    unit = [c / uvec for c in axis]
    head = fig.data[2]
    assert [head.u[0], head.v[0], head.w[0]] == unit
    assert [head.x[0], head.y[0], head.z[0]] == [m + c * 1.0 for m, c in zip([2.0, 0.0, 0.0], unit)]


@pytest.mark.parametrize("change", [
    lambda d: d.update(TwoHeadElements=[], EleAxis={}),
    lambda d: d.update(DimNumb=2),
    lambda d: d.update(DimNumb=1),
], ids=["no-two-node", "2d", "1d"])
def test_quivers_not_drawn(change):
    data = beams({1: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], 2: [[0, 1, 0], [0, 0, 1], [1, 0, 0]]})
    change(data)
    fig = go.Figure()
    _Tessel._PlotQuivers(fig, data, 1)
    assert fig.data == ()


@pytest.mark.parametrize("change, error", [
    (lambda d: (d.update(TwoHeadElements=[]), d.pop("DimNumb")), KeyError),  # read before any test
    (lambda d: d["EleAxis"].pop(2), KeyError),
    (lambda d: d["EleAxis"].update({2: [[0, 1, 0], [0, 0, 1]]}), IndexError),
    (lambda d: d["EleAxis"].update({2: [[0, 1, 0], [0, 0, 0]]}), IndexError),  # all three taken before scaling
    (lambda d: d["EleAxis"].update({2: [[0, 0, 0], [0, 0, 1], [1, 0, 0]]}), ZeroDivisionError),
], ids=["key", "element", "two-axes", "two-axes-one-zero", "zero-axis"])
def test_quiver_failures_reach_the_caller_and_leave_no_trace(change, error):
    data = beams({1: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], 2: [[0, 1, 0], [0, 0, 1], [1, 0, 0]]})
    change(data)
    fig = go.Figure()
    with pytest.raises(error):
        _Tessel._PlotQuivers(fig, data, 1)
    assert fig.data == ()


# ---------------------------------------------------------------- a real openseespy model

@pytest.fixture
def fibre_column(ops):
    """A 3-D column of forceBeamColumn with a two-material fibre section, a beam without sections."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    ops.node(1, 0.0, 0.0, 0.0)
    ops.node(2, 0.0, 0.0, 3.0)
    ops.node(3, 4.0, 0.0, 3.0)
    ops.fix(1, 1, 1, 1, 1, 1, 1)
    ops.uniaxialMaterial("Elastic", 1, 200e3)
    ops.uniaxialMaterial("Elastic", 2, 30e3)
    ops.section("Fiber", 10, "-GJ", 1e6)
    ops.patch("rect", 2, 2, 2, -0.2, -0.1, 0.2, 0.1)
    ops.fiber(0.15, 0.05, 0.001, 1)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    ops.geomTransf("Linear", 2, 0.0, 0.0, 1.0)
    ops.beamIntegration("Lobatto", 1, 10, 3)
    ops.element("forceBeamColumn", 1, 1, 2, 1, 1)
    ops.element("elasticBeamColumn", 2, 2, 3, 0.1, 1, 1, 1, 1, 1, 2)
    return _Tessel._GetOpsData("")


def test_real_model_integration_points(fibre_column, ops):
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, fibre_column)
    (trace,) = fig.data
    assert xyz(trace) == [[0.0] * 3, [0.0] * 3, [0.0, 1.5, 3.0]]
    weights = ops.sectionWeight(1)
    assert trace.hovertext[2] == (
        f"ElemenTag: 1 with Total Length: 3.0<br>Section Location: 3.0 <br>Section Weight: {weights[2]} "
        f"<br>Section Tag: 10 <br><br>All Sections Location: [0.0, 1.5, 3.0]"
        f"<br>All Sections Weight: {weights} <br>All Sections Tag: [10, 10, 10] ")
    check(fig)


def test_real_model_fibres_and_axes(fibre_column):
    fig = go.Figure()
    _Tessel._PlotFiberSection(fig, fibre_column)
    _Tessel._PlotQuivers(fig, fibre_column, 0.25)
    fibre, shafts = fig.data[0], fig.data[1]
    assert len(fibre.x) == 3 * 5
    # four patch fibres of material 2 and one single fibre of material 1, in every section
    assert list(fibre.marker.color) == ["red"] * 4 + ["magenta"] + (["red"] * 4 + ["magenta"]) * 2
    assert sorted(set(fibre.z)) == [0.0, 1.5, 3.0]
    # each section is centred on its area centroid: the area-weighted mean of the drawn points is the
    # section's point on the element
    flat = fibre_column["EleFiberData"][1]
    areas = flat[2:30:6]
    for k in range(3):
        pts = range(5 * k, 5 * k + 5)
        assert sum(fibre.x[i] * a for i, a in zip(pts, areas)) == pytest.approx(0.0, abs=1e-15)
        assert sum(fibre.y[i] * a for i, a in zip(pts, areas)) == pytest.approx(0.0, abs=1e-15)
    # arrows of the column (mid-point (0, 0, 1.5)) and of the beam (mid-point (2, 0, 3))
    assert len(fig.data) == 6 and len(shafts.x) == 12
    assert list(shafts.z[:2]) == [1.5, 2.0] and list(shafts.x[6:8]) == [2.0, 2.5]
    check(fig)


def test_real_2d_model_gets_no_sections_fibres_or_arrows(ops):
    from collect_models import portal_2d

    portal_2d(ops)
    data = _Tessel._GetOpsData("")
    fig = go.Figure()
    _Tessel._PlotIPoints(fig, data)
    _Tessel._PlotFiberSection(fig, data)
    _Tessel._PlotQuivers(fig, data, 1.0)
    assert fig.data == ()
