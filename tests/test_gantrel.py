from collections import OrderedDict

import pytest

from lumora import Gantrel

NOT_A_DICT = "nodeCoordDict or eleNodesDict is not a dictionary data has not been loaded Correctly\n"


def stored():
    return Gantrel._objs.BaseDataObj


def test_fresh_object_has_nine_none_attributes():
    obj = Gantrel._BaseDataClass()
    names = ["nodeTagsList", "eleTagsList", "nodeCoordDict", "eleNodesDict", "nodeDispDict",
             "nodeEigenvectorDict", "eigenValuesDict", "sectionLocationDict", "eleResponseDisct"]
    assert list(vars(obj)) == names
    assert all(v is None for v in vars(obj).values())
    assert obj.getNodeTags() is None


def test_base_data_stores_user_containers_and_answers_queries():
    nodes = {2: [0.0, 1.0], 1: [3.0, 4.0]}
    eles = {7: [1, 2]}
    assert Gantrel.BaseData(nodes, eles) is None
    obj = stored()
    assert obj.nodeCoordDict is nodes and obj.eleNodesDict is eles
    assert obj.getNodeTags() == [2, 1] and obj.getEleTags() == [7]
    assert obj.nodeCoord(2) is nodes[2]
    assert obj.eleNodes(eletag=7) is eles[7]
    # later additions show in lookups, not in the tag lists
    nodes[9] = [1.0, 1.0]
    assert obj.nodeCoord(9) == [1.0, 1.0] and 9 not in obj.getNodeTags()
    nodes[2].append(5.0)
    assert obj.nodeCoord(2) == [0.0, 1.0, 5.0]


def test_stored_model_has_no_sections_supports_or_links():
    Gantrel.BaseData()
    obj = stored()
    assert obj is not None and obj.nodeCoordDict is None
    for answer in (obj.sectionLocation(1), obj.sectionWeight(1), obj.sectionTag(1),
                   obj.eleResponse(1, "section", "fiberData2"), obj.eleResponse(1, "xaxis"),
                   obj.getRetainedNodes(), obj.getFixedNodes(3)):
        assert answer == [] and type(answer) is list
    assert obj.getConstrainedNodes(4) == {}
    assert obj.sectionLocation(1) is not obj.sectionLocation(1)
    assert not hasattr(obj, "getFixedDOFs")


def test_empty_dict_keeps_earlier_store():
    Gantrel.BaseData({1: [0.0]}, {1: [1, 1]})
    eles = stored().eleNodesDict
    Gantrel.BaseData({5: [1.0]}, {})
    assert stored().getNodeTags() == [5] and stored().eleNodesDict is eles


@pytest.mark.parametrize("call", [
    lambda: Gantrel.BaseData(OrderedDict(), {}),
    lambda: Gantrel.BaseData({}, [1]),
    lambda: Gantrel.DispData(OrderedDict({1: [0.0]})),
    lambda: Gantrel.DispData(nodeDispDict=None),
])
def test_loaders_refuse_non_dicts(call, capsys):
    assert call() is None
    assert capsys.readouterr().out == NOT_A_DICT
    assert stored() is None


def test_disp_data_creates_object_and_stores_dict():
    disp = {1: [0.1, 0.2]}
    Gantrel.DispData(disp)
    assert stored().nodeDispDict is disp and stored().nodeDisp(NodeTag=1) is disp[1]
    Gantrel.DispData({})
    assert stored().nodeDispDict is disp


def test_lookup_errors():
    Gantrel.BaseData()
    obj = stored()
    with pytest.raises(TypeError):
        obj.nodeCoord(1)
    with pytest.raises(TypeError):
        obj.nodeDisp(1)
    with pytest.raises(AttributeError):
        obj.eigen(1)
    Gantrel.BaseData({1: [0.0]})
    with pytest.raises(KeyError):
        obj.nodeCoord(2)
    with pytest.raises(TypeError):
        obj.nodeCoord()
    with pytest.raises(TypeError):
        obj.nodeCoord(1, 2)
    with pytest.raises(TypeError):
        Gantrel.BaseData({}, {}, {})


def test_eigen_data_and_eigen_order():
    nodes = {1: [0.0, 0.0], 2: [1.0, 0.0]}
    Gantrel.BaseData(nodes)
    modes = [{1: [0.1], 2: [0.2], 99: [9.9]}, {1: [1.1], 2: [1.2]}, {1: [2.1], 2: [2.2]}]
    Gantrel.EigenData([3, 1, 2], modes, ["a", "b", "c"])
    obj = stored()
    assert obj.eigen(3) == ["a"] and obj.eigen(1) == ["a", "b"] and obj.eigen(modeNumber=2) == ["a", "b", "c"]
    with pytest.raises(KeyError) as missing:
        obj.eigen(4)
    assert missing.value.args == (4,)
    assert obj.nodeEigenvector(2, 3) is modes[0][2]
    assert (99, 3) not in obj.nodeEigenvectorDict
    # a second call replaces every mode
    Gantrel.EigenData([5], [{1: [0], 2: [0]}], [7.0])
    assert list(obj.eigenValuesDict) == [5]
    with pytest.raises(KeyError):
        obj.nodeEigenvector(1, 3)
    Gantrel.EigenData([1, 1], [{1: "x", 2: "x"}, {1: "y", 2: "y"}], [1.0, 2.0])
    assert obj.eigenValuesDict == {1: 2.0} and obj.nodeEigenvector(1, 1) == "y"
    obj.eigenValuesDict = {}
    assert obj.eigen(8) == []


@pytest.mark.parametrize("args, message", [
    (([1, 2], [{}, {}], [1.0]), "Err: length of entered list are not equal"),
    (([1], [{}, {}], 5), "Err: length of entered list are not equal"),
    (((1,), ({},), (1.0,)), "Err: Entered Data are not a list"),
    ((), "Entered data are empty list!"),
    (([1], [[1.0]], [1.0]), "Err: nodeEigenvectorDictsList content are not dictionaries"),
    (([1], [OrderedDict()], [1.0]), "Err: nodeEigenvectorDictsList content are not dictionaries"),
    (([1], [{1: [0.0]}], [1.0]), "Using BaseData command still initial data has not been defined!"),
])
def test_eigen_data_messages(args, message, capsys):
    assert Gantrel.EigenData(*args) is None
    assert capsys.readouterr().out == message + "\n"
    assert stored() is None


def test_eigen_data_errors_keep_earlier_modes():
    with pytest.raises(TypeError):
        Gantrel.EigenData([1], [{}], 3)
    Gantrel.DispData({})
    with pytest.raises(TypeError):  # no stored nodes to walk
        Gantrel.EigenData([1], [{1: [0.0]}], [1.0])
    Gantrel.BaseData({1: [0.0], 2: [1.0]})
    Gantrel.EigenData([1], [{1: [0.0], 2: [0.0]}], [1.0])
    with pytest.raises(KeyError):
        Gantrel.EigenData([2], [{1: [0.0]}], [4.0])
    assert stored().eigen(1) == [1.0]


def test_defaults_are_never_stored():
    Gantrel.BaseData()
    Gantrel.DispData()
    obj = stored()
    assert obj.nodeCoordDict is None and obj.nodeDispDict is None
