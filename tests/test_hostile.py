"""Python code run from inside a C++ walk (a tag's __hash__ or __eq__, a number's __float__,
__mul__ or __str__, a rebound module function) that changes the containers being walked.

Each case ends as the Python it stands for would end: with a value or a Python exception.
A case that reaches freed or foreign memory instead crashes the test run (or, under
AddressSanitizer, reports the bad access).
"""

import json
import math
import types

import numpy as np
import plotly.graph_objects as go
import pytest
from collect_models import CUBE_CORNERS, LINE, Source, trace_names, use, write_steps
from hostile_objects import Hook, Name, Tag

from lumora import Ambrel, Gantrel, Kinora, _Tessel


def tag(value, on, act):
    """An int tag whose __hash__ or __eq__ (`on`) first runs `act` (once)."""
    return Tag(value, Hook(act, armed=True), on={on})


class Num:
    """A number that is no float: float(), int(), arithmetic and str() all run Python code.
    The operation named `on` first runs `hook` (once); results carry the hook along."""

    def __init__(self, v, hook=None, on=None):
        self.v, self.hook, self.on = v, hook and Hook(hook, armed=True), on

    def _run(self, op):
        if self.hook and op == self.on:
            self.hook()

    def _new(self, v):
        n = type(self)(v)
        n.hook, n.on = self.hook, self.on
        return n

    @staticmethod
    def _v(o):
        return o.v if isinstance(o, Num) else o

    def __float__(self):
        self._run("float")
        return float(self.v)

    def __int__(self):
        return int(self.v)

    def __add__(self, o):
        return self._new(self.v + self._v(o))

    __radd__ = __add__

    def __sub__(self, o):
        self._run("sub")
        return self._new(self.v - self._v(o))

    def __rsub__(self, o):
        self._run("sub")
        return self._new(self._v(o) - self.v)

    def __mul__(self, o):
        self._run("mul")
        return self._new(self.v * self._v(o))

    __rmul__ = __mul__

    def __truediv__(self, o):
        self._run("truediv")
        return self._new(self.v / self._v(o))

    def __round__(self, digits=None):
        return self._new(round(self.v, digits))

    def __str__(self):
        self._run("str")
        return str(self.v)


class HookFloat(float):
    """A float whose reflected product (`scale_factor * d`) first runs `hook` (once)."""

    def __new__(cls, v, hook):
        f = super().__new__(cls, v)
        f.hook = Hook(hook, armed=True)
        return f

    def __rmul__(self, o):
        self.hook()
        return float(self) * o


# ---------------------------------------------------------------- model data: element node lists

@pytest.mark.parametrize("where", ["hash", "eq", "float"])
@pytest.mark.parametrize("change", ["extend", "clear"])
def test_element_nodes_changed_while_collected(where, change):
    """A stored two-node element whose node list is changed by a tag's __hash__, a tag's __eq__
    or a coordinate's __float__ while _GetOpsData reads it."""
    ele = []
    act = {"extend": lambda: ele.extend([2] * 64), "clear": ele.clear}[change]
    x = 0.0
    if where == "hash":
        ele += [tag(1, "hash", act), 2]
    elif where == "eq":
        ele += [tag(1, "eq", act), 2]
    else:
        ele += [1, 2]
        x = Num(0.0, act, on="float")
    Gantrel.BaseData({1: [x, 0.0, 0.0], 2: [0.0, 0.0, 3.0]}, {1: ele})
    d = _Tessel._GetOpsData("")
    # the element is classified by its nodes as they were when it was read
    assert d["TwoHeadElements"] == [1] and d["Ave2HEleLength"] == 3.0
    assert d["EleTagNodes"][1] is ele


def test_fixed_dofs_changed_by_their_own_eq():
    dofs = []
    dofs += [tag(1, "eq", dofs.clear), 2, 3]
    use(Source({1: [0.0, 0.0], 2: [1.0, 0.0]}, {7: [1, 2]}, fixed={1: dofs}))
    # walked as Python walks a list: the loop ends where the list now ends
    assert _Tessel._GetOpsData("")["FixedNodesDoFs"] == {1: [1]}


# ---------------------------------------------------------------- one hostile object per walk

def stored_line(**extra):
    """The model data of a stored two-node element, with entries replaced by `extra`."""
    Gantrel.BaseData(*LINE)
    return dict(_Tessel._GetOpsData(""), **extra)


def disp_scale_empties_tags():
    tags, disp = [1, 2], [0.5, 0.0, 0.0]
    d = stored_line(NodesTags=tags)
    Gantrel.DispData({1: disp, 2: [0.0, 0.0, 0.0]})
    r = _Tessel._GetOpsDisp(d, Num(2, lambda: (tags.clear(), disp.clear()), on="mul"))
    return {t: float(v[0]) for t, v in r["NodeCoordDispDict"].items()}


def disp_coords_lookup_empties_tags():
    tags = [1, 2]

    class Coords(dict):
        def __getitem__(self, tag):
            xyz = dict.__getitem__(self, tag)
            tags.clear()
            self.clear()
            return xyz

    d = stored_line(NodesTags=tags)
    d["NodeCoordDict"] = Coords(d["NodeCoordDict"])
    Gantrel.DispData({1: [0.1, 0.0, 0.0], 2: [0.0, 0.0, 0.0]})
    return _Tessel._GetOpsDisp(d)["NodeCoordDispDict"]


def eigens(vector, scale=1):
    d = stored_line(NodesTags=[1, 2])
    Gantrel.EigenData([1], [{1: vector, 2: [0.0, 0.0, 0.0]}], [4.0])
    if scale == "empties tags":
        scale = Num(1, d["NodesTags"].clear, on="str")
    return _Tessel._GetOpsEigens(d, 1, 3, scale)["NodesEigenDict"]


def mode_vector_changed_by_float(change):
    vector = []
    vector += [Num(0.5, lambda: change(vector), on="float"), 0.0, 0.0]
    return eigens(vector)[1]


def eigen_value_keys_changed(change):
    Gantrel.BaseData({1: [0.0, 0.0, 0.0]}, {})
    obj = Gantrel._objs.BaseDataObj
    values = {}
    values.update({tag(1, "eq", lambda: change(values)): "a", 2: "b", 3: "c"})
    obj.eigenValuesDict = values
    return obj.eigen(2)


def eigen_data_lists_emptied():
    Gantrel.BaseData({1: [0.0, 0.0, 0.0]}, {})
    modes, vectors, values = [], [{1: [1.0]}, {1: [2.0]}], [1.0, 2.0]
    modes += [tag(1, "hash", lambda: (vectors.clear(), values.clear())), 2]
    Gantrel.EigenData(modes, vectors, values)


def eigen_data_tags_emptied():
    Gantrel.BaseData({1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 0.0]}, {})
    obj = Gantrel._objs.BaseDataObj
    tags = obj.nodeTagsList
    tags[0] = tag(1, "hash", tags.clear)
    Gantrel.EigenData([5], [{1: [1.0], 2: [2.0]}], [3.0])
    return obj.nodeEigenvectorDict


def shell_test_lists_emptied():
    X, Y, Z = [], [0.0, 0.0, 1.0, 1.0], [0.0] * 4
    X += [Num(0.0), Num(1.0, lambda: (X.clear(), Y.clear(), Z.clear()), on="sub"), Num(1.0), Num(0.0)]
    return _Tessel._isShell(X, Y, Z)


def faces_inputs_emptied(function, count):
    """A face function whose first tag's __hash__ empties both the tag list and the coordinates."""
    coords = {t: [float(c) for c in xyz] for t, xyz in enumerate(CUBE_CORNERS[:count], 1)}
    tags = []
    tags += [tag(1, "hash", lambda: (tags.clear(), coords.clear()))] + list(range(2, count + 1))
    return getattr(_Tessel, function)(coords, tags)


def triangulated_points_emptied():
    points = []

    class X(float):
        def __eq__(self, o):
            points.clear()
            return float(self) == o

        __hash__ = float.__hash__

    points += [[X(0.0), 0.0, 0.0], [1.0, 0.0, 0.0], [1.0, 1.0, 0.0], [0.0, 1.0, 0.0]]
    return len(_Tessel.ShellSimplices(points))



# ------------------------------------------------- numbers that Python code makes up

def recorded_step(step):
    write_steps({1: [0.1, 0.0, 0.0]}, {2: [0.2, 0.0, 0.0]})
    return Kinora._RecorderReadStep(step)


def step_whose_difference_is(difference):
    """A step that passes the range test as 1 but whose `Step - 1` gives `difference`."""
    class Step(int):
        def __sub__(self, other):
            return difference

    return recorded_step(Step(1))


class Unranked:
    """A step no comparison puts outside the records, with a `Step - 1` far past them."""

    __gt__ = __lt__ = lambda self, other: False
    __sub__ = lambda self, other: 10 ** 6


class Endless(list):
    """A list of one tag whose __len__ says it holds 2**62."""

    def __init__(self):
        super().__init__([1])

    def __len__(self):
        return 2 ** 62


def free_node_hover_padded_to(tags):
    d = stored_line(NodesTags=[1, 2, 3], NodeCoordDict={1: [0, 0, 0], 2: [1, 0, 0], 3: [5, 5, 5]})
    data = []
    _Tessel._PlotNodes(go.Figure(), d, True, tags, data, True, {}, {}, False)
    return data


def rebound_call(name, value, function, *args):
    """`_Tessel.<function>(*args)` while `_Tessel.<name>` is rebound to `value`: the modules then
    take its Python road."""
    with pytest.MonkeyPatch.context() as mp:
        mp.setattr(_Tessel, name, value)
        return getattr(_Tessel, function)(*args)


def volume_from_rebound_meshv(mesh):
    d = stored_line(NodesTags=list(range(1, 9)),
                    NodeCoordDict={t: list(map(float, p)) for t, p in enumerate(CUBE_CORNERS, 1)})
    d.update(EleTagNodes={5: list(range(1, 9))}, VolumeElements=[5])
    fig = go.Figure()
    rebound_call("_meshv", lambda pts, lasttag=0: mesh, "_PlotVolumeElements",
                 fig, d, True, True, True, [], [], [], [], False, {}, {}, {}, False)
    return list(fig.data[0].i[:-1])  # the element's corners, then its separator


TRIANGLE = {1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0], 3: [0.0, 1.0, 0.0]}


def triangulation(*simplices):
    """What a rebound _Delaunay hands back: the given simplices over four points at the origin."""
    return lambda p: types.SimpleNamespace(simplices=np.array(simplices), points=np.zeros((4, 3)))


def shell_corners_of_rebound_delaunay(simplex, shells=1):
    """The frame form of `shells` shells on one triangle, each triangulated as `simplex`."""
    d = {"ShellElements": list(range(shells)), "EleTagNodes": dict.fromkeys(range(shells), [1, 2, 3]),
         "NodeCoordDispDict": TRIANGLE}
    names, (mesh, outline) = rebound_call("_Delaunay", triangulation(simplex), "_UpdateShellElements", None, d)
    return [list(mesh.i), list(mesh.j), list(mesh.k)]


def free_nodes_far_from_every_element_node():
    far = 3 * 2 ** 61  # farther from the element node than a long long reaches
    d = stored_line(NodesTags=[far], NodeCoordDict={far: [0, 0, 0]}, AllEleNodes=[-far, 1 - far])
    fig = go.Figure()
    _Tessel._PlotNodes(fig, d, True, [], [], False, {}, {}, False)
    return list(fig.data[0].x)


CASES = {
    # _GetOpsDisp and _GetOpsEigens walk NodesTags and read each node's vector
    "disp-scale-mul-empties-tags": (disp_scale_empties_tags, {1: 1.0}),
    "disp-coords-getitem-empties-tags": (disp_coords_lookup_empties_tags, {1: (0.1, 0.0, 0.0)}),
    # the test for NaN reads the vector as it was; the scene vector reads it as it is now
    "eigens-float-grows-vector": (
        lambda: mode_vector_changed_by_float(lambda v: v.extend([1.0] * 64)), (0.5, 0.0, 0.0)),
    "eigens-float-empties-vector": (lambda: mode_vector_changed_by_float(list.clear), (0.0, 0.0, 0.0)),
    "eigens-str-empties-tags": (lambda: list(eigens([0.5, 0.0, 0.0], "empties tags")), [1]),
    # the stored model's eigen() walks its eigenvalue dict as Python's dict iteration does
    "eigen-eq-deletes-other-key": (lambda: eigen_value_keys_changed(lambda d: d.pop(3)), RuntimeError),
    "eigen-eq-deletes-own-key": (lambda: eigen_value_keys_changed(lambda d: d.pop(1)), RuntimeError),
    "eigen-eq-replaces-value": (lambda: eigen_value_keys_changed(lambda d: d.update({3: "z"})), ["a", "b"]),
    # EigenData walks its three lists in step, and nodeTagsList for each mode
    "EigenData-mode-hash-empties-lists": (eigen_data_lists_emptied, IndexError),
    "EigenData-tag-hash-empties-tags": (eigen_data_tags_emptied, {(1, 5): [1.0]}),
    # the geometry kit's Python roads index the caller's lists afresh at each step
    "isShell-sub-empties-lists": (shell_test_lists_emptied, IndexError),
    "FindSidePlates-hash-empties-inputs": (lambda: faces_inputs_emptied("_FindSidePlates", 8), []),
    "SortPremeterNodes-hash-empties-inputs": (lambda: faces_inputs_emptied("_SortPremeterNodes", 4), KeyError),
    "ShellSimplices-eq-empties-points": (triangulated_points_emptied, 2),
    # a recorded step is read as the list of records reads `records[Step - 1]`
    "RecorderReadStep-difference-far-below": (lambda: step_whose_difference_is(-5), IndexError),
    "RecorderReadStep-difference-counts-from-end": (lambda: step_whose_difference_is(-1), {2: (0.2, 0.0, 0.0)}),
    "RecorderReadStep-difference-past-records": (lambda: step_whose_difference_is(2), IndexError),
    "RecorderReadStep-difference-beyond-ssize": (lambda: step_whose_difference_is(2 ** 70), IndexError),
    "RecorderReadStep-difference-no-integer": (lambda: step_whose_difference_is(0.0), TypeError),
    "RecorderReadStep-no-comparison-holds": (lambda: recorded_step(Unranked()), IndexError),
    # missing hover data are padded in one piece, so a made-up length fails at once
    "fill_hover-len-says-2**62": (
        lambda: Ambrel._ChromeProbe(None, 4, elements_data_tag=Endless(), elements_data=[]), MemoryError),
    "PlotNodes-hover-len-says-2**62": (lambda: free_node_hover_padded_to(Endless()), MemoryError),
    "PlotNodes-hover-padded": (lambda: free_node_hover_padded_to([3, 1, 2]), ["", "", ""]),
    # a rebound _meshv's lists are staged as columns of one table
    "meshv-rebound-unequal-coordinates": (
        lambda: volume_from_rebound_meshv(([0.0] * 4, [0.0], [0.0], [0], [1], [2], 4)), ValueError),
    "meshv-rebound-unequal-corners": (
        lambda: volume_from_rebound_meshv(([0.0] * 4,) * 3 + ([0, 1, 2], [1], [2], 4)), ValueError),
    "meshv-rebound-square": (lambda: volume_from_rebound_meshv(([0.0] * 4,) * 3 + ([0], [1], [2], 4)), [0]),
    # the face search reads each combination's first three nodes, as Python's indexing does
    "FindSidePlates-rebound-combination-of-one": (
        lambda: rebound_call("_combinations", lambda nodes, r: [(1,)], "_FindSidePlates", TRIANGLE, [1, 2, 3]),
        IndexError),
    "FindSidePlates-rebound-combination-of-none": (
        lambda: rebound_call("_combinations", lambda nodes, r: [()], "_FindSidePlates", TRIANGLE, [1, 2, 3]),
        IndexError),
    "isOutsidePlate-rebound-isShell-calls-no-nodes-a-plane": (
        lambda: rebound_call("_isShell", lambda X, Y, Z: (True, [0, 0, 1]), "_isOutsidePlate", TRIANGLE, [1], []),
        IndexError),
    # corners that a rebound _Delaunay names far off add as NumPy adds them, or fail plainly
    "meshv-rebound-Delaunay-far-corner": (
        lambda: rebound_call("_Delaunay", triangulation([2 ** 63 - 1, 0, 1, 2]), "_meshv", CUBE_CORNERS[:4], 5)[3:],
        ([-2 ** 63 + 4, 5, 6], [5, 6, 7], [6, 7, -2 ** 63 + 4], 9)),
    "ShellSimplices-rebound-Delaunay-corner-past-int": (
        lambda: shell_corners_of_rebound_delaunay([2 ** 32 + 1, 0, 1]), [[2 ** 32 + 1], [0], [1]]),
    "ShellSimplices-rebound-Delaunay-corner-at-the-end": (  # the second shell's offset leaves int64
        lambda: shell_corners_of_rebound_delaunay([2 ** 63 - 1, 0, 1], shells=2), OverflowError),
    # a node tag farther from every element node than a long long reaches is no element node
    "PlotNodes-tag-far-from-element-nodes": (free_nodes_far_from_every_element_node, [0]),
}


@pytest.mark.parametrize("case", CASES)
def test_hostile_result_or_exception(case):
    run, expected = CASES[case]
    if isinstance(expected, type) and issubclass(expected, Exception):
        with pytest.raises(expected):
            run()
    else:
        assert run() == expected


def test_recorded_step_keys_empty_their_record(monkeypatch):
    class Key:
        def __init__(self, name, record):
            self.name, self.record = name, record

        def __index__(self):
            self.record.clear()
            return int(self.name)

    class Json:
        def loads(self, text):
            record = {}
            record.update({Key(k, record): v for k, v in json.loads(text).items()})
            return record

    write_steps({1: [1, 2], 2: [3, 4]})
    monkeypatch.setattr(Kinora, "_json", Json())
    # a record that a rebound json gave is walked through its items(), as Python walks them
    with pytest.raises(RuntimeError, match="dictionary changed size during iteration"):
        Kinora._RecorderReadStepListAll()


def test_nvec_python_road_list_changed_while_cut(monkeypatch):
    kept = []

    def size(v):
        kept.append(v)
        return math.sqrt(sum(float(c) ** 2 for c in v))

    monkeypatch.setattr(_Tessel, "_VecSize", size)  # rebound: _NVec takes its Python road
    a, line = [0.0, 0.0, 0.0], [1.0, 0.0, 0.0]
    assert _Tessel._NVec([Num(0.0), Num(1.0), Num(0.0)], a, line) == [0.0, 1.0, 0.0]
    # the first division empties the vector handed to _VecSize while it is being cut: a
    # Python loop over that list stops after its first item
    hostile = [Num(0.0, lambda: kept[-1].clear(), on="truediv"), Num(1.0), Num(0.0)]
    assert _Tessel._NVec(hostile, a, line) == [0.0]


# ---------------------------------------------------------------- the animation's steps and frames

def steps(monkeypatch, *records, before=None):
    """The records PlotAnime plays on the stored line, from a rebound reader that first runs `before`."""
    Gantrel.BaseData(*LINE)
    records = list(records)

    def read(name):
        if before:
            before()
        return records

    monkeypatch.setattr(Kinora, "_RecorderReadStepListAll", read)
    return records


def line_end(fig, frame):
    """The moved end (node 2) of the two-node element in one frame."""
    line = frame.data[trace_names(fig, frame).index("TwoHeadElements")]
    return line.x[1], line.y[1], line.z[1]


def test_step_value_replaces_the_coordinates_it_moves(shown, monkeypatch):
    model = {}
    collect = Kinora._GetOpsData
    monkeypatch.setattr(Kinora, "_GetOpsData", lambda *a, **k: model.setdefault("d", collect(*a, **k)))

    def fresh(*xyz):
        # floats that only node 2's coordinate list holds
        model["d"]["NodeCoordDict"][2][:] = [float(str(v)) for v in xyz]

    steps(monkeypatch, {1: (0,) * 6, 2: (HookFloat(0.5, lambda: fresh(7, 7, 7)), 0, 0, 0, 0, 0)},
          before=lambda: fresh(2.5, 0, 0))
    Kinora.PlotAnime(2)
    fig = shown["fig"]
    # x was read before the product replaced the coordinates; y and z after
    assert line_end(fig, fig.frames[0]) == (3.0, 7.0, 7.0)


@pytest.mark.parametrize("change", [
    lambda record: record.pop(2),  # the step's dict shrinks while walked
    lambda record: record.update({3: (0,) * 6}),  # ... or grows
], ids=["shrinks", "grows"])
def test_step_dict_changed_while_walked(shown, monkeypatch, change):
    record = {}
    record.update({1: (HookFloat(0.5, lambda: change(record)), 0, 0, 0, 0, 0), 2: (0,) * 6})
    steps(monkeypatch, record)
    with pytest.raises(RuntimeError, match="dictionary changed size during iteration"):
        Kinora.PlotAnime(2)


@pytest.mark.parametrize("change, error", [
    (lambda names: names.extend(["NoSuchTrace"] * 64), None),
    # TName.index(name) of a name the list no longer holds, as in Python
    (lambda names: names.clear(), ValueError),
], ids=["grows", "empties"])
def test_update_names_changed_while_matched(shown, monkeypatch, change, error):
    real = Kinora._UpdateTwoHeadElements

    def update(fig, data):
        names, traces = real(fig, data)
        names = list(names)
        names[0] = Name(names[0], Hook(lambda: change(names), armed=True), on={"hash"})
        return names, traces

    monkeypatch.setattr(Kinora, "_UpdateTwoHeadElements", update)
    steps(monkeypatch, {1: (0,) * 6, 2: (1, 0, 0, 0, 0, 0)})
    if error:
        with pytest.raises(error, match="is not in list"):
            Kinora.PlotAnime(2)
    else:
        Kinora.PlotAnime(2)
        fig = shown["fig"]
        assert line_end(fig, fig.frames[0]) == (2.0, 0.0, 0.0)


def test_steps_list_emptied_by_an_update_function(shown, monkeypatch):
    records = steps(monkeypatch, *[{1: (k, 0, 0, 0, 0, 0), 2: (0,) * 6} for k in range(3)])
    real = Kinora._UpdateSupports

    def update(fig, data):
        records.clear()
        return real(fig, data)

    monkeypatch.setattr(Kinora, "_UpdateSupports", update)
    Kinora.PlotAnime(2)
    # walked as Python walks a list: no step after the list ended
    assert [f.name for f in shown["fig"].frames] == ["frame0"]
