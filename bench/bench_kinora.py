"""Kinora against floors measured in the same run, on a 3-D frame of 10,000 nodes.

Run by hand: PYTHONPATH=build/dev/pkg python bench/bench_kinora.py [steps]

- Record, per step, against the same displacement queries made from a plain Python loop, plus
  json.dumps of the displacement dictionary and one append of the record to a file
  (target: within 1.3 times).
- PlotAnime with `steps` recorded steps (default 300), against plotly building the same frames
  from ready arrays: one plotly trace per moved trace, one go.Frame per step, all attached to a
  figure of the same traces (target: within 1.5 times). The output step is left out of both: the
  HTML writer is swapped for a no-op.
"""

import json
import os
import sys
import tempfile

import openseespy.opensees as ops
import plotly.graph_objects as go

from bench_collect import best
from bench_collect import build as build_frame
from lumora import Kinora

SIDE, STOREYS = 20, 24  # 20 x 20 nodes a floor, 25 floors: 10,000 nodes, 27,840 beam-columns


def build():
    elements = build_frame(SIDE, STOREYS)
    # one lateral push at the roof, so that every node has a displacement of its own
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    roof = 1 + SIDE * SIDE * STOREYS
    for node in range(roof, roof + SIDE * SIDE):
        ops.load(node, 10.0, 5.0, 0.0, 0.0, 0.0, 0.0)
    ops.constraints("Plain")
    ops.numberer("RCM")
    ops.system("UmfPack")
    ops.test("NormDispIncr", 1e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 1.0)
    ops.analysis("Static")
    ops.analyze(1)
    return ops.getNodeTags(), elements


def bench_record(tags, steps=20):
    def floor():
        with open("floor.txt", "a") as f:
            for _ in range(steps):
                f.write(json.dumps({t: ops.nodeDisp(t) for t in tags}) + "%%")

    def record():
        for _ in range(steps):
            Kinora.Record("rec.txt")

    Kinora.RecorderReset("rec.txt")
    Kinora.Record("rec.txt")  # the model is collected once per recording, outside the steps
    t_floor = best(floor, 5) / steps
    t_record = best(record, 5) / steps
    print(f"Record    per step: floor {1e3 * t_floor:8.2f} ms   Record {1e3 * t_record:8.2f} ms   "
          f"ratio {t_record / t_floor:5.2f}  (target 1.3)")


def write_steps(tags, n):
    """n records of growing displacements, in the recorder's own format."""
    base = {t: ops.nodeDisp(t) for t in tags}
    with open("HalcRecorder.txt", "w") as f:
        for s in range(n):
            a = (s + 1) / n
            f.write(json.dumps({t: [a * v for v in d] for t, d in base.items()}) + "%%")


def play(repeat):
    out = {}
    Kinora._plot = lambda fig, **kw: out.update(fig=fig)
    sys.stderr = open(os.devnull, "w")  # tqdm's bar
    try:
        t = best(lambda: Kinora.PlotAnime(3), repeat)
    finally:
        sys.stderr.close()
        sys.stderr = sys.__stderr__
    return t, out["fig"]


def bench_anime(tags, n):
    write_steps(tags, 0)
    t_model, _ = play(1)
    write_steps(tags, n)
    t_anime, fig = play(2)
    assert len(fig.frames) == n
    base = [(t.type, {k: v for k, v in t.to_plotly_json().items() if k != "type"}) for t in fig.data]
    ready = [([(t.type, {k: v for k, v in t.to_plotly_json().items() if k != "type"}) for t in f.data],
              list(f.traces), f.name) for f in fig.frames]
    classes = {"scatter3d": go.Scatter3d, "cone": go.Cone, "mesh3d": go.Mesh3d}
    figure = go.Figure(data=fig.data)

    def frames():
        return [go.Frame(data=[classes[kind](**props) for kind, props in traces], traces=numbers, name=name)
                for traces, numbers, name in ready]

    t_frames = best(lambda: figure.update(frames=frames()), 2)
    t_figure = best(lambda: go.Figure(data=[classes[k](**p) for k, p in base]).update(frames=frames()), 2)
    moved = sum(len(t.x) for t in fig.frames[0].data if t.x is not None)
    print(f"PlotAnime, {n} steps ({len(fig.frames[0].data)} moved traces, {moved} points a frame):")
    print(f"  PlotAnime {t_anime:7.2f} s, of which the undeformed model (no steps) {t_model:7.2f} s")
    print(f"  floor, plotly building the same frames          {t_frames:7.2f} s   ratio {t_anime / t_frames:6.2f}"
          "  (target 1.5)")
    print(f"  floor, plotly building the same figure, frames  {t_figure:7.2f} s   ratio {t_anime / t_figure:6.2f}")
    print(f"  frames alone: PlotAnime {t_anime - t_model:7.2f} s against {t_frames:7.2f} s   "
          f"ratio {(t_anime - t_model) / t_frames:6.2f}")


def main():
    steps = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    tags, elements = build()
    print(f"model: {len(tags)} nodes, {elements} elements")
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        bench_record(tags)
        bench_anime(tags, steps)


if __name__ == "__main__":
    main()
