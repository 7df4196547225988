import math

import pytest
from collect_models import Source, portal_2d, use

from lumora import Gantrel, _Tessel

OPENING = "<br>Eigen Vector (Eigen Values Are Multiplied by Scale Factor):<br>"


def store(nodes):
    """A stored model of nodes alone (an empty element dict stores no element tag list)."""
    Gantrel.BaseData(nodes, {})
    Gantrel._objs.BaseDataObj.eleTagsList = []


def model(dim, axis=3, **disp):
    """A one-node model of `dim` coordinates collected for `axis`, with its displacements stored."""
    store({1: [1.0, 2.0, 3.0][:dim]})
    Gantrel.DispData(disp or {1: [0.0] * dim})
    return _Tessel._GetOpsData("", axis)


@pytest.mark.parametrize("dim, raw, axis, expected", [
    (3, [1, 2, 3, 4, 5, 6], 3, (1, 2, 3, 4, 5, 6)),
    (3, [1, 2, 3, 4, 5, 6], 2, (1, 3, 2, 4, 6, 5)),
    (3, [1, 2, 3, 4, 5, 6], 1, (3, 2, 1, 6, 5, 4)),
    (3, [1, 2, 3], 2, (1, 3, 2, 0, 0, 0)),
    (3, [1, 2, 3, 4, 5, 6, 7], 3, (1, 2, 3, 4, 5, 6)),
    (2, [0.01, -0.02, 0.003], 3, (0.01, 0, -0.02, 0, 0.003, 0)),
    (2, [0.01, -0.02, 0.003], 2, (0.01, -0.02, 0, 0, 0, 0.003)),
    (2, [0.01, -0.02, 0.003], 1, (-0.02, 0, 0.01, 0, 0.003, 0)),
    (2, [1, 2], 3, (1, 0, 2, 0, 0, 0)),
    (1, [5], 3, (5, 0, 0, 0, 0, 0)),
    (1, [5], 1, (0, 0, 5, 0, 0, 0)),
])
def test_displacement_widened_into_scene_frame(dim, raw, axis, expected):
    d = model(dim, axis, **{})
    Gantrel.DispData({1: raw})
    r = _Tessel._GetOpsDisp(d, 1, axis)
    assert list(r) == ["NodeDispDict", "NodeCoordDispDict", "DofNumb"]
    assert r["NodeDispDict"] == {1: expected}
    assert [type(v) for v in r["NodeDispDict"][1]] == [type(v) for v in expected]
    assert r["DofNumb"] == len(raw) and raw == Gantrel._objs.BaseDataObj.nodeDispDict[1]
    # the displaced point stays in the plane of the widened coordinates
    x, y, z = d["NodeCoordDict"][1]
    assert r["NodeCoordDispDict"] == {1: (x + expected[0], y + expected[1], z + expected[2])}


@pytest.mark.parametrize("scale", [0, 1, 10, 2.5])
def test_scale_factor_moves_positions_only(scale):
    store({1: [1.0, 2.0, 3.0], 2: [0.0, 0.0, 0.0]})
    Gantrel.DispData({1: [0.1, 0.2, 0.3], 2: [1.0, 0.0]})
    d = _Tessel._GetOpsData("")
    r = _Tessel._GetOpsDisp(d, scale_factor=scale)
    assert r["NodeDispDict"] == {1: (0.1, 0.2, 0.3, 0, 0, 0), 2: (1.0, 0.0, 0, 0, 0, 0)}
    assert r["NodeCoordDispDict"] == {1: (1.0 + scale * 0.1, 2.0 + scale * 0.2, 3.0 + scale * 0.3),
                                      2: (scale * 1.0, 0.0, 0.0)}
    assert r["DofNumb"] == 2  # the last node's raw count


def test_live_portal_displacements(ops):
    portal_2d(ops)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(2, 10.0, 0.0, 0.0)
    for cmd in (("constraints", "Plain"), ("numberer", "Plain"), ("system", "BandGeneral"),
                ("test", "NormDispIncr", 1e-8, 10), ("algorithm", "Linear"), ("integrator", "LoadControl", 1.0),
                ("analysis", "Static")):
        getattr(ops, cmd[0])(*cmd[1:])
    assert ops.analyze(1) == 0
    d = _Tessel._GetOpsData("")
    r = _Tessel._GetOpsDisp(d, 100)
    ux, uy, rz = ops.nodeDisp(2)
    assert ux > 0 and r["NodeDispDict"][2] == (ux, 0, uy, 0, rz, 0)
    assert r["NodeCoordDispDict"][2] == (0.0 + 100 * ux, 0.0, 3.0 + 100 * uy)
    assert r["DofNumb"] == 3 and list(r["NodeDispDict"]) == [1, 2, 3, 4]


def test_displacement_query_failures_reach_caller():
    src = use(Source({1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0]}, disp={1: [0.0, 0.0, 0.0]}))
    d = _Tessel._GetOpsData("")
    with pytest.raises(KeyError):
        _Tessel._GetOpsDisp(d)
    assert src.calls[-2:] == [("nodeDisp", 1), ("nodeDisp", 2)]
    with pytest.raises(KeyError):
        _Tessel._GetOpsDisp({"NodesTags": [], "DimNumb": 3})


def test_no_nodes_gives_empty_results():
    r = _Tessel._GetOpsDisp({"NodesTags": [], "NodeCoordDict": {}, "DimNumb": 3})
    assert r["NodeDispDict"] == {} and r["NodeCoordDispDict"] == {}


# mode shapes

def stored_modes(dim=2, vectors=None, values=None):
    store({1: [0.0, 0.0, 0.0][:dim], 2: [1.0, 1.0, 1.0][:dim]})
    vectors = vectors or [{1: [0.123456789, -0.5, 0.01][:dim + 1], 2: [-0.123456789, 0.0, 0.0][:dim + 1]}]
    Gantrel.EigenData(list(range(1, len(vectors) + 1)), vectors, values or [4.0] * len(vectors))
    return _Tessel._GetOpsData("")


def test_mode_shape_truncated_rounded_and_described():
    d = stored_modes()
    r = _Tessel._GetOpsEigens(d, 1, 4, 1)
    assert list(r) == ["NodesEigenDict", "NodeCoordDispDict", "nodes_data_tag", "nodes_data", "EigenValues"]
    assert r["NodesEigenDict"] == {1: (0.12345678, 0.0, -0.5), 2: (-0.12345678, 0.0, 0.0)}
    assert r["NodeCoordDispDict"] == {1: (0.12345678, 0.0, -0.5), 2: (1 - 0.12345678, 0.0, 1.0)}
    assert r["nodes_data"] == [OPENING + "[0.1235,0,-0.5]<br>", OPENING + "[-0.1235,0,0.0]<br>"]
    assert r["nodes_data_tag"] is d["NodesTags"] and r["EigenValues"] == [4.0]
    assert _Tessel._GetOpsEigens(d, 1, 4, 1.0)["nodes_data"][0] == OPENING + "[0.1235,0.0,-0.5]<br>"


def test_mode_shape_2d_under_vertical_axis_1():
    store({1: [0.0, 0.0]})
    Gantrel.EigenData([1], [{1: [0.25, 0.5]}], [9.0])
    d = _Tessel._GetOpsData("", 1)
    r = _Tessel._GetOpsEigens(d, 1, 3, 2, VerticalAxis=1)
    assert r["NodesEigenDict"] == {1: (1.0, 0.0, 0.5)} and r["NodeCoordDispDict"] == {1: (1.0, 0.0, 0.5)}


def test_eigen_failure_prints_and_returns_none(capsys):
    d = stored_modes()
    assert _Tessel._GetOpsEigens(d, 3, 4, 1) is None
    assert capsys.readouterr().out == "EigenValues Results Error for Entered mode Number (3)!\n"


def test_nan_in_second_node_prints_once(capsys):
    d = stored_modes(vectors=[{1: [0.1, 0.2, 0.3], 2: [0.0, float("nan"), 0.0]}])
    assert _Tessel._GetOpsEigens(d, 1, 4, 1) is None
    assert capsys.readouterr().out == '"NaN" value in the results and no Mode shape is shown\n'


@pytest.mark.parametrize("vector, scale, error", [
    ([math.inf, 0.0, 0.0], 1, OverflowError),
    ([math.inf, 0.0, 0.0], 0, ValueError),
    ([None, 0.0, 0.0], 1, TypeError),
])
def test_unusable_mode_components_fail(vector, scale, error):
    d = stored_modes(vectors=[{1: vector, 2: [0.0, 0.0, 0.0]}])
    with pytest.raises(error):
        _Tessel._GetOpsEigens(d, 1, 4, scale)


def test_infinite_rotation_passes_unnoticed():
    d = stored_modes(vectors=[{1: [0.0, 0.0, math.inf], 2: [0.0, 0.0, 0.0]}])
    assert _Tessel._GetOpsEigens(d, 1, 4, 1)["NodesEigenDict"][1] == (0.0, 0.0, 0.0)


def test_four_component_2d_vector_padded_then_reordered():
    d = stored_modes(vectors=[{1: [1.0, 2.0, 3.0, 4.0], 2: [0.0, 0.0]}])
    r = _Tessel._GetOpsEigens(d, 1, 4, 1)
    assert r["NodesEigenDict"][1] == (1.0, 3.0, 2.0)
    assert Gantrel._objs.BaseDataObj.nodeEigenvectorDict[(1, 1)] == [1.0, 2.0, 3.0, 4.0]


def test_real_eigen_analysis(ops):
    portal_2d(ops)
    for node in (2, 3):
        ops.mass(node, 10.0, 10.0, 0.0)
    d = _Tessel._GetOpsData("")
    r = _Tessel._GetOpsEigens(d, 1, 4, 2)
    assert len(r["EigenValues"]) == 1 and r["EigenValues"][0] > 0
    a, b, _ = ops.nodeEigenvector(2, 1)
    assert r["NodesEigenDict"][2] == (int(2 * a * 1e8) / 1e8, 0, int(2 * b * 1e8) / 1e8)
    assert r["NodesEigenDict"][1] == (0.0, 0, 0.0)
    assert r["NodeCoordDispDict"][3][0] == 4.0 + r["NodesEigenDict"][3][0]


def test_eigen_runs_even_without_nodes():
    src = use(Source({}))
    src.eigen = lambda mode: src.calls.append(("eigen", mode)) or [1.0, 2.0]
    r = _Tessel._GetOpsEigens({"NodesTags": [], "NodeCoordDict": {}, "DimNumb": 3}, 2, 4, 1)
    assert src.calls == [("eigen", 2)] and r["NodesEigenDict"] == {} and r["EigenValues"] == [1.0, 2.0]
