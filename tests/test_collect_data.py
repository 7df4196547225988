import math

import pytest
from collect_models import Source, brick, diaphragm_3d, fibre_column, portal_2d, slab, use

from lumora import Gantrel, _Tessel

KEYS = ["NodesTags", "NodeCoordDict", "EleTagNodes", "EleTags", "EleSectionLocations", "EleFiberData",
        "EleAxis", "AllEleNodes", "ZeroElements", "TwoHeadElements", "ShellElements", "VolumeElements",
        "DimNumb", "EleSectionTag", "EleIPWeights", "RetainedNodes", "ConstrainedNodes", "FixedNodesDoFs",
        "Ave2HEleLength", "AveSVEleLength"]


def test_empty_live_model(ops):
    d = _Tessel._GetOpsData("")
    assert list(d) == KEYS
    assert d["DimNumb"] == 3 and d["NodesTags"] == [] and d["NodeCoordDict"] == {}
    assert d["Ave2HEleLength"] == 0 and type(d["Ave2HEleLength"]) is int
    assert d["AveSVEleLength"] == 0 and type(d["AveSVEleLength"]) is int


def test_portal_frame_2d(ops):
    portal_2d(ops)
    d = _Tessel._GetOpsData("")
    assert list(d) == KEYS
    assert d["NodesTags"] == [1, 2, 3, 4] and d["EleTags"] == [1, 2, 3]
    assert d["NodeCoordDict"] == {1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0], 3: [4.0, 0.0, 3.0], 4: [4.0, 0.0, 0.0]}
    assert d["DimNumb"] == 2
    assert d["FixedNodesDoFs"] == {1: [1, 3, 5], 4: [1, 3, 5]}
    assert d["EleTagNodes"] == {1: [1, 2], 2: [2, 3], 3: [3, 4]}
    assert d["TwoHeadElements"] == [1, 2, 3]
    assert d["ZeroElements"] == d["ShellElements"] == d["VolumeElements"] == []
    assert sorted(d["AllEleNodes"]) == [1, 2, 3, 4]
    assert d["Ave2HEleLength"] == pytest.approx(10 / 3)
    # the solver's own answers, one entry per element
    assert d["EleAxis"][2] == [ops.eleResponse(2, "xaxis"), ops.eleResponse(2, "yaxis"), ops.eleResponse(2, "zaxis")]
    assert d["EleSectionLocations"] == {1: None, 2: None, 3: None}
    assert d["RetainedNodes"] == [] and d["ConstrainedNodes"] == {}


@pytest.mark.parametrize("axis, coord, dofs", [
    (3, [2.0, 0.0, 5.0], [1, 3, 5]),
    (2, [2.0, 5.0, 0.0], [1, 2, 6]),
    (1, [5.0, 0.0, 2.0], [3, 1, 5]),
    (2.0, [2.0, 5.0, 0.0], [1, 2, 6]),
    (True, [5.0, 0.0, 2.0], [3, 1, 5]),
    (0, [2.0, 0.0, 5.0], [1, 3, 5]),
    ("z", [2.0, 0.0, 5.0], [1, 3, 5]),
])
def test_two_dimensional_node_and_fixity_in_scene_frame(ops, axis, coord, dofs):
    ops.model("basic", "-ndm", 2, "-ndf", 3)
    ops.node(1, 2.0, 5.0)
    ops.fix(1, 1, 1, 1)
    d = _Tessel._GetOpsData("", VerticalAxis=axis)
    assert d["NodeCoordDict"] == {1: coord} and d["FixedNodesDoFs"] == {1: dofs}


def test_rigid_diaphragm_3d_with_vertical_axis_2(ops):
    diaphragm_3d(ops)
    d = _Tessel._GetOpsData("", 2)
    assert d["DimNumb"] == 3
    assert d["NodeCoordDict"][3] == [6.0, 0.0, 4.0] and d["NodeCoordDict"][20] == [3.0, 3.0, 2.0]
    assert d["FixedNodesDoFs"][1] == [1, 3, 2, 4, 6, 5]
    assert d["FixedNodesDoFs"][20] == [2, 4, 6]  # model uz, rx, ry
    assert d["RetainedNodes"] == [20]
    assert sorted(d["ConstrainedNodes"][20]) == [11, 12, 13, 14]
    # the column's local x runs up the model's z, which is the scene's y here
    x, y, z = (ops.eleResponse(1, a) for a in ("xaxis", "yaxis", "zaxis"))
    assert d["EleAxis"][1] == [[v[0], v[2], v[1]] for v in (x, y, z)]
    assert d["EleAxis"][1][0] == pytest.approx([0.0, 1.0, 0.0])


def test_fibre_column_and_zero_length_spring(ops):
    fibre_column(ops)
    d = _Tessel._GetOpsData("")
    assert d["ZeroElements"] == [5] and d["TwoHeadElements"] == [6]
    assert d["Ave2HEleLength"] == 3.0
    assert d["EleSectionLocations"][6] == ops.sectionLocation(6) == [0.0, 1.5, 3.0]
    assert d["EleIPWeights"][6] == ops.sectionWeight(6)
    assert d["EleSectionTag"][6] == [7, 7, 7]
    assert d["EleFiberData"][6] == ops.eleResponse(6, "section", "fiberData2")
    assert len(d["EleFiberData"][6]) == 4 * 6 * 3  # four fibres of six values at three sections
    assert d["EleFiberData"][5] == []
    assert d["EleAxis"][6] == [[0.0, 0.0, 1.0], [0.0, -1.0, 0.0], [1.0, 0.0, -0.0]]


def test_shell_slab_and_brick(ops):
    slab(ops)
    d = _Tessel._GetOpsData("")
    assert d["ShellElements"] == [1, 2] and d["VolumeElements"] == []
    assert d["AveSVEleLength"] == pytest.approx(math.sqrt(2))
    assert d["NodeCoordDict"][5] == [1.0, 1.0, 1.0]
    ops.wipe()
    brick(ops)
    d = _Tessel._GetOpsData("", 2)
    assert d["VolumeElements"] == [1] and d["ShellElements"] == []
    assert d["AveSVEleLength"] == pytest.approx(math.sqrt(3))
    assert d["NodeCoordDict"][5] == [0.0, 1.0, 0.0]  # model z is the scene's y
    assert d["EleAxis"][1] == []  # a brick answers no local axes


def test_shell_and_volume_averaged_together():
    cube = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    Gantrel.BaseData({t: list(map(float, p)) for t, p in enumerate(cube, 1)},
                     {1: [1, 2, 3, 4], 2: list(range(1, 9)), 3: [5], 4: [1, 2, 7]})
    d = _Tessel._GetOpsData("")
    assert d["ShellElements"] == [1, 4] and d["VolumeElements"] == [2, 3]
    # diagonals sqrt(2), sqrt(3), 0 for the one-node element (which still counts) and sqrt(3)
    assert d["AveSVEleLength"] == pytest.approx((math.sqrt(2) + 2 * math.sqrt(3)) / 4)


def test_queries_made_in_order_on_the_chosen_source():
    src = use(Source({1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0]}, {7: [1, 2]},
                     fixed={1: [1, 2]}, retained={1: [2]}))
    _Tessel._GetOpsData("")
    assert src.calls == [
        ("getNodeTags",), ("getEleTags",), ("getFixedNodes",), ("getFixedDOFs", 1),
        ("nodeCoord", 1), ("nodeCoord", 2), ("getRetainedNodes",), ("getConstrainedNodes", 1),
        ("eleNodes", 7), ("sectionLocation", 7), ("eleResponse", 7, "section", "fiberData2"),
        ("sectionWeight", 7), ("eleResponse", 7, "xaxis"), ("eleResponse", 7, "yaxis"),
        ("eleResponse", 7, "zaxis"), ("sectionTag", 7)]


def test_source_chosen_afresh_at_every_call(ops):
    portal_2d(ops)
    use(Source({9: [1.0, 2.0, 3.0]}))
    assert _Tessel._GetOpsData("")["NodesTags"] == [9]
    Gantrel._objs.BaseDataObj = None
    assert _Tessel._GetOpsData("")["NodesTags"] == [1, 2, 3, 4]


def test_source_values_are_handed_on_and_never_changed():
    fixed = [1, 2, 3, 4, 5, 6]
    src = use(Source({1: [1, 2, 3], 2: [1, 2, 3]}, {5: [1, 2]}, fixed={1: fixed}))
    d3 = _Tessel._GetOpsData("")
    assert d3["FixedNodesDoFs"][1] is fixed and d3["EleTagNodes"][5] is src.eles[5]
    d2 = _Tessel._GetOpsData("", VerticalAxis=2)
    assert d2["NodeCoordDict"][1] == [1, 3, 2] and d2["FixedNodesDoFs"][1] == [1, 3, 2, 4, 6, 5]
    assert fixed == [1, 2, 3, 4, 5, 6] and src.nodes[1] == [1, 2, 3]
    assert d2["NodeCoordDict"][1] is not src.nodes[1]


@pytest.mark.parametrize("axis, expected", [
    (3, [[0, 1, 0], [], [1, 2, 3]]),
    (2, [[0, 0, 1], [1, 3, 2]]),
    (1, [[0, 1, 0], [3, 2, 1]]),
])
def test_element_axes_permuted_and_empty_ones_dropped(axis, expected):
    use(Source({1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0]}, {5: [1, 2], 6: [1, 2]},
               axes={5: {"xaxis": [0, 1, 0], "zaxis": [1, 2, 3]}}))
    d = _Tessel._GetOpsData("", axis)
    assert d["EleAxis"] == {5: expected, 6: [[], [], []] if axis == 3 else []}


def test_short_axis_vector_fails_under_permutation():
    use(Source({1: [0.0, 0.0, 0.0]}, {5: [1]}, axes={5: {"xaxis": [0, 1]}}))
    with pytest.raises(IndexError):
        _Tessel._GetOpsData("", 2)


def test_stored_2d_model_widened_on_copies():
    nodes = {1: [0, 0], 2: [3, 0], 3: [3, 4]}
    Gantrel.BaseData(nodes, {10: [1, 2], 11: [2, 3], 12: [3, 3]})
    first = _Tessel._GetOpsData("")
    again = _Tessel._GetOpsData("")
    assert first == again
    assert first["NodeCoordDict"] == {1: [0, 0.0, 0], 2: [3, 0.0, 0], 3: [3, 0.0, 4]}
    assert first["DimNumb"] == 2 and nodes == {1: [0, 0], 2: [3, 0], 3: [3, 4]}
    stored = Gantrel._objs.BaseDataObj
    assert first["NodesTags"] is stored.nodeTagsList and first["EleTags"] is stored.eleTagsList
    assert first["ZeroElements"] == [12] and first["TwoHeadElements"] == [10, 11]
    assert first["Ave2HEleLength"] == 3.5 and first["AveSVEleLength"] == 0
    # the stored model's own section answers, as they are
    assert first["EleSectionLocations"] == {10: [], 11: [], 12: []}
    assert first["EleAxis"][10] == [[], [], []]


@pytest.mark.parametrize("eles, average", [
    ({1: [1, 2], 2: [1, 3], 3: [2, 2]}, 4.0),   # lengths 3 and 5; the zero-length one is left out
    ({1: [2, 2], 2: [3, 3]}, 0.0),              # only coincident pairs: no division by zero
    ({}, 0),
])
def test_two_node_average(eles, average):
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [3.0, 0.0, 0.0], 3: [0.0, 4.0, 3.0]}, eles or {0: [1, 2]})
    if not eles:
        Gantrel._objs.BaseDataObj.eleTagsList = []
    d = _Tessel._GetOpsData("")
    assert d["Ave2HEleLength"] == average and type(d["Ave2HEleLength"]) is type(average)


def test_node_listed_twice_keeps_first_coordinates():
    src = use(Source({1: [0.0, 0.0, 0.0], 2: [1.0, 1.0, 1.0]}))
    answers = iter([[5.0, 5.0, 5.0], [1.0, 1.0, 1.0], [9.0, 9.0, 9.0]])
    src.getNodeTags = lambda: [1, 2, 1]
    src.nodeCoord = lambda tag: next(answers)
    d = _Tessel._GetOpsData("")
    assert d["NodeCoordDict"] == {1: [5.0, 5.0, 5.0], 2: [1.0, 1.0, 1.0]}


def test_dimension_is_that_of_last_short_node():
    use(Source({1: [0.0], 2: [1.0, 2.0], 3: [1.0, 2.0, 3.0, 4.0]}))
    d = _Tessel._GetOpsData("")
    assert d["DimNumb"] == 2
    assert d["NodeCoordDict"] == {1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 2.0], 3: [1.0, 2.0, 3.0]}


def test_rebound_shell_test_is_used(monkeypatch):
    seen = []

    def fake(XX, YY, ZZ):
        seen.append((XX, YY, ZZ))
        return (1, "any")

    Gantrel.BaseData({1: [0, 0, 0], 2: [1, 0, 0], 3: [0, 0, 5]}, {7: [1, 2, 3, 3]})
    monkeypatch.setattr(_Tessel, "_isShell", fake)
    assert _Tessel._GetOpsData("")["ShellElements"] == [7]
    assert seen == [([0, 1, 0, 0], [0, 0, 0, 0], [0, 0, 5, 5])]
    monkeypatch.setattr(_Tessel, "_isShell", lambda *xyz: ("True", None))
    assert _Tessel._GetOpsData("")["VolumeElements"] == [7]


@pytest.mark.parametrize("nodes, eles, error", [
    ({1: [0.0, 0.0, 0.0]}, {5: [1, 2]}, KeyError),   # element on a node that does not exist
    ({1: [0.0, 0.0, 0.0]}, {5: []}, ValueError),      # element without nodes
    ({1: []}, {}, IndexError),                        # node without coordinates
])
def test_malformed_models_fail(nodes, eles, error):
    use(Source(nodes, eles))
    with pytest.raises(error):
        _Tessel._GetOpsData("")


def test_stored_object_without_nodes_fails_with_type_error():
    Gantrel.DispData({1: [0.0]})
    with pytest.raises(TypeError):
        _Tessel._GetOpsData("")


@pytest.mark.parametrize("enabled", [True, False])
def test_cycle_collector_left_as_the_caller_had_it(enabled):
    import gc

    use(Source({1: [0.0, 0.0, 0.0]}, {5: [1, 2]}))
    (gc.enable if enabled else gc.disable)()
    try:
        with pytest.raises(KeyError):
            _Tessel._GetOpsData("")
        assert gc.isenabled() is enabled
    finally:
        gc.enable()
