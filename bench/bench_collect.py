"""_GetOpsData against the floor of the same solver queries made from a plain Python loop.

Run by hand: PYTHONPATH=build/dev/pkg python bench/bench_collect.py
Models: 3-D frames of square plan grids, fixed at the base, of about 1,000, 10,000 and
100,000 elastic beam-column elements, then ShellMITC4 slabs of the same sizes (every
element goes through the shell test). Each time is the best of several runs.
"""

import sys

import openseespy.opensees as ops

from _common import best, grid_frame
from lumora import _Tessel

SIZES = [(10, 4), (20, 9), (40, 21)]  # plan grid side, storeys


def build_slab(side, _):
    """A square ShellMITC4 slab of about as many elements as the frame of the same row."""
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    n = int(round((3 * side * side * _) ** 0.5))
    for j in range(n + 1):
        for i in range(n + 1):
            ops.node(1 + i + (n + 1) * j, float(i), float(j), 0.0)
    for i in range(n + 1):
        ops.fix(1 + i, 1, 1, 1, 1, 1, 1)
    ops.section("ElasticMembranePlateSection", 1, 3e7, 0.2, 0.2, 0.0)
    e = 0
    for j in range(n):
        for i in range(n):
            a = 1 + i + (n + 1) * j
            e += 1
            ops.element("ShellMITC4", e, a, a + 1, a + n + 2, a + n + 1, 1)
    return e


def floor():
    """The solver queries of one collection, answers kept, nothing else."""
    nodes, eles = ops.getNodeTags(), ops.getEleTags()
    fixed = {t: ops.getFixedDOFs(t) for t in ops.getFixedNodes()}
    coords = [ops.nodeCoord(t) for t in nodes]
    retained = {t: ops.getConstrainedNodes(t) for t in ops.getRetainedNodes()}
    rows = []
    for t in eles:
        rows.append((ops.eleNodes(t), ops.sectionLocation(t), ops.eleResponse(t, "section", "fiberData2"),
                     ops.sectionWeight(t), ops.eleResponse(t, "xaxis"), ops.eleResponse(t, "yaxis"),
                     ops.eleResponse(t, "zaxis"), ops.sectionTag(t)))
    return fixed, coords, retained, rows


def main():
    print(f"{'model':>6} {'elements':>9} {'floor s':>9} {'collect s':>10} {'ratio':>6} {'us/element':>11}")
    for kind, make, (side, storeys) in [(k, f, s) for k, f in (("frame", grid_frame), ("slab", build_slab)) for s in SIZES]:
        n = make(side, storeys)
        repeat = 7 if n < 50000 else 3
        t_floor = best(floor, repeat)
        t_collect = best(lambda: _Tessel._GetOpsData(""), repeat)
        print(f"{kind:>6} {n:>9} {t_floor:>9.4f} {t_collect:>10.4f} {t_collect / t_floor:>6.2f} {1e6 * t_collect / n:>11.2f}")
        sys.stdout.flush()
    ops.wipe()


if __name__ == "__main__":
    main()
