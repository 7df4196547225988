"""Free-node, support and rigid-link layers and their updates against the floor of plotly
building the same traces from ready arrays of the same values.

Run by hand: PYTHONPATH=build/dev/pkg python bench/bench_points.py [sizes...]
Models (hand-made model data) of 10,000 and 100,000 nodes on a grid: every second node free,
every fourth node fixed (alternately in all six and in the three translational degrees of
freedom), every tenth node retained with five constrained nodes, a two-node element on every
other pair of neighbours (so the rigid-link layer shortens element ends). The floor of a layer
is the same trace objects built and added from the finished arrays; the floor of an update is
the same partial traces, or the same `update_traces` calls, from the finished arrays. Each
time is the best of several runs.
"""

import sys

import numpy as np
import plotly.graph_objects as go

from _common import best, none_gaps
from lumora import _Tessel as T


def model(n):
    side = int(round(n ** (1 / 3))) + 1
    tags = list(range(1, n + 1))
    coords = {t: [float((t - 1) % side), float((t - 1) // side % side), float((t - 1) // side // side)] for t in tags}
    disp = {t: (c[0] + 0.01, c[1] - 0.02, c[2] + 0.005 * (t % 7)) for t, c in coords.items()}
    eles = {e: [2 * e - 1, 2 * e] for e in range(1, n // 4 + 1)}  # nodes 1..n/2 on elements
    retained = [t for t in tags if t % 10 == 0 and t + 5 <= n]
    return {
        "NodesTags": tags,
        "NodeCoordDict": coords,
        "AllEleNodes": [t for t in tags if t <= n // 2],
        "EleTagNodes": eles,
        "TwoHeadElements": list(eles),
        "FixedNodesDoFs": {t: ([1, 2, 3, 4, 5, 6] if t % 8 == 0 else [1, 2, 3]) for t in tags if t % 4 == 0},
        "RetainedNodes": retained,
        "ConstrainedNodes": {t: [t + k for k in range(1, 6)] for t in retained},
        "Ave2HEleLength": 1.0,
        "AveSVEleLength": 0,
    }, disp


def rebuild(fig):
    """The floor of a layer: its traces (and notes) built and added again from their finished values."""
    data = [(t.type, t.to_plotly_json()) for t in fig.data]
    notes = [a.to_plotly_json() for a in fig.layout.annotations]

    def floor():
        f = go.Figure()
        for kind, props in data:
            props = {k: v for k, v in props.items() if k != "type"}
            f.add_trace(getattr(go, kind.capitalize() if kind != "scatter3d" else "Scatter3d")(**props))
        for a in notes:
            f.add_annotation(**a)
    return floor


def partial_floor(pair):
    names, traces = pair
    ready = [(type(t), {k: t[k] for k in ("x", "y", "z")}) for t in traces]
    return lambda: [cls(**props) for cls, props in ready]


def in_place_floor(fig, calls):
    """`calls`: (selector, {prop: ready value}) of the updates the function makes; the values
    with their gaps as None, as the function hands them."""
    calls = [(sel, {k: none_gaps(v) for k, v in props.items()}) for sel, props in calls]
    return lambda: [fig.update_traces(selector=sel, **props) for sel, props in calls]


def restore(fig):
    """Puts the coordinates (and marker colours) of the figure as drawn back before each timed
    update: plotly compares a new value with the one in place, so every run starts alike."""
    drawn = [{k: t[k] for k in ("x", "y", "z")} for t in fig.data]
    colours = [t.marker.color if t.name == "ZeroElements" else None for t in fig.data]

    def setup():
        with fig.batch_update():
            for t, xyz, c in zip(fig.data, drawn, colours):
                t.update(xyz)
                if c is not None:
                    t.marker.color = c
    return setup


def report(cases, n, runs, fig):
    """Times each (label, ours, floor); in-place cases start from the figure as drawn."""
    reset = restore(fig)
    for label, ours, floor in cases:
        setup = reset if "in place" in label else None
        f = best(floor, runs, setup)
        o = best(ours, runs, setup)
        print(f"{label:<40}{n:>9}{o * 1e3:>11.1f}{f * 1e3:>11.1f}{o / f:>8.2f}", flush=True)


def main(sizes):
    print(f"{'case':<40}{'nodes':>9}{'ours ms':>11}{'floor ms':>11}{'ratio':>8}")
    for n in sizes:
        data, disp = model(n)
        moved = dict(data, NodeCoordDispDict=disp)
        runs = 3 if n <= 20000 else 2

        def plot_nodes(fig=None):
            fig = go.Figure() if fig is None else fig
            T._PlotNodes(fig, data, True, [10, 20], ["a", "b"], True, {1: "red", "default": "blue"}, {}, False)
            return fig

        def plot_supports(fig=None):
            fig = go.Figure() if fig is None else fig
            T._PlotSupports(fig, data, None, True)
            return fig

        def plot_rigids(fig=None):
            fig = go.Figure() if fig is None else fig
            T._PlotRigids(fig, data, 3, 0.2, [], True, True, 0.9, False)
            return fig

        cases = []
        for label, layer in (("_PlotNodes", plot_nodes), ("_PlotSupports", plot_supports), ("_PlotRigids", plot_rigids)):
            cases.append((label, layer, rebuild(layer())))

        # updates, frame form
        for label, fn, extra in (("_UpdateNodes", T._UpdateNodes, ()), ("_UpdateSupports", T._UpdateSupports, ()),
                                 ("_UpdatePlotRigids", T._UpdatePlotRigids, ([],))):
            cases.append((label + " (frame)", lambda fn=fn, extra=extra: fn(None, moved, *extra),
                          partial_floor(fn(None, moved, *extra))))

        # updates, in place, on the figure the layers drew
        fig = plot_rigids(plot_supports(plot_nodes()))
        nodes_xyz = T._UpdateNodes(None, moved)[1][0]
        sup = T._UpdateSupports(None, moved)[1]
        rig = T._UpdatePlotRigids(None, moved, [])[1][0]

        def sel(name, group):
            return {"name": name, "showlegend": False, "legendgroup": group}

        def xyz(t, as_tuple=False):
            return {k: (tuple(np.asarray(t[k]).tolist()) if as_tuple else t[k]) for k in ("x", "y", "z")}

        cases.append(("_UpdateNodes (in place)", lambda: T._UpdateNodes(fig, moved),
                      in_place_floor(fig, [(sel("NodesTrace", "Nodes"), xyz(nodes_xyz))])))
        cases.append(("_UpdateSupports (in place)", lambda: T._UpdateSupports(fig, moved),
                      in_place_floor(fig, [(sel("TransitionalSupports", "Trans-Supports"), xyz(sup[0], True)),
                                           (sel("RotationalSupports", "Rot-Supports"), xyz(sup[1], True))])))
        cases.append(("_UpdatePlotRigids (in place)", lambda: T._UpdatePlotRigids(fig, moved, []),
                      in_place_floor(fig, [(sel("Constrained", "Constrained"), xyz(rig))])))

        report(cases, n, runs, fig)


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [10_000, 100_000])
