"""Python code run in the middle of a C++ walk (a tag's __hash__ or __eq__, a number's __float__,
a datum's __str__) that changes the very list or dict being walked. Every such call must end as
Python code would: with a result or a Python exception, never a signal. The tests run in-process,
so a fault in the modules kills the test run; under AddressSanitizer it is reported at once."""
import gc

import plotly.basedatatypes
import plotly.graph_objects as go
import pytest

from hostile_objects import Hook, Name, Tag
from lumora import Ambrel, Vigilan, _Tessel as T


@pytest.fixture(autouse=True)
def _own_globals(monkeypatch):
    """The layers read and write `_Tessel` globals (the support size, the colour list); nothing is shown."""
    monkeypatch.setattr(T, "support_sz", 0.2, raising=False)
    monkeypatch.setattr(T, "collist", list(T.collist))
    monkeypatch.setattr(plotly.basedatatypes.BaseFigure, "show", lambda self, *a, **k: None)


class Num:
    """A coordinate, displacement or datum that runs its hook when read as a number or text."""

    def __init__(self, value, hook):
        self.value, self.hook = value, hook

    def __float__(self):
        self.hook()
        return float(self.value)

    def __index__(self):
        self.hook()
        return int(self.value)

    def __lt__(self, other):
        self.hook()
        return float(self) < float(other)

    def __gt__(self, other):
        self.hook()
        return float(self) > float(other)

    def __mul__(self, other):
        return float(self) * other

    def __add__(self, other):
        return float(self) + other

    __rmul__, __radd__ = __mul__, __add__

    def __str__(self):
        self.hook()
        return str(self.value)

    __repr__ = __str__

    def __format__(self, format_spec):
        return str(self)


class FlatList(list):
    """A list that runs its hook when compared with another (`value == []`)."""

    def __init__(self, items, hook):
        super().__init__(items)
        self.hook = hook

    def __eq__(self, other):
        self.hook()
        return list.__eq__(self, other)

    __hash__ = None


def model():
    """Every layer kind on ten nodes: a two-node frame (1, 2), a zero-length element (3) between
    the coincident nodes 2 and 10, a shell (4), a brick (5), the free node 9, supports at 1 and 4, a
    link from 1 to 3 and 4, sections and fibres on element 1; displaced coordinates merged."""
    c = {1: [0.0, 0.0, 0.0], 2: [2.0, 0.0, 0.0], 3: [2.0, 2.0, 0.0], 4: [0.0, 2.0, 0.0], 5: [0.0, 0.0, 2.0],
         6: [2.0, 0.0, 2.0], 7: [2.0, 2.0, 2.0], 8: [0.0, 2.0, 2.0], 9: [5.0, 5.0, 5.0], 10: [2.0, 0.0, 0.0]}
    eles = {1: [1, 2], 2: [2, 3], 3: [2, 10], 4: [1, 2, 3, 4], 5: [1, 2, 3, 4, 5, 6, 7, 8]}
    fibre = [0.1, 0.1, 0.01, 1, 0.0, 0.0, -0.1, 0.1, 0.01, 2, 0.0, 0.0]  # two fibres of one section
    return {
        "NodesTags": list(c), "NodeCoordDict": c, "EleTagNodes": eles, "EleTags": list(eles),
        "AllEleNodes": [1, 2, 3, 4, 5, 6, 7, 8, 10], "TwoHeadElements": [1, 2], "ZeroElements": [3],
        "ShellElements": [4], "VolumeElements": [5], "FixedNodesDoFs": {1: [1, 2, 3, 4, 5, 6], 4: [1, 2, 3]},
        "RetainedNodes": [1], "ConstrainedNodes": {1: [3, 4]}, "DimNumb": 3, "Ave2HEleLength": 2.0,
        "AveSVEleLength": 2.0, "EleSectionLocations": {1: [0.0, 1.0, 2.0], 2: None},
        "EleIPWeights": {1: [0.5, 1.0, 0.5], 2: None}, "EleSectionTag": {1: [1, 1, 1], 2: None},
        "EleFiberData": {1: fibre * 3, 2: []},
        "EleAxis": {1: [[1, 0, 0], [0, 1, 0], [0, 0, 1]], 2: [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]},
        "NodeCoordDispDict": {t: [x + 0.1, y, z - 0.2] for t, (x, y, z) in c.items()},
        "NodeDispDict": {t: [0.1, 0.0, -0.2, 0.0, 0.0, 0.0] for t in c}, "DofNumb": 6,
    }


def tagged(d, key, hook, pick=None):
    """Replaces the tags of the list or the keys of the dict `d[key]` (those `pick` accepts) by hooked tags."""
    v = d[key]
    pick = pick or (lambda t: True)
    if isinstance(v, dict):
        d[key] = {Tag(t, hook) if pick(t) else t: x for t, x in v.items()}
    else:
        d[key] = [Tag(t, hook) if pick(t) else t for t in v]


def numbers(d, key, hook, tags=None):
    """Replaces the coordinates of the entries `tags` of the dict `d[key]` by hooked numbers."""
    for t in tags or list(d[key]):
        d[key][t] = [Num(v, hook) for v in d[key][t]]


def plot(layer, **over):
    """A call of an element layer with its usual arguments, `over` replacing some."""
    args = dict(show_elemens_tag=True, draw_nodes=True, show_nodes_tag=True, nodes_data_tag=[], nodes_data=[],
                elements_data_tag=[], elements_data=[], onhover_message=True, nodes_tag_color_dict={},
                ele_tag_color_dict={}, nodes_tag_size_dict={}, elements_width=3, Shrink_Size=1, plotgray=False)
    if layer in ("_PlotShellElements", "_PlotVolumeElements"):
        del args["elements_width"], args["Shrink_Size"]
    args.update(over)
    return lambda fig, d: getattr(T, layer)(fig, d, **args)


def update(name, *extra):
    return lambda fig, d: getattr(T, name)(fig, d, *extra)


CASES = {}


def case(name, call, expect=None):
    """`name`: what is walked and how it is changed. The decorated function hooks the model and
    returns its hooks; `expect` is the exception Python's own loop would end with (None: any
    result or any Python exception)."""
    def register(prepare):
        CASES[name] = (prepare, call, expect)
        return prepare
    return register


def cleared(*containers):
    return lambda: [c.clear() for c in containers]


# ------------------------------------------------------------------ nodes, supports, links

@case("free nodes: a tag's == empties NodesTags", lambda fig, d: T._PlotNodes(
    fig, d, True, [9], ["x"], True, {}, {}, False))
def _(d):
    h = Hook(lambda: d["NodesTags"].clear())
    tagged(d, "NodesTags", h)
    return [h]


@case("free nodes: a colour key's hash empties the colour dictionary while it is copied",
      lambda fig, d: T._PlotNodes(fig, d, True, [], [], False, d["_colours"], {}, False), RuntimeError)
def _(d):
    colours = d["_colours"] = {}
    h = Hook(lambda: colours.clear())
    colours.update({Tag(9, h): "red", Tag(1, h): "blue", "default": "green"})
    return [h]


@case("free-node update: a key's == empties NodeCoordDispDict", update("_UpdateNodes"), RuntimeError)
def _(d):
    h = Hook(lambda: d["NodeCoordDispDict"].clear())
    tagged(d, "NodeCoordDispDict", h)
    return [h]


@case("free-node update: a key's == adds keys to NodeCoordDispDict at every call", update("_UpdateNodes"),
      RuntimeError)
def _(d):
    # each new key is hooked too: a walk that went on into the new keys would never end
    h = Hook(lambda: d["NodeCoordDispDict"].setdefault(Tag(100 + h.fired, h), [0.0, 0.0, 0.0]), times=10 ** 5)
    tagged(d, "NodeCoordDispDict", h)
    return [h]


@case("free-node hover: a datum's str() empties nodes_data and the tags", lambda fig, d: T._PlotNodes(
    fig, d, True, d["_tags"], d["_data"], True, {}, {}, False))
def _(d):
    d["_tags"], d["_data"] = [9, 1], []
    h = Hook(cleared(d["_data"], d["_tags"]))
    d["_data"] += [Num(1, h), Num(2, h)]
    return [h]


for name in ("_PlotSupports", "_UpdateSupports"):
    call = (lambda fig, d: T._PlotSupports(fig, d, None, True)) if name == "_PlotSupports" else update(name)

    @case(f"{name}: a fixed node's hash empties FixedNodesDoFs", call, RuntimeError)
    def _(d):
        h = Hook(lambda: d["FixedNodesDoFs"].clear())
        tagged(d, "FixedNodesDoFs", h)
        return [h]

    @case(f"{name}: a fixed number's == empties its own list", call)
    def _(d):
        dofs = d["FixedNodesDoFs"][1]
        h = Hook(lambda: dofs.clear())
        dofs[:] = [Tag(k, h) for k in dofs]
        return [h]

    @case(f"{name}: a coordinate's float() empties the node's entry and the coordinates", call)
    def _(d):
        h = Hook(lambda: [c.clear() for c in (*d["NodeCoordDict"].values(), *d["NodeCoordDispDict"].values(),
                                                d["NodeCoordDict"], d["NodeCoordDispDict"])])
        numbers(d, "NodeCoordDict", h, [1])
        numbers(d, "NodeCoordDispDict", h, [1])
        return [h]


for name, call in (("_PlotRigids", lambda fig, d: T._PlotRigids(fig, d, 3, 0.2, d["_hidden"], True, True, 0.5, False)),
                   ("_UpdatePlotRigids", lambda fig, d: T._UpdatePlotRigids(fig, d, d["_hidden"]))):

    @case(f"{name}: a hidden node's == empties RetainedNodes", call)
    def _(d):
        h = Hook(lambda: d["RetainedNodes"].clear())
        d["RetainedNodes"] = [1, 1, 1]
        d["_hidden"] = [Tag(7, h)]
        return [h]

    @case(f"{name}: a constrained node's hash empties its list and ConstrainedNodes", call)
    def _(d):
        links = d["ConstrainedNodes"]
        h = Hook(lambda: [c.clear() for c in (*links.values(), links)])
        links[1] = [Tag(3, h), Tag(4, h)]
        d["_hidden"] = []
        return [h]

    if name == "_UpdatePlotRigids":
        continue  # the update only hands the coordinates on

    @case(f"{name}: a coordinate's float() empties the coordinates", call)
    def _(d):
        h = Hook(cleared(d["NodeCoordDict"], d["NodeCoordDispDict"], d["TwoHeadElements"]))
        numbers(d, "NodeCoordDict", h, [1, 3])
        numbers(d, "NodeCoordDispDict", h, [1, 3])
        d["_hidden"] = []
        return [h]


# ------------------------------------------------------------------- zero-length, two-node

for name, call in (("_PlotZeroLengthElements", plot("_PlotZeroLengthElements")),
                   ("_UpdateZeroLengthElement", update("_UpdateZeroLengthElement", [[0.01] * 6]))):

    @case(f"{name}: an element tag's hash empties ZeroElements and EleTagNodes", call)
    def _(d):
        h = Hook(cleared(d["ZeroElements"], d["EleTagNodes"]))
        d["ZeroElements"] = [3, 3, 3]
        tagged(d, "ZeroElements", h)
        tagged(d, "EleTagNodes", h, lambda t: t == 3)
        return [h]


@case("zero-length end pulls: a coordinate's float() empties TwoHeadElements and the coordinates",
      plot("_PlotZeroLengthElements", Shrink_Size=0.5))
def _(d):
    h = Hook(cleared(d["TwoHeadElements"], d["NodeCoordDispDict"]))
    numbers(d, "NodeCoordDispDict", h, [1, 2])
    d["TwoHeadElements"] = [1, 1, 2]
    return [h]


@case("zero-length hover: an element datum's format() empties elements_data and its tags",
      lambda fig, d: plot("_PlotZeroLengthElements", elements_data_tag=d["_tags"],
                          elements_data=d["_data"])(fig, d))
def _(d):
    d["_tags"], d["_data"] = [3, 3], []
    h = Hook(cleared(d["_data"], d["_tags"]))
    d["_data"] += [Num(1, h), Num(2, h)]
    d["ZeroElements"] = [3, 3]
    return [h]


@case("zero-length colours: a limit value's float() empties the limit levels",
      lambda fig, d: T._UpdateZeroLengthElement(fig, d, d["_levels"]))
def _(d):
    levels = d["_levels"] = [[0.0] * 6, [0.5] * 6]
    h = Hook(lambda: [lv.clear() for lv in (*levels, levels)])
    levels[1][2] = Num(1e-6, h)
    return [h]


@case("zero-length colours: a displacement's float() empties NodeDispDict",
      update("_UpdateZeroLengthElement", [[0.0, 0.0, 1e-6, 0.0, 0.0, 0.0]]))
def _(d):
    disp = d["NodeDispDict"]
    h = Hook(lambda: [c.clear() for c in (*disp.values(), disp)])
    disp[2] = [Num(v, h) for v in disp[2]]
    return [h]


for name, call in (("_PlotTwoHeadElements", plot("_PlotTwoHeadElements", Shrink_Size=0.5)),
                   ("_UpdateTwoHeadElements", update("_UpdateTwoHeadElements"))):

    @case(f"{name}: an element tag's hash empties TwoHeadElements and EleTagNodes", call)
    def _(d):
        h = Hook(cleared(d["TwoHeadElements"], d["EleTagNodes"]))
        d["TwoHeadElements"] = [1, 2, 1, 2]
        tagged(d, "TwoHeadElements", h)
        return [h]

    @case(f"{name}: a coordinate's float() empties the coordinates and the element list", call)
    def _(d):
        h = Hook(lambda: [c.clear() for c in (*d["NodeCoordDispDict"].values(), d["NodeCoordDispDict"],
                                                d["TwoHeadElements"])])
        numbers(d, "NodeCoordDispDict", h, [2, 3])
        return [h]


@case("two-node hover: a node datum's str() empties nodes_data and its tags",
      lambda fig, d: plot("_PlotTwoHeadElements", nodes_data_tag=d["_tags"], nodes_data=d["_data"])(fig, d))
def _(d):
    d["_tags"], d["_data"] = [1, 2, 3], []
    h = Hook(cleared(d["_data"], d["_tags"]))
    d["_data"] += [Num(1, h), Num(2, h), Num(3, h)]
    return [h]


# ----------------------------------------------------------------------- shells, volumes

for kind, element in (("Shell", 4), ("Volume", 5)):
    for name, call in ((f"_Plot{kind}Elements", plot(f"_Plot{kind}Elements", nodes_data_tag=[1, 2],
                                                       nodes_data=["a", "b"])),
                       (f"_Update{kind}Elements", update(f"_Update{kind}Elements"))):
        key = f"{kind}Elements"

        @case(f"{name}: an element tag's hash empties {key} and EleTagNodes", call)
        def _(d, key=key, element=element):
            h = Hook(cleared(d[key], d["EleTagNodes"]))
            d[key] = [element] * 3
            tagged(d, key, h)
            return [h]

        @case(f"{name}: a node tag's hash empties the element's node list", call)
        def _(d, element=element):
            nodes = d["EleTagNodes"][element]
            h = Hook(lambda: nodes.clear())
            nodes[:] = [Tag(t, h) for t in nodes]
            return [h]

        if name == "_UpdateShellElements":
            continue  # in place the shell update reads no coordinate as a number

        @case(f"{name}: a coordinate's float() empties the coordinates", call)
        def _(d):
            h = Hook(lambda: [c.clear() for k in ("NodeCoordDict", "NodeCoordDispDict")
                              for c in (*d[k].values(), d[k])])
            numbers(d, "NodeCoordDict", h, [2, 3])
            numbers(d, "NodeCoordDispDict", h, [2, 3])
            return [h]

    @case(f"_Plot{kind}Elements: an element colour's hash empties the colour dictionary",
          lambda fig, d: plot(f"_Plot{kind}Elements", ele_tag_color_dict=d["_colours"])(fig, d))
    def _(d, key=f"{kind}Elements", element=element):
        colours = d["_colours"] = {}
        h = Hook(lambda: colours.clear(), times=10)
        d[key] = [element, element]
        colours[element] = Name("red", h)
        colours["default"] = Name("blue", h)
        return [h]


# ------------------------------------------------------------------- shadow and legend

@case("wire shadow: a key's == empties AllDataDict", lambda fig, d: T._PlotWireShadow(fig, d), RuntimeError)
def _(d):
    h = Hook(lambda: d.clear())
    d[Name("NodeCoordDispDict", h)] = d.pop("NodeCoordDispDict")
    d[Name("Extra", h)] = 1
    return [h]


@case("legend: a fibre list's == empties EleFiberData", lambda fig, d: T._PlotLegend(fig, d, True, True, None),
      RuntimeError)
def _(d):
    fibres = d["EleFiberData"]
    h = Hook(lambda: fibres.clear())
    fibres[1], fibres[2] = FlatList([], h), FlatList([], h)
    return [h]


@case("legend: a node tag's == empties NodesTags", lambda fig, d: T._PlotLegend(fig, d, True, True, None))
def _(d):
    h = Hook(lambda: d["NodesTags"].clear())
    tagged(d, "NodesTags", h)
    return [h]


# ---------------------------------------------------------- integration points, fibres, axes

@case("integration points: a location's str() empties the locations", lambda fig, d: T._PlotIPoints(fig, d),
      RuntimeError)
def _(d):
    locs = d["EleSectionLocations"]
    h = Hook(lambda: [c.clear() for c in (locs[1], locs)])
    locs[1] = [Num(v, h) for v in locs[1]]
    return [h]


@case("integration points: an element tag's hash empties EleTagNodes and the weights",
      lambda fig, d: T._PlotIPoints(fig, d))
def _(d):
    h = Hook(cleared(d["EleTagNodes"], d["EleIPWeights"], d["EleSectionTag"]))
    tagged(d, "EleSectionLocations", h)
    return [h]


@case("fibres: a fibre value's float() empties the fibre list and EleFiberData",
      lambda fig, d: T._PlotFiberSection(fig, d))
def _(d):
    fibres = d["EleFiberData"]
    h = Hook(lambda: [c.clear() for c in (fibres[1], fibres)])
    fibres[1] = [Num(v, h) for v in fibres[1]]
    return [h]


@case("fibres: a material tag's hash empties the fibre list", lambda fig, d: T._PlotFiberSection(fig, d))
def _(d):
    flat = d["EleFiberData"][1]
    h = Hook(lambda: flat.clear(), times=3)
    flat[3::6] = [Tag(m, h) for m in flat[3::6]]
    return [h]


@case("local axes: an axis component's float() empties EleAxis", lambda fig, d: T._PlotQuivers(fig, d, 0.5))
def _(d):
    axes = d["EleAxis"]
    h = Hook(lambda: [c.clear() for a in list(axes.values()) for c in (*a, a)] + [axes.clear()])
    axes[1] = [[Num(v, h) for v in a] for a in axes[1]]
    return [h]


# ------------------------------------------------------------------------------- the walks

@pytest.mark.parametrize("name", list(CASES))
def test_layer_walks_survive_python_code_that_changes_them(name):
    prepare, call, expect = CASES[name]
    data = model()
    hooks = prepare(data)
    for h in hooks:
        h.armed = True
    fig = go.FigureWidget() if "Update" in name else go.Figure()
    try:
        call(fig, data)
        got = None
    except SystemError:  # an internal error: the C++ handed Python something broken
        raise
    except Exception as e:  # noqa: BLE001 - any Python exception is a sound end
        got = type(e)
    assert all(h.fired for h in hooks), "the walk never reached the hostile object"
    if expect is not None:
        assert got is expect


# ------------------------------------------------------------------ the commands' options

def empty_call_keywords(name):
    """Empties every dict that holds `name`, once the call's own keyword dict (the one with
    `plotmode`) is among them: the call's keywords and the command's copy of them."""
    holders = [r for r in gc.get_referrers(name) if type(r) is dict and any(k is name for k in r)]
    if not any("plotmode" in d for d in holders):
        return False
    for d in holders:
        d.clear()
    return True


@pytest.mark.parametrize("where", ["__hash__", "__eq__"])
def test_keyword_names_that_empty_the_call_keywords(capsys, monkeypatch, where):
    # a str subclass as a keyword name whose own code empties every dict holding it (and so
    # drops the last reference to its value) while the command binds its arguments (hash) or
    # looks for keywords outside its options (==)
    monkeypatch.setattr(Ambrel, "_GetOpsData", lambda *a, **k: 1 / 0)
    fired = []

    def hook(self, method):
        if method == where and not fired and empty_call_keywords(self):
            fired.append(method)

    class Key(str):
        def __hash__(self):
            hook(self, "__hash__")
            return str.__hash__(self)

        def __eq__(self, other):
            hook(self, "__eq__")
            return str.__eq__(self, other)

    Ambrel.Ambrel(**{Key("colours"): [object() for _ in range(3)]}, plotmode=4)
    assert fired
    assert capsys.readouterr().out.endswith("Err: Error in reading data from OpenSees or TCL data file\n")


def test_style_tags_that_grow_their_own_list():
    # hashing a tag appends to the tag list: the colours pair with the tags as first read
    tags, sized = [], []
    hooks = [Hook(lambda: tags.append(len(tags) + 100), times=50), Hook(lambda: sized.append(len(sized)), times=50)]
    tags += [Tag(1, hooks[0]), Tag(2, hooks[0])]
    sized += [Tag(1, hooks[1]), Tag(2, hooks[1])]
    for h in hooks:
        h.armed = True
    got = Ambrel._ChromeProbe(None, 4, Nodes_color_tag=tags, Nodes_color=["red", "blue"], Nodes_Size_tag=sized,
                              Nodes_Size=[1, 2])
    assert all(h.fired for h in hooks)
    assert got["nodes_tag_color_dict"] == {1: "red", 2: "blue"} and got["nodes_tag_size_dict"] == {1: 1, 2: 2}


def test_scene_ranges_from_coordinates_that_empty_their_dict(monkeypatch):
    data = model()
    h = Hook(lambda: data["NodeCoordDict"].clear())
    numbers(data, "NodeCoordDict", h, [1, 2])
    h.armed = True
    monkeypatch.setattr(Ambrel, "_GetOpsData", lambda *a, **k: data)
    # The finiteness check reads the numbers before the ranges do: the ranges then meet a
    # dict with no nodes left, or, read first, a dict that changed under them.
    with pytest.raises((RuntimeError, ValueError), match="changed size during iteration|has no nodes"):
        Ambrel.Ambrel(plotmode=4)
    assert h.fired


def test_live_update_from_coordinates_that_empty_their_dict(monkeypatch, fresh_vigilan):
    monkeypatch.setattr(Vigilan, "_disp", lambda fig: None)
    data = model()
    del data["NodeCoordDispDict"], data["NodeDispDict"]
    monkeypatch.setattr(Vigilan, "_GetOpsData", lambda *a, **k: data)
    Vigilan.VigilanObj(7, show_constrained=True)
    moved = {k: v for k, v in model().items() if k in ("NodeCoordDispDict", "NodeDispDict", "DofNumb")}
    h = Hook(lambda: moved["NodeCoordDispDict"].clear())
    numbers(moved, "NodeCoordDispDict", h, [1, 2])
    h.armed = True
    monkeypatch.setattr(Vigilan, "_GetOpsDisp", lambda *a, **k: moved)
    # As for the model figure: the finiteness check may empty the dict before the ranges read it.
    # (min()'s own message: "arg is an empty sequence" before Python 3.12, "iterable argument is empty" since)
    with pytest.raises((RuntimeError, ValueError),
                       match="changed size during iteration|empty sequence|iterable argument is empty"):
        Vigilan.VigilanUpdate()
    assert h.fired
