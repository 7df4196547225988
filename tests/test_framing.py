import plotly.graph_objects as go
import pytest

from lumora import _Tessel


def framed(xr, yr, zr, fig=None):
    fig = fig or go.Figure()
    _Tessel._SetBoudaries(fig, xr, yr, zr, 3)
    s = fig.layout.scene
    return fig, [list(s.xaxis.range), list(s.yaxis.range), list(s.zaxis.range)], s.aspectratio


@pytest.mark.parametrize("xr, yr, zr, ranges, ratios", [
    ([0, 0], [0, 0], [0, 0], [[-0.6, 0.6]] * 3, (1, 1, 1)),                          # one node at the origin
    ([0, 0], [0, 0], [3, 3], [[-0.6, 0.6], [-0.6, 0.6], [2.9, 3.1]], (1, 1, 1 / 6)),
    ([1, 1], [2, 2], [3, 3], [[0.9, 1.1], [1.9, 2.1], [2.9, 3.1]], (1, 1, 1)),
    ([0, 10], [0, 0], [0, 4], [[-1, 11], [-6, 6], [-1, 5]], (1, 1, 0.5)),            # a frame in the X-Z plane
    ([0, 10], [2, 2], [0, 4], [[-1, 11], [1, 3], [-1, 5]], (1, 1 / 6, 0.5)),
])
def test_ranges_and_aspect_ratio(xr, yr, zr, ranges, ratios):
    fig, got, ratio = framed(xr, yr, zr)
    assert got == [pytest.approx(r) for r in ranges]
    assert (ratio.x, ratio.y, ratio.z) == pytest.approx(ratios)
    assert fig.layout.scene.aspectmode == "manual"
    fig.to_json()


def test_integer_ranges_keep_integer_arithmetic():
    # maxdim 10, so the flat y axis becomes [-5.0, 5.0] by true division, padded by 0.1 * 10
    _, got, _ = framed([0, 10], [0, 0], [0, 4])
    assert got[1] == [-6.0, 6.0]


def test_scene_only_grows_and_keeps_other_settings():
    fig = go.Figure(layout={"scene": {"xaxis": {"title": {"text": "X"}}}})
    fig, first, ratio1 = framed([0, 10], [0, 10], [0, 10], fig)
    # inside (or touching) the old box: nothing changes, aspect ratio included
    _, same, ratio2 = framed([1, 9], [0, 10], [1, 9], fig)
    assert same == first and ratio2 == ratio1
    # passing it on one side: the union, each span over the new padded box's largest span
    _, grown, ratio3 = framed([0, 20], [1, 9], [1, 9], fig)
    assert grown == [pytest.approx(r) for r in ([-2, 22], [-1, 11], [-1, 11])]
    assert (ratio3.x, ratio3.y, ratio3.z) == pytest.approx((1, 0.5, 0.5))
    assert fig.layout.scene.xaxis.title.text == "X"


def test_missing_y_range_on_framed_figure_fails():
    fig = go.Figure(layout={"scene": {"xaxis": {"range": [0, 1]}}})
    with pytest.raises(TypeError):
        _Tessel._SetBoudaries(fig, [0, 1], [0, 1], [0, 1], 3)


def eye(xr, yr, zr, dim=3):
    fig = go.Figure()
    assert _Tessel._Setzoom(fig, xr, yr, zr, dim) is None
    e = fig.layout.scene.camera.eye
    return (e.x, e.y, e.z)


@pytest.mark.parametrize("xr, yr, zr, expected", [
    ([0, 10], [0, 5], [0, 20], (3.125, 3.125, 2.5)),
    ([0, 5], [0, 10], [0, 2], (2.125, 1.25, 1)),
    ([0, 0], [0, 0], [0, 7], (1.25, 1.25, 1.0)),     # a vertical column
    ([0, 8], [0, 4], [0, 0], (1.875, 1.875, 1.5)),   # a flat plate
    ([0, 4], [0, 8], [0, 0], (3.1875, 1.875, 1.5)),  # longer in y: the missing depth is its larger side
])
def test_camera_eye(xr, yr, zr, expected):
    assert eye(xr, yr, zr) == pytest.approx(expected)
    assert eye(xr, yr, zr, None) == eye(xr, yr, zr)


def test_flat_side_span_taken_from_moved_bound():
    # a wall at y = 0.3: ymax becomes 0.3 + 0.1 = 0.4, whose span 0.4 - 0.3 is a little more than 0.1,
    # so x / y < 1 and the eye's x gets its (tiny) correction
    dy = (0.3 + 0.1) - 0.3
    assert eye([0.1, 0.2], [0.3, 0.3], [0, 0.1]) == (1.25 * (1 + (dy / 0.1 - 1) * 0.7), 1.25, 1.0)


@pytest.mark.parametrize("point", [[0, 0], [2.5, 2.5]])
def test_single_point_is_framed_without_division_by_zero(point):
    assert eye(point, point, point) == (1.25, 1.25, 1)
