import math

import plotly.graph_objects as go
import pytest

from lumora import _Tessel as T

SHADOW = "rgba(0, 0, 0, 0.15)"


def seq(v):
    """A trace array as a plain list, NaN read as None."""
    if v is None:
        return None
    return [None if isinstance(e, float) and math.isnan(e) else e for e in list(v)]


def strs(v):
    return [str(e) for e in v]


def traces(fig, name):
    return [t for t in fig.data if t.name == name]


def valid(fig):
    """plotly's own validation of the whole figure, and its JSON."""
    go.Figure(fig.to_dict())
    fig.to_json()


def nodes_model(**extra):
    # nodes 5 and 9 are free, 3 belongs to an element
    data = {
        "NodesTags": [5, 3, 9],
        "NodeCoordDict": {5: [0.0, 3.0, 1.5], 3: [1.0, 1.0, 1.0], 9: [2, 0, 4]},
        "AllEleNodes": [3],
    }
    data.update(extra)
    return data


def plot_nodes(data, fig=None, show=True, tags=(), values=None, hover=True, colours=None, sizes=None, gray=False):
    fig = go.Figure() if fig is None else fig
    values = [] if values is None else values
    T._PlotNodes(fig, data, show, list(tags), values, hover, {} if colours is None else colours,
                 {} if sizes is None else sizes, gray)
    return fig


# ---------------------------------------------------------------- free nodes


def test_free_node_trace_properties_and_texts():
    data = nodes_model()
    fig = plot_nodes(data, tags=[5], values=["pinned"])
    valid(fig)
    (t,) = fig.data
    assert t.type == "scatter3d" and t.name == "NodesTrace"
    assert seq(t.x) == [0.0, 2] and seq(t.y) == [3.0, 0] and seq(t.z) == [1.5, 4]
    assert strs(t.text) == ["5", "9"] and t.textposition == "top left"
    assert t.textfont.to_plotly_json() == {"family": "Balto", "size": 14, "color": "rgba(7, 111, 21, 1)"}
    assert t.mode == "markers+text"
    assert list(t.marker.color) == ["black", "black"] and list(t.marker.size) == [4, 4] and t.marker.opacity == 1
    assert t.hoverinfo == "text"
    assert list(t.hovertext) == ["NodeTag: 5<br>Coord: [0.0, 3.0, 1.5]<br><br>UserData: pinned",
                                 "NodeTag: 9<br>Coord: [2, 0, 4]<br><br>"]
    assert t.hoverlabel.to_plotly_json() == {
        "bgcolor": "rgba(0, 0, 0, 1)", "bordercolor": "rgba(255, 0, 0, 1)",
        "font": {"family": "Balto", "size": 14, "color": "rgba(255, 255, 255, 1)"}}
    assert t.showlegend is False and t.legendgroup == "Nodes"


@pytest.mark.parametrize("show, mode, text", [
    (True, "markers+text", ["5", "9"]),
    (1, "markers+text", ["5", "9"]),
    (False, "markers", ["", ""]),
    (0, "markers", ["", ""]),
    (None, "markers+text", ["", ""]),
    ("yes", "markers+text", ["", ""]),
])
def test_label_switch_by_equality(show, mode, text):
    (t,) = plot_nodes(nodes_model(), show=show).data
    assert t.mode == mode and strs(t.text) == text


@pytest.mark.parametrize("hover, info", [(True, "text"), (1.0, "text"), (False, "none"), ("yes", "none")])
def test_hover_switch_by_equality(hover, info):
    (t,) = plot_nodes(nodes_model(), hover=hover).data
    assert t.hoverinfo == info
    if info == "none":
        assert t.hovertext == ""


@pytest.mark.parametrize("colours, sizes, want_colours, want_sizes", [
    ({5: "red"}, {}, ["red", "black"], [4, 4]),
    ({"default": "blue", 5: "red"}, {}, ["red", "blue"], [4, 4]),
    ({5: "red"}, {9: 10}, ["red", "black"], [4, 10]),
    ({}, {"default": 7.5, 5: 2}, ["black", "black"], [2, 7.5]),
])
def test_per_tag_styles_on_a_copy(colours, sizes, want_colours, want_sizes):
    before = (dict(colours), dict(sizes))
    (t,) = plot_nodes(nodes_model(), colours=colours, sizes=sizes).data
    assert list(t.marker.color) == want_colours and list(t.marker.size) == want_sizes
    assert (colours, sizes) == before and list(colours) == list(before[0])


@pytest.mark.parametrize("gray", [True, None, "x"])
def test_shadow_form_changes_only_colour_and_name(gray):
    (t,) = plot_nodes(nodes_model(), colours={5: "red"}, sizes={9: 10}, gray=gray).data
    assert t.name == "ShadowNodes" and t.marker.color == SHADOW
    assert list(t.marker.size) == [4, 10] and strs(t.text) == ["5", "9"] and t.hoverinfo == "text"
    assert t.legendgroup == "Nodes"


def test_ordinary_form_for_plotgray_zero():
    (t,) = plot_nodes(nodes_model(), gray=0).data
    assert t.name == "NodesTrace"


def test_displaced_coordinates_are_drawn_and_printed():
    data = nodes_model(NodeCoordDispDict={5: (0.5, 3.0, 1.5), 3: (1, 1, 1), 9: (2.25, 0.0, 4.0)})
    (t,) = plot_nodes(data).data
    assert seq(t.x) == [0.5, 2.25]
    assert t.hovertext[1] == "NodeTag: 9<br>Coord: [2.25, 0.0, 4.0]<br><br>"


def test_user_data_padding_and_first_position():
    values = ["a"]
    (t,) = plot_nodes(nodes_model(), tags=[9, 4, 9], values=values).data
    assert values == ["a", "", ""]
    assert t.hovertext[1].endswith("<br><br>UserData: a")


def test_no_free_node_adds_nothing_but_pads_user_data():
    data = nodes_model(AllEleNodes=[3, 5, 9])
    values = []
    fig = go.Figure()
    assert T._PlotNodes(fig, data, True, [1, 2], values, True, {}, {}, False) is None
    assert fig.data == () and values == ["", ""]


def test_duplicate_tags_are_drawn_twice_and_float_tags_match():
    data = nodes_model(NodesTags=[5, 5, 3.0, 9], AllEleNodes=[3])
    (t,) = plot_nodes(data).data
    assert strs(t.text) == ["5", "5", "9"]


class Tag:
    """A node tag of the caller's own hashable type, counting its comparisons."""
    compared = 0

    def __init__(self, v):
        self.v = v

    def __hash__(self):
        return hash(self.v)

    def __eq__(self, other):
        Tag.compared += 1
        return isinstance(other, Tag) and other.v == self.v


def test_membership_of_tags_outside_a_dense_int_table_is_not_a_scan():
    # tags that are no dense run of ints (sparse ints take the same road) are looked up, not
    # compared one by one with every element node: a big model would take minutes otherwise
    n = 1000
    data = {"AllEleNodes": [Tag(i) for i in range(n - 2)],
            "NodeCoordDispDict": {Tag(i): (float(i), 0.0, 0.0) for i in range(n)}}
    Tag.compared = 0
    _, (t,) = T._UpdateNodes(None, data)
    assert seq(t.x) == [n - 2.0, n - 1.0]
    assert Tag.compared < 3 * n


@pytest.mark.parametrize("mutate, error", [
    (lambda d: d.pop("AllEleNodes"), KeyError),
    (lambda d: d.pop("NodeCoordDict"), KeyError),
    (lambda d: d["NodeCoordDict"].pop(9), KeyError),
    (lambda d: d["NodeCoordDict"].__setitem__(9, [1, 2]), IndexError),
])
def test_bad_model_data_raises_and_adds_nothing(mutate, error):
    data = nodes_model()
    mutate(data)
    fig = go.Figure()
    with pytest.raises(error):
        plot_nodes(data, fig=fig)
    assert fig.data == ()


def test_bad_styles_and_user_data_raise():
    with pytest.raises(AttributeError):
        T._PlotNodes(go.Figure(), nodes_model(), True, [], [], True, None, {}, False)
    with pytest.raises(AttributeError):
        T._PlotNodes(go.Figure(), nodes_model(), True, [1], (), True, {}, {}, False)
    with pytest.raises(TypeError):
        T._PlotNodes(go.Figure(), nodes_model(), True, [], [], True, {}, {})


# ----------------------------------------------------------- free-node update


def displaced(data):
    data["NodeCoordDispDict"] = {9: (2.5, 0.0, 4.0), 3: (1.0, 1.0, 1.0), 5: (0.25, 3.0, 1.5)}
    return data


def test_update_nodes_frame_form_follows_dict_order():
    names, partial = T._UpdateNodes(None, displaced(nodes_model()))
    assert names == ["NodesTrace"]
    (t,) = partial
    assert isinstance(t, go.Scatter3d)
    assert set(t.to_plotly_json()) == {"type", "x", "y", "z"}
    assert seq(t.x) == [2.5, 0.25] and seq(t.z) == [4.0, 1.5]


@pytest.mark.parametrize("fig", [None, ""])
def test_update_nodes_without_free_nodes_still_names_its_trace(fig):
    data = displaced(nodes_model(AllEleNodes=[3, 5, 9]))
    names, (t,) = T._UpdateNodes(fig, data)
    assert names == ["NodesTrace"] and list(t.x) == [] and list(t.y) == [] and list(t.z) == []


def test_update_nodes_in_place_matches_frame_form_and_keeps_texts():
    data = nodes_model()
    fig = plot_nodes(data, colours={5: "red"})
    before = fig.data[0].to_plotly_json()
    displaced(data)
    assert T._UpdateNodes(fig, data) is None
    _, (frame,) = T._UpdateNodes(None, data)
    t = fig.data[0]
    assert seq(t.x) == seq(frame.x) and seq(t.y) == seq(frame.y) and seq(t.z) == seq(frame.z)
    assert list(t.hovertext) == list(before["hovertext"])  # still the coordinates of drawing time
    assert list(t.marker.color) == ["red", "black"]
    valid(fig)


def test_update_nodes_moves_live_traces_only():
    data = nodes_model()
    fig = plot_nodes(data, gray=True)       # the shadow copy "ShadowNodes"
    plot_nodes(data, fig=fig)               # the layer drawn twice
    plot_nodes(data, fig=fig)
    displaced(data)
    T._UpdateNodes(fig, data)
    shadow, live1, live2 = fig.data
    assert seq(shadow.x) == [0.0, 2]
    assert seq(live1.x) == seq(live2.x) == [2.5, 0.25]


def test_update_nodes_needs_displaced_coordinates():
    with pytest.raises(KeyError):
        T._UpdateNodes(None, nodes_model())
    fig = go.Figure()
    assert T._UpdateNodes(fig, displaced(nodes_model(AllEleNodes=[3, 5, 9]))) is None
    assert fig.data == ()


# ------------------------------------------------------------------ supports

NOTE = ('<b>Supports:</b> <b style="color:green;">Transitional</b> - '
        '<b style="color:blue;">Rotational</b>')


@pytest.fixture
def support_size(monkeypatch):
    """Each test sees (and leaves) the module global as it found it."""
    monkeypatch.setattr(T, "support_sz", getattr(T, "support_sz", None), raising=False)
    monkeypatch.delattr(T, "support_sz")
    return monkeypatch


def supports_model(fixed, coords=None, ave2=0, avesv=0, **extra):
    data = {"FixedNodesDoFs": fixed, "NodeCoordDict": coords or {1: [0, 0, 0], 2: [1, 2, 3]},
            "Ave2HEleLength": ave2, "AveSVEleLength": avesv}
    data.update(extra)
    return data


def test_supports_fully_fixed_node(support_size):
    fig = go.Figure()
    assert T._PlotSupports(fig, supports_model({1: [6, 5, 4, 3, 2, 1]}), 0.5) is None
    valid(fig)
    rot, trans = fig.data
    assert T.support_sz == 0.5
    assert trans.type == rot.type == "cone"
    for t, name, group, colour in ((rot, "RotationalSupports", "Rot-Supports", "blue"),
                                   (trans, "TransitionalSupports", "Trans-Supports", "green")):
        assert (t.name, t.legendgroup) == (name, group)
        assert [c[1] for c in t.colorscale] == [colour, colour]
        assert (t.sizemode, t.sizeref, t.anchor, t.showscale, t.hoverinfo, t.showlegend) == (
            "raw", 0.5, "tip", False, "none", False)
    # translations 1, 2, 3: one cone each, its tip on the node, pointing along +axis
    assert seq(trans.x) == [0, None] * 3
    assert seq(trans.u) == [1, None, 0, None, 0, None] and seq(trans.w) == [0, None, 0, None, 1, None]
    # rotations 4, 5, 6: a pair each, the second 0.3 * size further back
    assert seq(rot.x) == [0, None, -0.15, None, 0, None, 0, None, 0, None, 0, None]
    assert seq(rot.y)[6] == -0.15 and seq(rot.z)[10] == -0.15
    (note,) = fig.layout.annotations
    assert note.to_plotly_json() == {
        "text": NOTE, "font": {"size": 10}, "x": 0, "y": 0.02, "xref": "paper", "yref": "paper",
        "xanchor": "left", "yanchor": "bottom", "align": "left", "showarrow": False,
        "bordercolor": "black", "borderwidth": 1, "borderpad": 2}


@pytest.mark.parametrize("size, ave2, avesv, want", [
    (None, 2.5, 0, 0.25), (None, 0, 4, 0.8), (None, 0, 0, 0.05), (0, 2.5, 0, 0), (3, 2.5, 1, 3)])
def test_support_size(support_size, size, ave2, avesv, want):
    fig = go.Figure()
    T._PlotSupports(fig, supports_model({2: [1]}, ave2=ave2, avesv=avesv), size)
    assert T.support_sz == want and fig.data[0].sizeref == want


def test_rotation_pair_and_node_order(support_size):
    fig = go.Figure()
    T._PlotSupports(fig, supports_model({2: [6, 6, 9], 1: [3]}, ave2=2.5), None, False)
    rot, trans = fig.data
    assert seq(rot.z) == [3, None, 2.925, None] and seq(rot.x) == [1, None, 1, None]
    assert seq(trans.z) == [0, None]
    assert fig.layout.annotations == ()


@pytest.mark.parametrize("desc, notes", [(True, 1), (1, 1), (1.0, 1), (False, 0), (None, 0), ("yes", 0)])
def test_support_note_switch(support_size, desc, notes):
    fig = go.Figure()
    T._PlotSupports(fig, supports_model({1: [1]}), 1, desc)
    assert len(fig.layout.annotations) == notes


def test_one_group_only_still_gives_both_traces(support_size):
    fig = go.Figure()
    T._PlotSupports(fig, supports_model({1: [1, 2]}), 1)
    rot, trans = fig.data
    assert list(rot.x) == [] and list(rot.u) == [] and len(trans.x) == 4
    valid(fig)


def test_no_fixed_node_leaves_figure_and_size(support_size):
    support_size.setattr(T, "support_sz", 7, raising=False)
    fig = go.Figure()
    assert T._PlotSupports(fig, supports_model({}), 1, True) is None
    assert fig.data == () and fig.layout.annotations == () and T.support_sz == 7
    with pytest.raises(KeyError):
        T._PlotSupports(fig, {"FixedNodesDoFs": {}, "NodeCoordDict": {}, "Ave2HEleLength": 0}, 1)


def test_supports_at_displaced_positions(support_size):
    fig = go.Figure()
    T._PlotSupports(fig, supports_model({2: [1]}, NodeCoordDispDict={2: (1.5, 2, 3)}), 1)
    assert seq(fig.data[1].x) == [1.5, None]


def test_support_failures(support_size):
    with pytest.raises(KeyError):
        T._PlotSupports(go.Figure(), supports_model({5: [1]}), 1)
    assert T.support_sz == 1  # written before the cones are built
    with pytest.raises(TypeError):
        T._PlotSupports(go.Figure(), supports_model({1: [4]}), "big")


# ----------------------------------------------------------- support update


def moved_supports(fixed):
    return supports_model(fixed, NodeCoordDispDict={1: (0.5, 0, 0), 2: (1, 2, 3)})


@pytest.mark.parametrize("fig", [None, "", go.Figure()])
def test_support_update_without_fixed_nodes(fig):
    assert T._UpdateSupports(fig, supports_model({}, NodeCoordDispDict={})) == ([], [])
    with pytest.raises(KeyError):
        T._UpdateSupports(fig, supports_model({}))


def test_support_update_frame_form(support_size):
    support_size.setattr(T, "support_sz", 0.25, raising=False)
    names, (trans, rot) = T._UpdateSupports("", moved_supports({2: [4], 1: [3]}))
    assert names == ["TransitionalSupports", "RotationalSupports"]
    assert isinstance(trans, go.Cone) and set(rot.to_plotly_json()) == {"type", "x", "y", "z"}
    assert seq(rot.x) == [1, None, 0.925, None] and seq(rot.y) == [2, None, 2, None]
    assert seq(trans.x) == [0.5, None]
    _, (trans, rot) = T._UpdateSupports(None, moved_supports({1: [1]}))
    assert list(rot.x) == [] and seq(trans.x) == [0.5, None]


def test_support_update_in_place_keeps_directions(support_size):
    data = moved_supports({1: [1, 5], 2: [2]})
    fig = go.Figure()
    T._PlotSupports(fig, supports_model(data["FixedNodesDoFs"]), 1)
    rot_u = seq(fig.data[0].v)
    assert T._UpdateSupports(fig, data) is None
    _, (trans, rot) = T._UpdateSupports(None, data)
    assert seq(fig.data[1].x) == seq(trans.x) and seq(fig.data[0].y) == seq(rot.y)
    assert seq(fig.data[0].v) == rot_u and fig.data[0].sizeref == 1
    valid(fig)


def test_support_update_skips_an_empty_group(support_size):
    fig = go.Figure()
    T._PlotSupports(fig, supports_model({1: [4]}), 1)
    fig.add_cone(name="TransitionalSupports", legendgroup="Trans-Supports", showlegend=False, x=[9], y=[9], z=[9],
                 u=[1], v=[0], w=[0])
    T._UpdateSupports(fig, moved_supports({1: [4]}))
    assert list(fig.data[2].x) == [9]
    assert seq(fig.data[0].x) == [0.5, None, 0.2, None]


def test_support_update_needs_size_only_for_rotations(support_size):
    names, _ = T._UpdateSupports(None, moved_supports({1: [1, 2, 3]}))
    assert names == ["TransitionalSupports", "RotationalSupports"]
    with pytest.raises(NameError):
        T._UpdateSupports(go.Figure(), moved_supports({1: [1, 6]}))


# --------------------------------------------------------------- rigid links


def rigid_model(**extra):
    data = {
        "RetainedNodes": [10],
        "ConstrainedNodes": {10: [11]},
        "NodeCoordDict": {10: [0, 0, 3], 11: [0, 0, 0], 1: [0, 0, 0], 2: [4, 0, 0], 3: [4, 4, 0]},
        "EleTagNodes": {},
        "TwoHeadElements": [],
    }
    data.update(extra)
    return data


def plot_rigids(data, fig=None, size=3, cone=0.5, skip=(), draw=True, show=True, shrink=1, gray=False):
    fig = go.Figure() if fig is None else fig
    T._PlotRigids(fig, data, size, cone, list(skip), draw, show, shrink, gray)
    return fig


def test_rigid_link_segment_and_cone():
    fig = plot_rigids(rigid_model())
    valid(fig)
    seg, cone = fig.data
    assert seq(seg.x) == [0, 0, None] and seq(seg.y) == [0, 0, None] and seq(seg.z) == [3, 0, None]
    assert (seg.name, seg.mode, seg.legendgroup, seg.showlegend) == (
        "Constrained", "lines+markers+text", "Constrained", False)
    assert seg.line.to_plotly_json() == {"color": "rgb(0, 179, 0)", "width": 3, "dash": "solid"}
    assert seg.marker.to_plotly_json() == {"size": 3, "color": "rgb(0, 51, 102)", "opacity": 1}
    assert list(seg.text) == ["10", None, None]
    assert list(seg.textposition) == ["top left", "top left", "middle center"]
    assert (seg.hoverinfo, seg.hovertext) == ("none", "")
    # the cone's tip on the retained node, pointing from the constrained node into it
    assert cone.type == "cone" and cone.name is None
    assert seq(cone.x) == [0, None] and seq(cone.z) == [3, None]
    assert seq(cone.u) == [0.0, None] and seq(cone.w) == [1.0, None]
    assert (cone.sizemode, cone.sizeref, cone.anchor, cone.showscale, cone.hoverinfo) == (
        "raw", 0.5, "tip", False, "none")
    assert [c[1] for c in cone.colorscale] == ["rgb(204, 153, 102)"] * 2
    assert (cone.showlegend, cone.legendgroup) == (False, "Constrained")


@pytest.mark.parametrize("cone", [0, 0.0])
def test_no_cone_for_zero_size(cone):
    assert [t.name for t in plot_rigids(rigid_model(), cone=cone).data] == ["Constrained"]


@pytest.mark.parametrize("draw, mode, opacity", [(False, "lines", 0.0001), (0, "lines", 0.0001),
                                                 (None, "lines+markers+text", 1), ("no", "lines+markers+text", 1)])
def test_rigid_draw_nodes_switch(draw, mode, opacity):
    seg = plot_rigids(rigid_model(), draw=draw).data[0]
    assert seg.mode == mode and seg.marker.opacity == opacity


@pytest.mark.parametrize("show, text", [(True, ["10", None, None]), (1.0, ["10", None, None]),
                                        (False, ["", "", ""]), ("yes", ["", "", ""])])
def test_rigid_labels_switch(show, text):
    assert list(plot_rigids(rigid_model(), show=show).data[0].text) == text


@pytest.mark.parametrize("gray", [True, None])
def test_rigid_shadow_form(gray):
    seg, cone = plot_rigids(rigid_model(), gray=gray).data
    assert seg.name == "ShadowTwoHead" and seg.line.color == SHADOW and seg.legendgroup == ""
    assert seg.marker.color == "rgb(0, 51, 102)"
    assert cone.legendgroup == "" and cone.colorscale[0][1] == "rgb(204, 153, 102)"


@pytest.mark.parametrize("elements, order, shrink, moved", [
    # one element: node 2 pulled in by a quarter of the length
    ({1: [1, 2]}, [1], 0.5, {2: [3.0, 0.0, 0.0]}),
    # elements A (1, 2) then B (2, 3): node 2 moved twice, from where A left it
    ({1: [1, 2], 2: [2, 3]}, [1, 2], 0.5, {2: [3.25, 1.0, 0.0], 3: [3.75, 3.0, 0.0]}),
    # shrink 0: both ends at the midpoint
    ({1: [1, 2]}, [1], 0, {2: [2.0, 0.0, 0.0]}),
])
def test_links_meet_shortened_element_ends(elements, order, shrink, moved):
    data = rigid_model(EleTagNodes=elements, TwoHeadElements=order,
                       RetainedNodes=[2, 3] if 3 in moved else [2], ConstrainedNodes={2: [10], 3: [10]})
    before = {k: list(v) for k, v in data["NodeCoordDict"].items()}
    seg = plot_rigids(data, shrink=shrink).data[0]
    starts = [[seq(seg.x)[i], seq(seg.y)[i], seq(seg.z)[i]] for i in range(0, len(seg.x), 3)]
    assert starts == [moved[t] for t in data["RetainedNodes"]]
    assert data["NodeCoordDict"] == before


def test_rigid_copy_goes_through_the_module_copy(monkeypatch):
    import copy
    calls = []
    monkeypatch.setattr(T, "_copy", lambda d: calls.append(d) or copy.deepcopy(d))
    data = rigid_model(EleTagNodes={1: [1, 2]}, TwoHeadElements=[1], RetainedNodes=[2], ConstrainedNodes={2: [10]})
    seg = plot_rigids(data, shrink=0.5).data[0]
    assert calls == [data["NodeCoordDict"]] and seq(seg.x)[0] == 3.0 and data["NodeCoordDict"][2] == [4, 0, 0]


def test_coincident_link_and_float_tags():
    data = rigid_model(ConstrainedNodes={10: [11.0, 10]})
    seg, cone = plot_rigids(data).data
    assert seq(seg.z) == [3, 0, None, 3, 3, None]
    assert seq(cone.u)[2] == 0 and seq(cone.w)[2] == 0


def test_rigid_empty_and_excluded_links():
    fig = go.Figure()
    assert T._PlotRigids(fig, {"RetainedNodes": []}, 3, 1, [], True, True, 1, False) is None
    assert plot_rigids(rigid_model(), fig=fig, skip=[10]).data == ()
    assert plot_rigids(rigid_model(ConstrainedNodes={10: []}), fig=fig).data == ()


@pytest.mark.parametrize("kw, error", [
    (dict(skip=None), TypeError),
    (dict(shrink="a"), TypeError),
    (dict(data=rigid_model(ConstrainedNodes={})), KeyError),
    (dict(data=rigid_model(ConstrainedNodes={10: [99]})), KeyError),
])
def test_rigid_failures_add_nothing(kw, error):
    data = kw.pop("data", rigid_model(EleTagNodes={1: [1, 2]}, TwoHeadElements=[1]))
    fig = go.Figure()
    with pytest.raises(error):
        if "skip" in kw:
            T._PlotRigids(fig, data, 3, 1, kw["skip"], True, True, 1, False)
        else:
            plot_rigids(data, fig=fig, **kw)
    assert fig.data == ()


# -------------------------------------------------------- rigid-link update


def moved_links(**extra):
    data = rigid_model(NodeCoordDispDict={10: (0.1, 0, 3), 11: (0.1, 0, 0)}, **extra)
    return data


@pytest.mark.parametrize("fig", [None, "", go.Figure()])
def test_rigid_update_without_retained_nodes(fig):
    assert T._UpdatePlotRigids(fig, {"RetainedNodes": []}, []) == ([], [])


def test_rigid_update_frame_form():
    names, (t,) = T._UpdatePlotRigids(None, moved_links(), [])
    assert names == ["Constrained"] and set(t.to_plotly_json()) == {"type", "x", "y", "z"}
    assert seq(t.x) == [0.1, 0.1, None] and seq(t.y) == [0, 0, None] and seq(t.z) == [3, 0, None]
    names, (t,) = T._UpdatePlotRigids("", moved_links(), [10])
    assert names == ["Constrained"] and list(t.x) == [] and list(t.z) == []
    with pytest.raises(KeyError):
        T._UpdatePlotRigids(None, rigid_model(), [])


def test_rigid_update_in_place_moves_segments_not_cones():
    # drawn with shortened element ends, updated to the displaced nodes themselves
    data = rigid_model(EleTagNodes={1: [10, 11]}, TwoHeadElements=[1])
    fig = plot_rigids(data, shrink=0.5)
    assert seq(fig.data[0].z) == [2.25, 0.75, None]
    cone_z = seq(fig.data[1].z)
    data["NodeCoordDispDict"] = {10: (0.1, 0, 3), 11: (0.1, 0, 0)}
    assert T._UpdatePlotRigids(fig, data, []) is None
    _, (frame,) = T._UpdatePlotRigids(None, data, [])
    assert seq(fig.data[0].x) == seq(frame.x) == [0.1, 0.1, None] and seq(fig.data[0].z) == [3, 0, None]
    assert seq(fig.data[1].z) == cone_z
    valid(fig)


def test_rigid_update_leaves_legend_entry_and_shadow():
    # the legend's entry and a shadow copy share names with live traces; only the live trace moves
    data = rigid_model()
    fig = plot_rigids(data, gray=True, cone=0)
    plot_rigids(data, fig=fig, cone=0)
    fig.add_trace(go.Scatter3d(x=[None], y=[None], z=[None], mode="lines", line=dict(color="rgb(0, 179, 0)"),
                               name="Constrained", showlegend=True, legendgroup="Constrained"))
    T._UpdatePlotRigids(fig, moved_links(), [])
    shadow, live, entry = fig.data
    assert seq(live.x) == [0.1, 0.1, None]
    assert seq(shadow.x) == [0, 0, None] and seq(entry.x) == [None]
    untouched = plot_rigids(data, gray=True)
    T._UpdatePlotRigids(untouched, moved_links(), [])
    assert seq(untouched.data[0].x) == [0, 0, None]


# ------------------------------------------------------- a real solver model


def test_real_model_drawn_and_moved(ops, support_size):
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for tag, xyz in {1: (0, 0, 0), 2: (0, 0, 3), 3: (4, 0, 3), 4: (4, 0, 0), 5: (2, 0, 3), 9: (9, 9, 9)}.items():
        ops.node(tag, *xyz)
    ops.fix(1, 1, 1, 1, 1, 1, 1)
    ops.fix(4, 1, 1, 1, 0, 0, 0)
    ops.geomTransf("Linear", 1, 0, 1, 0)
    for ele, (i, j) in enumerate([(1, 2), (2, 3), (4, 3)], start=1):
        ops.element("elasticBeamColumn", ele, i, j, 0.01, 2e8, 8e7, 1e-4, 1e-4, 1e-4, 1)
    ops.rigidLink("beam", 2, 5)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(2, 10.0, 0.0, 0.0, 0.0, 0.0, 0.0)
    ops.constraints("Transformation")
    ops.system("BandGeneral")
    ops.numberer("RCM")
    ops.test("NormDispIncr", 1e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 1.0)
    ops.analysis("Static")

    data = T._GetOpsData("")
    fig = go.Figure()
    T._PlotNodes(fig, data, True, [], [], True, {}, {}, False)
    T._PlotSupports(fig, data, None)
    T._PlotRigids(fig, data, 3, 0.2, [], True, True, 1, False)
    valid(fig)
    names = [t.name for t in fig.data]
    assert names == ["NodesTrace", "RotationalSupports", "TransitionalSupports", "Constrained", None]
    assert strs(fig.data[0].text) == ["5", "9"]
    assert len(fig.data[2].x) == 2 * 6 and len(fig.data[1].x) == 4 * 3

    assert ops.analyze(1) == 0
    merged = {**data, **T._GetOpsDisp(data, 50)}
    for update, extra in ((T._UpdateNodes, ()), (T._UpdateSupports, ()), (T._UpdatePlotRigids, ([],))):
        names, partial = update(None, merged, *extra)
        assert update(fig, merged, *extra) is None
        for name, t in zip(names, partial):
            (drawn,) = [d for d in fig.data if d.name == name]
            assert seq(drawn.x) == seq(t.x) and seq(drawn.z) == seq(t.z)
    ux = ops.nodeDisp(2, 1)
    assert seq(fig.data[3].x)[0] == pytest.approx(50 * ux) and ux != 0
    valid(fig)


# ---------------------------------------------------------- staging tables


@pytest.mark.parametrize("coords, sizes", [
    ({5: [0, 3, 1], 9: [2, 0, 4]}, {}),                          # all ints: int64 columns
    ({5: [0.0, 3, 1], 9: [2, 0.5, 4]}, {5: 2.5}),                # ints and floats: float64
    ({5: [0, 3, 2 ** 70], 9: [2, 0, 4]}, {5: True}),             # a huge int, a bool: left to pandas
    ({5: [0, 3, 1], 9: [2, 0, 4]}, {9: "7"}),
])
def test_staging_table_is_what_pandas_makes_of_the_lists(monkeypatch, coords, sizes):
    import numpy as np
    import pandas as pd
    staged = []
    monkeypatch.setattr(T, "_pdDataFrame", lambda d: staged.append(d) or pd.DataFrame(d))
    data = nodes_model(NodeCoordDict={**coords, 3: [0, 0, 0]})
    try:
        plot_nodes(data, sizes=sizes)
    except ValueError:
        pass  # plotly refuses some of these values; the table is staged before
    (d,) = staged
    want = pd.DataFrame({"xx": [coords[5][0], coords[9][0]], "yy": [coords[5][1], coords[9][1]],
                         "zz": [coords[5][2], coords[9][2]], "Nodecolor": ["black", "black"],
                         "NodesSize": [sizes.get(5, 4), sizes.get(9, 4)]})
    got = pd.DataFrame(d)
    assert list(got.columns) == list(want.columns)
    assert dict(got.dtypes) == dict(want.dtypes)
    for col in want:
        assert [None if isinstance(v, float) and np.isnan(v) else v for v in got[col]] == list(want[col])


def test_separator_rows_become_missing_values(monkeypatch):
    import pandas as pd
    staged = []
    monkeypatch.setattr(T, "_pdDataFrame", lambda d: staged.append(d) or pd.DataFrame(d))
    plot_rigids(rigid_model())
    seg = pd.DataFrame(staged[0])
    assert str(seg.dtypes["XX"]) == "float64" and seg["ZZ"].isna().tolist() == [False, False, True]
    assert len(staged) == 2  # the segments, then the cones


def test_tuple_columns_alike_through_a_rebound_table(monkeypatch, support_size):
    import pandas as pd
    data = moved_supports({1: [1, 5], 2: [2]})
    figs = []
    for rebind in (False, True):
        if rebind:
            monkeypatch.setattr(T, "_pdDataFrame", lambda d: pd.DataFrame(d))
        fig = go.Figure()
        T._PlotSupports(fig, supports_model(data["FixedNodesDoFs"]), 1)
        T._UpdateSupports(fig, data)
        figs.append(fig.to_json())
    assert figs[0] == figs[1]
