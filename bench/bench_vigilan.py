"""Live update and GIF export against their floors, measured in the same run.

    PYTHONPATH=build/dev/pkg python bench/bench_vigilan.py [--nodes 10000] [--steps 20] [--images 6]

1. VigilanUpdate per analysis step on a shell slab of about --nodes nodes, against the floor of the
   same update_traces calls on the same figure with the coordinate arrays already made.
2. PlotAnimeGif per image, against kaleido rendering the same figure alone (engine warm in both).
"""
import argparse
import os
import statistics
import tempfile
import time

import openseespy.opensees as ops
import plotly.graph_objects as go

from lumora import Kinora, Vigilan


def slab(nodes):
    """A square ShellMITC4 slab of about `nodes` nodes in the plane z = 0, fixed along its edges;
    returns the tags of the nodes that move."""
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    side = max(2, round(nodes ** 0.5))
    tag = lambda i, j: 1 + i + side * j
    edge = []
    for j in range(side):
        for i in range(side):
            ops.node(tag(i, j), float(i), float(j), 0.0)
            if i in (0, side - 1) or j in (0, side - 1):
                ops.fix(tag(i, j), 1, 1, 1, 1, 1, 1)
                edge.append(tag(i, j))
    ops.section("ElasticMembranePlateSection", 1, 3.0e7, 0.2, 0.2, 0.0)
    e = 0
    for j in range(side - 1):
        for i in range(side - 1):
            e += 1
            ops.element("ShellMITC4", e, tag(i, j), tag(i + 1, j), tag(i + 1, j + 1), tag(i, j + 1), 1)
    edge = set(edge)
    return [t for t in ops.getNodeTags() if t not in edge]


def move(free, step):
    """Displace every inner node as a growing sag would (the solver's state, not timed)."""
    for n, t in enumerate(free):
        ops.setNodeDisp(t, 3, -0.001 * step * (1 + n % 7), "-commit")
        ops.setNodeDisp(t, 1, 0.0002 * step, "-commit")


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def bench_update(nodes, steps):
    free = slab(nodes)
    count = len(ops.getNodeTags())
    Vigilan._disp = lambda fig: None
    Vigilan.VigilanObj(8)
    fig = Vigilan._figReal
    times = []
    for s in range(1, steps + 1):
        move(free, s)
        t = time.perf_counter()
        Vigilan.VigilanUpdate()
        times.append(time.perf_counter() - t)
    live = statistics.median(times)

    # The floor: the same in-place updates of the live traces, their arrays already in hand.
    moved = {"ZeroElements", "Constrained", "TwoHeadElementsMiddleNodeTrace", "TwoHeadElements", "ShellElements",
             "ShellElementsLinePoints", "FilledVolumeElements", "VolumeElements", "TransitionalSupports",
             "RotationalSupports"}
    ready = []
    for t in fig.data:
        if t.name in moved and t.showlegend is False and t.legendgroup:
            patch = dict(x=t.x, y=t.y, z=t.z)
            if t.name == "ZeroElements":
                patch["marker_color"] = t.marker.color
            ready.append((patch, dict(name=t.name, showlegend=False, legendgroup=t.legendgroup)))
    floor = best(lambda: [fig.update_traces(patch, selector=sel) for patch, sel in ready], steps)
    print(f"VigilanUpdate, {count} nodes: {live * 1e3:8.1f} ms/step   floor {floor * 1e3:8.1f} ms   "
          f"ratio {live / floor:5.2f} (target 1.5)")
    # Where the step goes: the solver queries of the data step and each Update function.
    data = Vigilan._allData
    parts = {"_GetOpsDisp": lambda: Vigilan._GetOpsDisp(data, 1, VerticalAxis=3),
             "_UpdateShellElements": lambda: Vigilan._UpdateShellElements(fig, data),
             "_UpdateSupports": lambda: Vigilan._UpdateSupports(fig, data),
             "_UpdateTwoHeadElements": lambda: Vigilan._UpdateTwoHeadElements(fig, data)}
    print("    of which " + ", ".join(f"{name} {best(f, steps) * 1e3:.1f} ms" for name, f in parts.items()))


def bench_gif(nodes, images):
    free = slab(nodes)
    Kinora.RecorderReset()
    for s in range(1, images):
        move(free, s)
        Kinora.Record()
    kept = []

    class Kept(go.Figure):
        def to_image(self, *a, **kw):
            kept.append(self)
            return super().to_image(*a, **kw)

    go_module = Kinora._go
    Kinora._go = type("go", (), {"Figure": Kept, "layout": go.layout})
    try:
        go.Figure().to_image(format="png")  # the engine is warm for both measurements
        t = time.perf_counter()
        Kinora.PlotAnimeGif(fig_width=800, fig_height=600)
        per_image = (time.perf_counter() - t) / images
    finally:
        Kinora._go = go_module
    fig = go.Figure(kept[0])
    floor = best(lambda: fig.to_image(format="png"), images)
    print(f"PlotAnimeGif, {len(ops.getNodeTags())} nodes, {images} images: {per_image * 1e3:8.1f} ms/image   "
          f"floor {floor * 1e3:8.1f} ms   ratio {per_image / floor:5.2f} (target 1.2)")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--nodes", type=int, default=10000)
    p.add_argument("--steps", type=int, default=20)
    p.add_argument("--images", type=int, default=6)
    p.add_argument("--gif-nodes", type=int, default=1000)
    a = p.parse_args()
    import plotly.io as pio

    pio.kaleido.scope.mathjax = None
    os.chdir(tempfile.mkdtemp(prefix="lumora-bench-"))
    bench_update(a.nodes, a.steps)
    bench_gif(a.gif_nodes, a.images)


if __name__ == "__main__":
    main()
