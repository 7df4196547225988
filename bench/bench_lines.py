"""Two-node and zero-length element layers and their updates against the floor of plotly
building the same traces from ready arrays of the same values.

Run by hand: PYTHONPATH=build/dev/pkg python bench/bench_lines.py [elements...]
Model (hand-made model data): a 3-D frame of 100,000 two-node elements on a grid of nodes,
with a zero-length spring at every tenth joint (10,000 zero-length elements); the layers
draw with labels, hover texts, per-tag colours and shortened elements (Shrink_Size 0.9),
the zero-length update colours its nodes by three displacement limit levels. The floor of a
layer is the same trace objects built and added from the finished arrays; the floor of an
update is the same partial traces, or the same `update_traces` calls, from the finished
arrays. Each time is the best of several runs.
"""

import sys

import plotly.graph_objects as go

from bench_points import in_place_floor, partial_floor, rebuild, report
from lumora import _Tessel as T


def frame(n_elements):
    side = max(2, int(round((n_elements / 3) ** (1 / 3))) + 1)
    tag = {}
    coords = {}
    for k in range(side):
        for j in range(side):
            for i in range(side):
                t = len(tag) + 1
                tag[i, j, k] = t
                coords[t] = [3.0 * i, 3.0 * j, 2.5 * k]
    eles, e = {}, 0
    for (i, j, k), a in tag.items():
        for d in ((1, 0, 0), (0, 1, 0), (0, 0, 1)):
            b = tag.get((i + d[0], j + d[1], k + d[2]))
            if b and e < n_elements:
                e += 1
                eles[e] = [a, b]
    two_head = list(eles)
    zeros = []
    for a in list(coords)[::10][: n_elements // 10]:
        t = len(coords) + 1
        coords[t] = list(coords[a])
        e += 1
        eles[e] = [a, t]
        zeros.append(e)
    disp = {t: (0.001 * (t % 13), -0.002 * (t % 7), 0.0005 * (t % 5), 0.001 * (t % 3), 0.0, 0.0) for t in coords}
    moved = {t: (c[0] + disp[t][0], c[1] + disp[t][1], c[2] + disp[t][2]) for t, c in coords.items()}
    data = {"NodesTags": list(coords), "NodeCoordDict": coords, "EleTagNodes": eles, "AllEleNodes": list(coords),
            "TwoHeadElements": two_head, "ZeroElements": zeros}
    return data, dict(data, NodeCoordDispDict=moved, NodeDispDict=disp)


LEVELS = [[0.004, 0, 0, 0.001], [0.008, 0, 0, 0], [0.011, 0.011, 0, 0]]


def main(sizes):
    print(f"{'case':<40}{'elements':>9}{'ours ms':>11}{'floor ms':>11}{'ratio':>8}")
    for n in sizes:
        data, moved = frame(n)
        runs = 3 if n <= 20000 else 2
        ntags = data["NodesTags"][::50]
        nvalues = [f"n{t}" for t in ntags]
        etags = data["TwoHeadElements"][::50]
        evalues = [f"e{t}" for t in etags]
        ecolours = {t: "blue" for t in data["TwoHeadElements"][::3]}

        def layer(fn, fig=None):
            fig = go.Figure() if fig is None else fig
            fn(fig, data, True, True, True, ntags, nvalues, etags, evalues, True, {1: "red"}, ecolours, {2: 9},
               3, 0.9, False)
            return fig

        def plot_two(fig=None):
            return layer(T._PlotTwoHeadElements, fig)

        def plot_zero(fig=None):
            return layer(T._PlotZeroLengthElements, fig)

        cases = [("_PlotTwoHeadElements", plot_two, rebuild(plot_two())),
                 ("_PlotZeroLengthElements", plot_zero, rebuild(plot_zero()))]
        cases.append(("_UpdateTwoHeadElements (frame)", lambda: T._UpdateTwoHeadElements(None, moved),
                      partial_floor(T._UpdateTwoHeadElements(None, moved))))
        zero_pair = T._UpdateZeroLengthElement(None, moved, LEVELS)

        def zero_floor():
            t = zero_pair[1][0]
            return go.Scatter3d(x=t.x, y=t.y, z=t.z, marker=dict(color=list(t.marker.color)))
        cases.append(("_UpdateZeroLengthElement (frame)", lambda: T._UpdateZeroLengthElement(None, moved, LEVELS),
                      zero_floor))

        fig = plot_zero(plot_two())
        _, (mid, line) = T._UpdateTwoHeadElements(None, moved)
        z = zero_pair[1][0]

        def sel(name, group):
            return {"name": name, "showlegend": False, "legendgroup": group}

        mid_xyz = {k: tuple(float(v) for v in mid[k]) for k in ("x", "y", "z")}
        cases.append(("_UpdateTwoHeadElements (in place)", lambda: T._UpdateTwoHeadElements(fig, moved),
                      in_place_floor(fig, [(sel("TwoHeadElementsMiddleNodeTrace", "Frame Elements"), mid_xyz),
                                           (sel("TwoHeadElements", "Frame Elements"),
                                            {k: line[k] for k in ("x", "y", "z")})])))
        zero_props = {"x": z.x, "y": z.y, "z": z.z, "marker": {"color": list(z.marker.color)}}
        cases.append(("_UpdateZeroLengthElement (in place)",
                      lambda: T._UpdateZeroLengthElement(fig, moved, LEVELS),
                      in_place_floor(fig, [(sel("ZeroElements", "Zero Elements"), zero_props)])))

        report(cases, n, runs, fig)


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [100_000])
