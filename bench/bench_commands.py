"""Ambrel, Oscilla and Bendra writing HTML, against the floor of plotly writing the same final figure.

Run by hand: PYTHONPATH=build/dev/pkg python bench/bench_commands.py [element counts...]
Models (openseespy): 3-D frames of elastic beam-columns on a square plan grid, and flat slabs of
ShellMITC4 elements, of about 10,000 and 100,000 elements by default. For each command the figure
it writes is kept; the floor is plotly rebuilding that figure from `fig.to_dict()` and writing it
with `plot`. The ratio command / floor is the cost of everything Lumora does beyond plotly's own
figure building and HTML writing; the target is 1.5 or less. Each time is the best of --repeat runs.

Oscilla is measured on a stored-model copy of the same model (its nodes and elements handed to
Gantrel, with one sway mode): from openseespy it would run the solver's eigen analysis, which takes
minutes on these models (80 s for the 10,000-element frame) and is no work of Lumora's.
"""

import argparse
import math
import os
import tempfile
import time

import openseespy.opensees as ops
import plotly.graph_objects as go
from plotly.offline import plot

from lumora import Ambrel, Bendra, Gantrel, Oscilla


def frame(target):
    """A fixed-base frame: columns plus beams in both directions, about `target` elements."""
    # per storey on an s x s grid: s*s columns and 2*s*(s-1) beams
    storeys = max(2, round((target / 3) ** (1 / 3) / 1.5))
    side = max(2, round(math.sqrt(target / storeys / 3)))
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    ops.geomTransf("Linear", 2, 0.0, 0.0, 1.0)

    def tag(i, j, k):
        return 1 + i + side * (j + side * k)

    for k in range(storeys + 1):
        for j in range(side):
            for i in range(side):
                ops.node(tag(i, j, k), 5.0 * i, 4.0 * j, 3.0 * k)
                if k == 0:
                    ops.fix(tag(i, j, k), 1, 1, 1, 1, 1, 1)
                else:
                    ops.mass(tag(i, j, k), 10.0, 12.0, 0.0, 0.0, 0.0, 0.0)
    props = (0.2, 3e7, 1.2e7, 1e-3, 1e-3, 1e-3)
    e = 0
    for k in range(1, storeys + 1):
        for j in range(side):
            for i in range(side):
                e += 1
                ops.element("elasticBeamColumn", e, tag(i, j, k - 1), tag(i, j, k), *props, 1)
                if i + 1 < side:
                    e += 1
                    ops.element("elasticBeamColumn", e, tag(i, j, k), tag(i + 1, j, k), *props, 2)
                if j + 1 < side:
                    e += 1
                    ops.element("elasticBeamColumn", e, tag(i, j, k), tag(i, j + 1, k), *props, 2)
    return e


def slab(target):
    """A square slab of four-node shells, fixed along one edge."""
    side = max(2, round(math.sqrt(target)))
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    ops.section("ElasticMembranePlateSection", 1, 3e7, 0.2, 0.2, 2.4)

    def tag(i, j):
        return 1 + i + (side + 1) * j

    for j in range(side + 1):
        for i in range(side + 1):
            ops.node(tag(i, j), 1.0 * i, 1.0 * j, 0.0)
            if i == 0:
                ops.fix(tag(i, j), 1, 1, 1, 1, 1, 1)
            else:
                ops.mass(tag(i, j), 1.0, 1.0, 1.0, 0.0, 0.0, 0.0)
    e = 0
    for j in range(side):
        for i in range(side):
            e += 1
            ops.element("ShellMITC4", e, tag(i, j), tag(i + 1, j), tag(i + 1, j + 1), tag(i, j + 1), 1)
    return e


def push():
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    for t in ops.getNodeTags():
        ops.load(t, 1.0, 0.5, -2.0, 0.0, 0.0, 0.0)
    ops.constraints("Plain")
    ops.numberer("RCM")
    ops.system("ProfileSPD")
    ops.test("NormDispIncr", 1e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 1.0)
    ops.analysis("Static")
    ops.analyze(1)


def stored_copy():
    """The current openseespy model as stored-model data, with one sway mode along x."""
    tags = ops.getNodeTags()
    nodes = {t: ops.nodeCoord(t) for t in tags}
    top = max(c[2] for c in nodes.values()) or 1.0
    Gantrel.BaseData(nodes, {e: ops.eleNodes(e) for e in ops.getEleTags()})
    Gantrel.EigenData([1], [{t: [nodes[t][2] / top + 0.1 * nodes[t][0] / (1 + nodes[t][0]), 0, 0, 0, 0, 0]
                             for t in tags}], [25.0])


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times)


def measure(name, module, call, repeat):
    """(command seconds, floor seconds) for one command; the floor writes the command's own figure."""
    kept = []
    module._plot = lambda fig, **k: kept.append(fig) or plot(fig, auto_open=False, **k)
    t_cmd = best(call, repeat)
    fig = kept[-1]

    def floor():
        again = go.Figure(fig.to_dict())
        plot(again, auto_open=False, filename=f"floor_{name}.html", image=None,
             config={"toImageButtonOptions": {"format": None, "filename": "Lumora"}, "displaylogo": False})

    return t_cmd, best(floor, repeat)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sizes", nargs="*", type=int, default=[10_000, 100_000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--kinds", nargs="*", default=["frame", "slab"])
    args = parser.parse_args()
    os.chdir(tempfile.mkdtemp(prefix="lumora-bench-"))
    print(f"{'model':>22} {'command':>8} {'seconds':>9} {'floor':>9} {'ratio':>6}")
    for kind in args.kinds:
        for size in args.sizes:
            count = {"frame": frame, "slab": slab}[kind](size)
            label = f"{kind} {count:,} elements"
            push()
            rows = [
                ("Ambrel", Ambrel, lambda: Ambrel.Ambrel(image_filename="ambrel")),
                ("Bendra", Bendra, lambda: Bendra.Bendra(scale_factor=10, image_filename="bendra")),
                ("Oscilla", Oscilla, lambda: Oscilla.Oscilla(scale_factor=2, image_filename="oscilla")),
            ]
            for name, module, call in rows:
                if module is Oscilla:
                    stored_copy()
                t_cmd, t_floor = measure(name, module, call, args.repeat)
                print(f"{label:>22} {name:>8} {t_cmd:9.3f} {t_floor:9.3f} {t_cmd / t_floor:6.2f}", flush=True)
            Gantrel._objs.BaseDataObj = None


if __name__ == "__main__":
    main()
