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


def test_both_roads_agree(request):
    """The C++ road must give exactly what the Python road gives."""
    rng = random.Random(7)
    cases = [_random_points(rng, rng.choice([3, 4, 4, 6, 8])) for _ in range(300)]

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
