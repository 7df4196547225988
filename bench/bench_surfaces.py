"""Shell and volume layers and their updates against the floor of SciPy's own
triangulation of the same point sets plus plotly building the same traces from
ready arrays.

Run by hand: PYTHONPATH=build/dev/pkg python bench/bench_surfaces.py [--small]
Models: 100,000 quadrilateral shells (a 250 x 400 grid of squares in the plane
z = 0) and 20,000 bricks (a 40 x 25 x 20 block of unit cubes). Each time is the
best of a few runs; the progress bar of the volume layer goes to stderr.
"""

import contextlib
import io
import sys

import numpy as np
import plotly.graph_objects as go
from scipy.spatial import Delaunay

from _common import best, none_gaps
from lumora import _Tessel as T

SMALL = "--small" in sys.argv
SHELL_GRID = (50, 40) if SMALL else (250, 400)
BRICK_GRID = (10, 10, 4) if SMALL else (40, 25, 20)
HOVER = dict(bgcolor="rgba(0, 0, 0, 1)", bordercolor="rgba(255, 0, 0, 1)",
             font=dict(family="Balto", size=14, color="rgba(255, 255, 255, 1)"))


def shell_model(nx, ny):
    def tag(i, j):
        return 1 + i + (nx + 1) * j

    coords = {tag(i, j): [float(i), float(j), 0.0] for j in range(ny + 1) for i in range(nx + 1)}
    elements = {}
    for j in range(ny):
        for i in range(nx):
            elements[len(elements) + 1] = [tag(i, j), tag(i + 1, j), tag(i + 1, j + 1), tag(i, j + 1)]
    return {"ShellElements": list(elements), "EleTagNodes": elements, "NodeCoordDict": coords}


def brick_model(nx, ny, nz):
    def tag(i, j, k):
        return 1 + i + (nx + 1) * (j + (ny + 1) * k)

    coords = {tag(i, j, k): [float(i), float(j), float(k)]
              for k in range(nz + 1) for j in range(ny + 1) for i in range(nx + 1)}
    elements = {}
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                b = [tag(i, j, k), tag(i + 1, j, k), tag(i + 1, j + 1, k), tag(i, j + 1, k)]
                t = [tag(i, j, k + 1), tag(i + 1, j, k + 1), tag(i + 1, j + 1, k + 1), tag(i, j + 1, k + 1)]
                elements[len(elements) + 1] = b + t
    return {"VolumeElements": list(elements), "EleTagNodes": elements, "NodeCoordDict": coords}


def displaced(data):
    out = dict(data)
    out["NodeCoordDispDict"] = {t: [c[0] + 0.01 * c[2], c[1], c[2] + 0.001 * c[0]]
                                for t, c in data["NodeCoordDict"].items()}
    return out


# ------------------------------------------------------------------ floors


def shell_arrays(data, coords):
    """Ready arrays of the shell traces: vertices, outline and per-point styles."""
    pts = np.array([[coords[n] for n in data["EleTagNodes"][e]] for e in data["ShellElements"]])
    ne, npe = pts.shape[:2]
    line = np.concatenate([pts, pts[:, :1], np.full((ne, 1, 3), np.nan)], axis=1).reshape(-1, 3)
    verts = pts.reshape(-1, 3)
    return pts, verts, line, ["black"] * len(line), np.full(len(line), 3)


def shell_floor_triangles(pts):
    tris = []
    for e, p in enumerate(pts):
        tris.extend((np.asarray(Delaunay(p[:, :2]).simplices) + 4 * e).tolist())
    return np.array(tris)


def shell_floor_layer(data):
    pts, verts, line, colours, sizes = shell_arrays(data, data["NodeCoordDict"])
    tris = shell_floor_triangles(pts)
    fig = go.Figure()
    fig.add_mesh3d(x=verts[:, 0], y=verts[:, 1], z=verts[:, 2], i=tris[:, 0], j=tris[:, 1], k=tris[:, 2],
                   color="rgba(0,150,0,0.5)", intensitymode="cell", intensity=np.zeros(len(tris)),
                   colorscale=[[0.0, "rgba(0,150,0,0.5)"], [1.0, "rgba(0,150,0,0.5)"]], showscale=False,
                   name="ShellElements", showlegend=False, legendgroup="Shell Elements")
    fig.add_scatter3d(x=line[:, 0], y=line[:, 1], z=line[:, 2], mode="lines+markers",
                      line=dict(width=2, color="black"), marker=dict(size=sizes, opacity=1, color=colours),
                      name="ShellElementsLinePoints", hoverinfo="none", hovertext="", hoverlabel=HOVER,
                      showlegend=False, legendgroup="Shell Elements")
    return fig


def shell_floor_frame(data):
    pts, verts, line, _, _ = shell_arrays(data, data["NodeCoordDispDict"])
    tris = shell_floor_triangles(pts)
    return [go.Mesh3d(x=verts[:, 0], y=verts[:, 1], z=verts[:, 2], i=tris[:, 0], j=tris[:, 1], k=tris[:, 2]),
            go.Scatter3d(x=line[:, 0], y=line[:, 1], z=line[:, 2])]


def shell_floor_in_place(fig, data):
    pts, verts, line, _, _ = shell_arrays(data, data["NodeCoordDispDict"])
    shell_floor_triangles(pts)
    fig.update_traces(x=verts[:, 0], y=verts[:, 1], z=verts[:, 2], selector=dict(name="ShellElements"))
    fig.update_traces(x=none_gaps(line[:, 0]), y=none_gaps(line[:, 1]), z=none_gaps(line[:, 2]),
                      selector=dict(name="ShellElementsLinePoints"))


def brick_arrays(data, coords):
    pts = np.array([[coords[n] for n in data["EleTagNodes"][e]] for e in data["VolumeElements"]])
    ne = len(pts)
    verts = np.concatenate([pts, np.full((ne, 1, 3), np.nan)], axis=1).reshape(-1, 3)
    # six faces of four nodes, closed and separated: 36 outline points per brick
    faces = [[0, 1, 2, 3], [0, 1, 5, 4], [0, 3, 7, 4], [1, 2, 6, 5], [2, 3, 7, 6], [4, 5, 6, 7]]
    idx = [f[n] for f in faces for n in (0, 1, 2, 3, 0)]
    loops = pts[:, idx].reshape(ne, 6, 5, 3)
    line = np.concatenate([loops, np.full((ne, 6, 1, 3), np.nan)], axis=2).reshape(-1, 3)
    return pts, verts, line, ["black"] * len(line), np.full(len(line), 3)


def brick_floor_triangles(pts):
    tris = []
    for e, p in enumerate(pts):
        s = Delaunay(p).simplices
        t = np.unique(np.concatenate([s[:, [0, 1, 2]], s[:, [1, 2, 3]], s[:, [2, 3, 0]]]), axis=0)
        tris.extend((t + 9 * e).tolist())
        tris.append([np.nan] * 3)
    return np.array(tris, dtype=float)


def brick_floor_layer(data):
    pts, verts, line, colours, sizes = brick_arrays(data, data["NodeCoordDict"])
    tris = brick_floor_triangles(pts)
    fig = go.Figure()
    c = "rgba(0, 218, 245, 0.95)"
    fig.add_mesh3d(x=verts[:, 0], y=verts[:, 1], z=verts[:, 2], i=tris[:, 0], j=tris[:, 1], k=tris[:, 2],
                   color="rgba(0, 218, 245, 0.35)", intensitymode="cell", showscale=False,
                   intensity=np.zeros(len(tris)), colorscale=[[0.0, c], [1.0, c]],
                   lighting=dict(ambient=0.9, diffuse=0.1), hoverinfo="none", hovertext="",
                   name="FilledVolumeElements", showlegend=False, legendgroup="Volume Elements")
    fig.add_scatter3d(x=line[:, 0], y=line[:, 1], z=line[:, 2], mode="lines+markers",
                      line=dict(width=1, color="black"), marker=dict(size=sizes, opacity=1, color=colours),
                      name="VolumeElements", hoverinfo="none", hovertext="", hoverlabel=HOVER,
                      showlegend=False, legendgroup="Volume Elements")
    return fig


def brick_floor_frame(data):
    pts, verts, line, _, _ = brick_arrays(data, data["NodeCoordDispDict"])
    tris = brick_floor_triangles(pts)
    return [go.Mesh3d(x=verts[:, 0], y=verts[:, 1], z=verts[:, 2], i=tris[:, 0], j=tris[:, 1], k=tris[:, 2]),
            go.Scatter3d(x=line[:, 0], y=line[:, 1], z=line[:, 2])]


def brick_floor_in_place(fig, data):
    pts, verts, line, _, _ = brick_arrays(data, data["NodeCoordDispDict"])
    brick_floor_triangles(pts)
    fig.update_traces(x=none_gaps(verts[:, 0]), y=none_gaps(verts[:, 1]), z=none_gaps(verts[:, 2]),
                      selector=dict(name="FilledVolumeElements"))
    fig.update_traces(x=none_gaps(line[:, 0]), y=none_gaps(line[:, 1]), z=none_gaps(line[:, 2]),
                      selector=dict(name="VolumeElements"))


# ------------------------------------------------------------------ runs


def layer(plot, data, gray=False):
    fig = go.Figure()
    plot(fig, data, False, True, False, [], [], [], [], False, {}, {}, {}, gray)
    return fig


def row(label, count, t_floor, t_ours):
    print(f"{label:<26} {count:>8} {t_floor:>9.3f} {t_ours:>9.3f} {t_ours / t_floor:>6.2f}")
    sys.stdout.flush()


def main():
    repeat = 3 if SMALL else 2
    print(f"{'case':<26} {'elements':>8} {'floor s':>9} {'ours s':>9} {'ratio':>6}")

    shells = displaced(shell_model(*SHELL_GRID))
    n = len(shells["ShellElements"])
    drawn = {k: v for k, v in shells.items() if k != "NodeCoordDispDict"}
    row("shell layer", n, best(lambda: shell_floor_layer(drawn), repeat),
        best(lambda: layer(T._PlotShellElements, drawn), repeat))
    row("shell update, frame", n, best(lambda: shell_floor_frame(shells), repeat),
        best(lambda: T._UpdateShellElements(None, shells), repeat))
    fig = layer(T._PlotShellElements, drawn)
    row("shell update, in place", n, best(lambda: shell_floor_in_place(fig, shells), repeat),
        best(lambda: T._UpdateShellElements(fig, shells), repeat))

    bricks = displaced(brick_model(*BRICK_GRID))
    n = len(bricks["VolumeElements"])
    drawn = {k: v for k, v in bricks.items() if k != "NodeCoordDispDict"}
    with contextlib.redirect_stderr(io.StringIO()):
        t_layer = best(lambda: layer(T._PlotVolumeElements, drawn), repeat)
        fig = layer(T._PlotVolumeElements, drawn)
    row("volume layer", n, best(lambda: brick_floor_layer(drawn), repeat), t_layer)
    row("volume update, frame", n, best(lambda: brick_floor_frame(bricks), repeat),
        best(lambda: T._UpdateVolumeElements(None, bricks), repeat))
    row("volume update, in place", n, best(lambda: brick_floor_in_place(fig, bricks), repeat),
        best(lambda: T._UpdateVolumeElements(fig, bricks), repeat))


if __name__ == "__main__":
    main()
