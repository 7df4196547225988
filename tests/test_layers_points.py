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
