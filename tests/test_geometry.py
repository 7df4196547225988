import itertools
import random

import pytest

from lumora import _Tessel as T

SQUARE = {1: (0, 0, 0), 2: (1, 0, 0), 3: (1, 1, 0), 4: (0, 1, 0)}


@pytest.fixture
def python_road(monkeypatch):
    """Rebind the kit's leaf functions to plain wrappers: every kit function then
    takes its Python road, reaching its siblings through the module globals."""
    for name in ("_Vec", "_VecProduct", "_DotPrdct", "_VecSize"):
        monkeypatch.setattr(T, name, (lambda f: lambda *a: f(*a))(getattr(T, name)))


def kinds(seq):
    return [type(v) for v in seq]


# ---------------------------------------------------------------- vector kit

def test_arithmetic_keeps_numeric_kinds():
    assert T._Vec((0, 0, 0), (1, 2, 3)) == (1, 2, 3)
    assert kinds(T._Vec((0, 0, 0), (1, 2, 3))) == [int] * 3
    assert kinds(T._Vec([0, 0.0, 0], [1, 1, 1])) == [int, float, int]
    cross = T._VecProduct(V1=(1, 0, 0), V2=(0, 1, 0))
    assert cross == (0, 0, 1) and type(cross) is tuple and kinds(cross) == [int] * 3
    assert T._VecProduct((1.0, 2.0, 3.0), (4.0, 5.0, 6.0)) == (-3.0, 6.0, -3.0)
    assert T._DotPrdct([1, 2, 3], (4, 5, 6)) == 32 and type(T._DotPrdct([1, 2, 3], (4, 5, 6))) is int
    size = T._VecSize((3, 4, 0))
    assert size == 5.0 and type(size) is float
    # only items 0..2 are read
    assert T._Vec((0, 0, 0, 9), (1, 1, 1, 5)) == (1, 1, 1)


@pytest.mark.parametrize("P, a, L, expected", [
    ((0, 5, 0), (0, 0, 0), (2, 0, 0), [0.0, 1.0, 0.0]),
    ((1, 1, 7), (0, 0, 0), (0, 0, 3), [0.7071067811, 0.7071067811, 0.0]),
    ((-1, 1, 7), (0, 0, 0), (0, 0, 3), [-0.7071067811, 0.7071067811, 0.0]),
    ((1, 0, 1), (0, 0, 0), (1, 1, 0), [0.4082482904, -0.4082482904, 0.8164965809]),
    ((3, 0.00005, 0), (0, 0, 0), (1, 0, 0), 0),
    ((3, 0.001, 0), (0, 0, 0), (1, 0, 0), [0.0, 1.0, 0.0]),
    ((1, 2, 3), (1, 2, 3), (1, 1, 1), 0),
    # whole sequences are walked: a fourth component rides along
    ((0.0, 5.0, 0.0, 0.0), (0.0, 0.0, 0.0, 0.0), (2.0, 0.0, 0.0), [0.0, 1.0, 0.0]),
])
def test_nvec(P, a, L, expected):
    got = T._NVec(P, a, L)
    assert got == expected and type(got) is type(expected)
    if expected != 0:
        assert kinds(got) == [float] * len(expected)


@pytest.mark.parametrize("plate, line, expected", [
    ([1, 2, 3, 4], [1, 2], True),
    ([1, 2, 3, 4], [1, 3], False),
    ([1, 2, 3, 4], (4, 1), True),
    ([1, 2], [1, 2], True),
    ([1, 2, 5], [1, 2], True),   # the other node lies on the line
    ([1, 2, 5, 3], [1, 2], True),
])
def test_is_side_line(plate, line, expected):
    coords = {**SQUARE, 5: (3, 0, 0)}
    before = list(plate)
    assert T._isSideLine(coords, plate, TwoLineNodes=line) is expected
    assert plate == before


class Pair:
    """A sequence with only indexing: `in` falls back to iterating it."""

    def __init__(self, *items):
        self.items = items

    def __getitem__(self, i):
        return self.items[i]


def test_is_side_line_any_sequence_of_two_tags():
    assert T._isSideLine(SQUARE, [1, 2, 3, 4], Pair(1, 2)) is True
    assert T._isSideLine(SQUARE, [1, 2, 3, 4], Pair(1, 3)) is False


def test_is_side_line_right_angle_counts_as_same_side():
    # seen from the line 1-2, node 4's normal is at a right angle to node 3's
    coords = {1: (0, 0, 0), 2: (1, 0, 0), 3: (0, 1, 0), 4: (0, 0, 1)}
    assert T._isSideLine(coords, [1, 2, 3, 4], [1, 2]) is True


@pytest.mark.parametrize("V1, V2, expected", [
    ((1, 2, 3), (2, 4, 6), True),
    ((1, 0, 0), (-2, 0, 0), True),
    ((1, 0, 0), (0, 0, 0), True),
    ((1, 0, 0), (0, 1, 0), False),
    ((1, 0, 0), (0, 1e-11, 0), True),
    ((1, 0, 0), (1, 1e-5, 0), False),
    ((1, 0, 0), (1, 1e-9, 0), True),
    ((1, 0, 0), (-1, 1e-9, 0), False),
])
def test_is_parallel(V1, V2, expected):
    assert T._isParallel(V1, V2) is expected


@pytest.mark.parametrize("call, error", [
    (lambda: T._NVec((1, 1, 1), (0, 0, 0), (0, 0, 0)), ZeroDivisionError),
    (lambda: T._NVec((1, 1, 1), (0, 0, 0), (0.0, 0.0, 0.0)), ZeroDivisionError),
    (lambda: T._isSideLine({1: (0, 0, 0), 2: (0, 0, 0), 3: (1, 1, 0)}, [1, 2, 3], [1, 2]), ZeroDivisionError),
    (lambda: T._isSideLine(SQUARE, [1, 2, 3, 9], [1, 2]), KeyError),
    (lambda: T._Vec((0, 0), (1, 1, 1)), IndexError),
    (lambda: T._VecProduct((0, 0, 0), (1, 1)), IndexError),
    (lambda: T._DotPrdct((0, 0), (1, 1)), IndexError),
    (lambda: T._VecSize([1.0, 2.0]), IndexError),
    (lambda: T._isParallel((1, 2), (1, 2, 3)), IndexError),
    (lambda: T._NVec((1e300, 0.0, 0.0), (0.0, 1e300, 0.0), (1e300, 1e300, 0.0)), OverflowError),
])
def test_vector_kit_errors_reach_the_caller(call, error):
    with pytest.raises(error):
        call()


def test_side_test_stops_before_a_missing_tag():
    # the diagonal is refused at node 4, before the missing node 9 is looked up
    assert T._isSideLine(SQUARE, [1, 2, 3, 4, 9], [1, 3]) is False


# ---------------------------------------------------------------- shell test

SQ_X, SQ_Y, SQ_Z = [0.0, 1.0, 1.0, 0.0], [0.0, 0.0, 1.0, 1.0], [0.0, 0.0, 0.0, 0.0]


@pytest.mark.parametrize("X, Y, Z, expected", [
    ([0, 0], [0, 0, 0], [0, 0, 0], (False, ["Nodes length are not equal!"])),
    ([0, 0, 0], [0, 0, 0], [0, 0], (False, ["Nodes length are not equal!"])),
    ([0, 1], [0, 0], [0, 0], (False, [])),
    ([1, 1, 1], [1, 1, 1], [1, 1, 1], (False, ["Nodes are all on each other"])),
    ([0, 0, 1], [0, 0, 0], [0, 0, 0], (False, ["Nodes are along each other and do not make a shell"])),
    ([0, 1, 2], [0, 0, 0], [0, 0, 0], (False, ["Nodes are along each other and do not make a shell"])),
    (SQ_X, SQ_Y, SQ_Z, (True, (0.0, 0.0, -1.0))),
    ([0.0, 0.0, 1.0, 1.0], [0.0, 1.0, 1.0, 0.0], SQ_Z, (True, (0.0, 0.0, 1.0))),
    (SQ_X + [0.0], SQ_Y + [1.0], SQ_Z + [1.0], (False, ["A node is not in the plane of the other nodes"])),
    # after P1, nodes on P0 or on the line P0-P1 change nothing
    (SQ_X + [0.0, 0.5], SQ_Y + [0.0, 0.0], SQ_Z + [0.0, 0.0], (True, (0.0, 0.0, -1.0))),
    # a node on that line placed before P1 becomes P1 and reverses the normal
    ([0, -1, 1, 1, 0], [0, 0, 0, 1, 1], [0, 0, 0, 0, 0], (True, (0, 0, 1))),
])
def test_is_shell(X, Y, Z, expected):
    got = T._isShell(X, Y, Z)
    assert got == expected and type(got) is tuple and type(got[1]) is type(expected[1])
    if expected[0]:
        assert kinds(got[1]) == kinds(expected[1])


def test_is_shell_keywords_and_other_sequences():
    got = T._isShell(NodesX=tuple(SQ_X), NodesY=SQ_Y, NodesZ=iter_list(SQ_Z))
    assert got == (True, (0.0, 0.0, -1.0))


class iter_list(list):
    """A list subclass: the shell test reads it through Python's own indexing."""


def test_is_shell_big_int_coordinates_stay_exact():
    # ints this large overflow a double's mantissa in the planarity products;
    # the answer must be the exact one Python ints give.
    big = 10**12
    X, Y, Z = [0, big, big, 0], [0, 0, big, big], [0, 0, 0, 1]
    assert T._isShell(X, Y, Z) == (False, ["A node is not in the plane of the other nodes"])
    flag, normal = T._isShell([0, big, big, 0], [0, 0, big, big], [0, 0, 0, 0])
    assert flag is True and normal == (0, 0, -big * big) and kinds(normal) == [int] * 3


def test_is_shell_sees_a_rebound_sibling(monkeypatch):
    calls = []

    def spy(a, b):
        calls.append((a, b))
        return False

    monkeypatch.setattr(T, "_isParallel", spy)
    # with nothing parallel, node 1 itself gives the second direction
    assert T._isShell(SQ_X, SQ_Y, SQ_Z)[0] is False
    assert calls


def _random_points(rng, n):
    """Points on a plane through random axes, some nudged off it, some on lines."""
    base = [rng.choice([0.0, rng.uniform(-5, 5)]) for _ in range(3)]
    u = [rng.choice([0.0, 1.0, rng.uniform(-1, 1)]) for _ in range(3)]
    v = [rng.choice([0.0, 1.0, rng.uniform(-1, 1)]) for _ in range(3)]
    pts = []
    for _ in range(n):
        s, t = rng.choice([0.0, 1.0, 0.5, rng.uniform(-2, 2)]), rng.choice([0.0, 1.0, rng.uniform(-2, 2)])
        p = [base[i] + s * u[i] + t * v[i] for i in range(3)]
        if rng.random() < 0.2:
            p[rng.randrange(3)] += rng.choice([1e-12, 1e-9, 1e-6, 1e-3])
        pts.append(p)
    return pts


def _random_int_points(rng):
    """Large ints, the most the C++ road takes, on a plane or one step off it."""
    while True:
        p0, p1, p2 = ([rng.randint(-1024, 1024) for _ in range(3)] for _ in range(3))
        p3 = [p1[i] + p2[i] - p0[i] + rng.choice([0, 0, 1, -1]) for i in range(3)]
        if all(abs(c) <= 2048 for c in p3):
            return [p0, p1, p2, p3]


def test_both_roads_agree(request):
    """The C++ road must give exactly what the Python road gives."""
    rng = random.Random(7)
    cases = [_random_points(rng, rng.choice([3, 4, 4, 6, 8])) for _ in range(300)]
    cases += [_random_int_points(rng) for _ in range(100)]

    def answers():
        out = []
        for pts in cases:
            X, Y, Z = (list(c) for c in zip(*pts))
            out.append(T._isShell(X, Y, Z))
            coords = dict(enumerate(pts))
            for a, b in itertools.permutations(range(min(len(pts), 4)), 2):
                out.append(T._isParallel(T._Vec(pts[0], pts[a]), T._Vec(pts[0], pts[b])))
                try:
                    out.append(T._NVec(pts[a], pts[0], T._Vec(pts[0], pts[b])))
                    out.append(T._isSideLine(coords, list(coords), [a, b]))
                except ZeroDivisionError:
                    out.append("ZeroDivisionError")
        return out

    fast = answers()
    request.getfixturevalue("python_road")
    assert answers() == fast


# ---------------------------------------------------------------- shell triangulation

@pytest.mark.parametrize("points, plane", [
    ([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], (0, 1)),       # VP (0, 0, 1)
    ([(0, 2, 0), (1, 2, 0), (1, 2, 1), (0, 2, 1)], (0, 2)),       # VP (0, -1, 0)
    ([(3, 0, 0), (3, 1, 0), (3, 1, 1)], (1, 2)),                  # VP (1, 0, 0)
    ([(0, 0, 0), (1, 1, 0), (1, 1, 1), (0, 0, 1)], (1, 2)),       # the vertical plane x = y
    ([(0, 0, 0), (1, 0, 0), (0, 1e-6, 1)], (0, 1)),           # tiny z component: still (x, y)
    ([[0.0, 0.0, 0.0], [0.0, 0.0, 0.0], [2.0, 0.0, 0.0], [0.0, 0.0, 0.0], [2.0, 3.0, 0.0]], (0, 1)),
])
def test_shell_simplices_projects_and_triangulates(points, plane, monkeypatch):
    seen = []
    real = T._Delaunay

    def spy(pts2d):
        seen.append(pts2d)
        return real(pts2d)

    monkeypatch.setattr(T, "_Delaunay", spy)
    before = [list(p) for p in points]
    got = T.ShellSimplices(Points3D=points)
    assert seen == [[[p[plane[0]], p[plane[1]]] for p in points]]
    assert got == real(seen[0]).simplices.tolist()
    assert all(type(t) is list and kinds(t) == [int] * 3 for t in got)
    assert [list(p) for p in points] == before


def test_shell_simplices_square_uses_every_corner():
    got = T.ShellSimplices([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    assert len(got) == 2 and {i for t in got for i in t} == {0, 1, 2, 3}


@pytest.mark.parametrize("points, lines", [
    ([(1, 1, 1)], ["Error: all shell points are located on each other", "Error: all shell points are in a line"]),
    # a tuple never equals a list: the second point is point2, though no direction
    ([(1, 1, 1), [1, 1, 1]], ["Error: all shell points are in a line"]),
    ([(1, 1, 1), (1, 1, 1), (1, 1, 1)], ["Error: all shell points are located on each other"]),
    ([(0, 0, 0), (1, 0, 0), (2, 0, 0)], ["Error: all shell points are in a line"]),
    ([(0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 1.5, 0.0)], ["Error: all shell points are in a line"]),
])
def test_shell_simplices_degenerate_points(points, lines, capsys):
    with pytest.raises(Exception):
        T.ShellSimplices(points)
    assert capsys.readouterr().out.splitlines() == lines


def test_shell_simplices_empty_raises_index_error(capsys):
    with pytest.raises(IndexError):
        T.ShellSimplices([])
    assert capsys.readouterr().out == ""


# ---------------------------------------------------------------- solid faces and perimeters

CUBE = {1: (0, 0, 0), 2: (1, 0, 0), 3: (1, 1, 0), 4: (0, 1, 0), 5: (0, 0, 1), 6: (1, 0, 1), 7: (1, 1, 1), 8: (0, 1, 1)}
CUBE_FACES = [[1, 2, 3, 4], [1, 2, 5, 6], [1, 4, 5, 8], [2, 3, 6, 7], [3, 4, 7, 8], [5, 6, 7, 8]]


def turned(coords, angle=0.4, shear=0.3):
    import math

    c, s = math.cos(angle), math.sin(angle)
    return {k: [c * x - s * y + shear * z, s * x + c * y + 0.1 * z, z + 0.2 * x] for k, (x, y, z) in coords.items()}


@pytest.mark.parametrize("coords, elenodes, faces", [
    (CUBE, [1, 2, 3, 4, 5, 6, 7, 8], CUBE_FACES),
    (turned(CUBE), [1, 2, 3, 4, 5, 6, 7, 8], CUBE_FACES),
    ({1: (0, 0, 0), 2: (1, 0, 0), 3: (0, 1, 0), 4: (0, 0, 1)}, [1, 2, 3, 4],
     [[1, 2, 3], [1, 2, 4], [1, 3, 4], [2, 3, 4]]),
    (CUBE, [1, 2], []),
    # a brick collapsed into a wedge repeats two tags; the repeats ride along
    ({1: (0, 0, 0), 2: (1, 0, 0), 3: (0, 1, 0), 5: (0, 0, 1), 6: (1, 0, 1), 7: (0, 1, 1)}, [1, 2, 3, 3, 5, 6, 7, 7],
     [[1, 2, 3], [1, 2, 5, 6], [1, 3, 5, 7, 7], [2, 3, 6, 7, 7], [5, 6, 7]]),
])
def test_find_side_plates(coords, elenodes, faces, capsys):
    assert T._FindSidePlates(coords, elenodes=elenodes) == faces
    assert capsys.readouterr().out == ""


def test_find_side_plates_missing_tag_raises_key_error():
    with pytest.raises(KeyError):
        T._FindSidePlates(CUBE, [1, 2, 3, 9])


def test_find_side_plates_sees_rebound_combinations(monkeypatch):
    calls = []

    def combos(seq, r):
        calls.append((list(seq), r))
        return itertools.combinations(seq, r)

    monkeypatch.setattr(T, "_combinations", combos)
    assert T._FindSidePlates(CUBE, list(CUBE)) == CUBE_FACES
    assert calls == [(list(CUBE), 3)]


@pytest.mark.parametrize("elenodes, expected", [
    ([1, 2, 3, 5], True),
    ([1, 2, 3, 4, 5], False),   # node 4 in the plane counts as the positive side, node 5 is below
    ([1, 2, 3, 4], True),
])
def test_is_outside_plate(elenodes, expected):
    coords = {1: (0, 0, 0), 2: (1, 0, 0), 3: (0, 1, 0), 4: (1, 1, 0), 5: (0, 0, 1)}
    assert T._isOutsidePlate(coords, elenodes, PlateNodes=[1, 2, 3]) is expected


def test_is_outside_plate_on_a_line_prints_both_lists(capsys):
    coords = {1: (0, 0, 0), 2: (1, 0, 0), 3: (2, 0, 0), 4: (0, 1, 0)}
    assert T._isOutsidePlate(coords, (1, 2, 3), [1, 2, 3]) is True
    with pytest.raises(ValueError):
        T._isOutsidePlate(coords, [1, 2, 3, 4], [1, 2, 3])
    assert capsys.readouterr().out.splitlines() == ["(1, 2, 3) [1, 2, 3]", "[1, 2, 3, 4] [1, 2, 3]"]


# a 2 x 2 face with its four midside nodes
QUAD8 = {1: (0, 0, 0), 2: (2, 0, 0), 3: (2, 2, 0), 4: (0, 2, 0),
         5: (1, 0, 0), 6: (2, 1, 0), 7: (1, 2, 0), 8: (0, 1, 0)}


@pytest.mark.parametrize("coords, plate, perimeter", [
    (CUBE, [1, 2, 3, 4], [1, 2, 3, 4, 1]),
    (CUBE, [1, 3, 2, 4], [1, 2, 3, 4, 1]),
    (CUBE, [5, 6, 7, 8], [5, 6, 7, 8, 5]),
    (QUAD8, [1, 2, 3, 4, 5, 6, 7, 8], [1, 5, 2, 6, 3, 7, 4, 8, 1]),
    (QUAD8, [5, 3, 1, 7, 2, 8, 4, 6], [5, 1, 8, 4, 7, 3, 6, 2, 5]),
    ({1: (0, 0, 0), 2: (1, 0, 0), 3: (0, 1, 0)}, (3, 2, 1), [3, 1, 2, 3]),
])
def test_sort_premeter_nodes(coords, plate, perimeter, capsys):
    assert T._SortPremeterNodes(coords, PlateNodes=plate) == perimeter
    assert capsys.readouterr().out == ""


def test_sort_premeter_nodes_stuck_walk_prints_and_closes(capsys):
    skew = {1: [1.0, 0.0, 0.0], 2: [1.0, 1.0, 1.0], 3: [1.0, 0.0, 1.0], 4: [0.0, 1.0, 2.0], 5: [2.0, 0.0, 2.0]}
    assert T._SortPremeterNodes(skew, [1, 2, 3, 4, 5]) == [1, 3, 1]
    assert capsys.readouterr().out.splitlines() == ["error for dis=[]! [1, 2, 3, 4, 5]"]


def test_sort_premeter_nodes_skips_visited_partners(monkeypatch, capsys):
    # node 1 has side partners 2, 3 and 4 at distances 1, 2 and 1; 4 is visited first
    coords = {4: (0, 1, 0), 1: (0, 0, 0), 2: (1, 0, 0), 3: (2, 0, 0)}
    sides = {(4, 1), (1, 4), (1, 2), (2, 1), (1, 3), (3, 1), (2, 3), (3, 2)}
    monkeypatch.setattr(T, "_isSideLine", lambda c, plate, TwoLineNodes: tuple(TwoLineNodes) in sides)
    assert T._SortPremeterNodes(coords, [4, 1, 2, 3]) == [4, 1, 2, 3, 4]
    # a walk with no way on
    sides.clear()
    sides.update({(1, 2), (2, 1), (3, 4), (4, 3)})
    assert T._SortPremeterNodes(coords, [1, 2, 3, 4]) == [1, 2, 1]
    assert capsys.readouterr().out.splitlines() == ["error for dis=[]! [1, 2, 3, 4]"]
    sides.clear()
    with pytest.raises(IndexError):
        T._SortPremeterNodes(coords, [1, 2, 3, 4])


def _random_solid(rng):
    shape = rng.choice(["hex", "tet", "wedge", "cloud"])
    if shape == "hex":
        base = {k: list(v) for k, v in CUBE.items()}
    elif shape == "tet":
        base = {1: [0, 0, 0], 2: [1, 0, 0], 3: [0, 1, 0], 4: [0, 0, 1]}
    elif shape == "wedge":
        base = {1: [0, 0, 0], 2: [1, 0, 0], 3: [0, 1, 0], 4: [0, 0, 1], 5: [1, 0, 1], 6: [0, 1, 1]}
    else:
        base = {k: [rng.randint(0, 2) for _ in range(3)] for k in range(1, 7)}
    if rng.random() < 0.5:
        base = turned(base, rng.uniform(0, 3), rng.choice([0.0, 0.3]))
    for p in base.values():
        if rng.random() < 0.15:
            p[rng.randrange(3)] += rng.choice([1e-12, 1e-6, 0.1])
    return {k: [float(c) for c in v] for k, v in base.items()}


def test_face_roads_agree(request, capsys):
    """Faces and perimeters: the C++ road gives what the Python road gives, prints included."""
    rng = random.Random(11)
    solids = [_random_solid(rng) for _ in range(150)]

    def answers():
        out = []
        for coords in solids:
            try:
                faces = T._FindSidePlates(coords, list(coords))
                out.append(faces)
                for f in faces:
                    out.append(T._SortPremeterNodes(coords, f))
                out.append(T._SortPremeterNodes(coords, list(coords)))
            except Exception as e:  # degenerate clouds fail alike on both roads
                out.append(type(e).__name__)
            out.append(capsys.readouterr().out)
        return out

    fast = answers()
    request.getfixturevalue("python_road")
    assert answers() == fast


# ---------------------------------------------------------------- volume mesh

def test_meshv_cube_numbers_from_the_offset():
    pts = list(CUBE.values())
    x, y, z, I, J, K, last = T._meshv(pts)
    assert (x, y, z) == tuple([float(p[a]) for p in pts] for a in range(3))
    assert kinds(x) == [float] * 8
    assert len(I) == len(J) == len(K) and {*I, *J, *K} == set(range(8)) and last == 9
    assert all(type(v) is int for v in I + J + K) and type(last) is int
    triangles = list(zip(I, J, K))
    assert len(set(triangles)) == len(triangles)
    x10, _, _, I10, J10, K10, last10 = T._meshv(pts=pts, lasttag=10)
    assert (I10, J10, K10) == ([i + 10 for i in I], [j + 10 for j in J], [k + 10 for k in K]) and last10 == 19


def test_meshv_takes_three_faces_of_each_tetrahedron():
    pts = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    s = T._Delaunay(pts).simplices.tolist()
    assert len(s) == 1
    s0, s1, s2, s3 = s[0]
    _, _, _, I, J, K, last = T._meshv(pts, 5)
    assert sorted(zip(I, J, K)) == sorted((a + 5, b + 5, c + 5) for a, b, c in [(s0, s1, s2), (s1, s2, s3), (s2, s3, s0)])
    assert last == 3 + 5 + 2


def test_meshv_point_outside_every_tetrahedron_shortens_the_offset():
    # the repeated last point belongs to no tetrahedron
    pts = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 1)]
    x, _, _, I, J, K, last = T._meshv(pts, 0)
    assert len(x) == 5 and 4 not in {*I, *J, *K} and last == 5


def test_meshv_python_road_matches(monkeypatch):
    pts = list(turned(CUBE).values())
    fast = T._meshv(pts, 7)
    import numpy

    monkeypatch.setattr(T, "_asr", lambda a: numpy.asarray(a))
    assert T._meshv(pts, 7) == fast


def test_meshv_points_of_two_coordinates_raise_index_error():
    # a plane triangulation has no fourth corner to take
    with pytest.raises(IndexError):
        T._meshv([(0, 0), (1, 0), (0, 1), (1, 1.5)])


@pytest.mark.parametrize("pts", [
    [(0, 0, 0), (1, 0, 0), (0, 1, 0)],
    [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)],
])
def test_meshv_flat_points_raise_the_triangulation_error(pts):
    import scipy.spatial

    with pytest.raises(scipy.spatial.QhullError):
        T._meshv(pts)
