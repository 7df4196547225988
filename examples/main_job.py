"""Lumora's main job: a small 3-D reinforced-concrete frame with floor slabs, built and analysed in
openseespy, drawn as three stand-alone HTML figures: the model, its first mode shape and its
deformed shape under gravity and a lateral push.

    python examples/main_job.py [output folder]     (default: lumora_output)
"""
import os
import sys
from functools import partial

import openseespy.opensees as ops
from plotly.offline import plot

from lumora import Ambrel, Bendra, Oscilla

BAYS_X, BAYS_Y, STOREYS = 3, 2, 3
SPAN_X, SPAN_Y, HEIGHT = 5.0, 4.0, 3.2
E, G = 3.0e7, 1.25e7  # concrete, kN/m2


def node_tag(i, j, k):
    return 1 + i + (BAYS_X + 1) * (j + (BAYS_Y + 1) * k)


def build_frame():
    """Columns and beams as elastic beam-columns, one four-node shell slab per bay and floor."""
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for k in range(STOREYS + 1):
        for j in range(BAYS_Y + 1):
            for i in range(BAYS_X + 1):
                tag = node_tag(i, j, k)
                ops.node(tag, i * SPAN_X, j * SPAN_Y, k * HEIGHT)
                if k == 0:
                    ops.fix(tag, 1, 1, 1, 1, 1, 1)
                else:
                    ops.mass(tag, 12.0, 12.0, 0.0, 0.0, 0.0, 0.0)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)  # columns
    ops.geomTransf("Linear", 2, 0.0, 0.0, 1.0)  # beams
    ops.section("ElasticMembranePlateSection", 1, E, 0.2, 0.18, 2.4)
    column = (0.16, E, G, 0.0036, 0.0021, 0.0021)  # 0.4 x 0.4 m
    beam = (0.15, E, G, 0.0020, 0.0011, 0.0011)  # 0.3 x 0.5 m
    ele = 0
    for k in range(STOREYS):
        for j in range(BAYS_Y + 1):
            for i in range(BAYS_X + 1):
                ele += 1
                ops.element("elasticBeamColumn", ele, node_tag(i, j, k), node_tag(i, j, k + 1), *column, 1)
    for k in range(1, STOREYS + 1):
        for j in range(BAYS_Y + 1):
            for i in range(BAYS_X):
                ele += 1
                ops.element("elasticBeamColumn", ele, node_tag(i, j, k), node_tag(i + 1, j, k), *beam, 2)
        for j in range(BAYS_Y):
            for i in range(BAYS_X + 1):
                ele += 1
                ops.element("elasticBeamColumn", ele, node_tag(i, j, k), node_tag(i, j + 1, k), *beam, 2)
        for j in range(BAYS_Y):
            for i in range(BAYS_X):
                ele += 1
                ops.element("ShellMITC4", ele, node_tag(i, j, k), node_tag(i + 1, j, k), node_tag(i + 1, j + 1, k),
                            node_tag(i, j + 1, k), 1)
    return ele


def push():
    """Gravity on every floor node and a lateral push along x growing with height."""
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    for k in range(1, STOREYS + 1):
        for j in range(BAYS_Y + 1):
            for i in range(BAYS_X + 1):
                ops.load(node_tag(i, j, k), 20.0 * k, 0.0, -60.0, 0.0, 0.0, 0.0)
    ops.constraints("Plain")
    ops.numberer("RCM")
    ops.system("BandGeneral")
    ops.test("NormDispIncr", 1e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 1.0)
    ops.analysis("Static")
    ops.analyze(1)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)
    # The commands write their HTML through the module attribute `_plot`; here it writes the
    # files without opening a browser, so the job also runs on a machine without a screen.
    for module in (Ambrel, Oscilla, Bendra):
        module._plot = partial(plot, auto_open=False)

    elements = build_frame()
    print(f"model: {len(ops.getNodeTags())} nodes, {elements} elements")
    Ambrel.Ambrel(title="Lumora main job: model", image_filename="lumora_model", plot_legends=True)
    push()
    Bendra.Bendra(scale_factor=200, title="Lumora main job: deformed shape x200", image_filename="lumora_deformed",
                  plot_legends=True)
    Oscilla.Oscilla(scale_factor=20, mode_number=1, title="Lumora main job: mode shape",
                    image_filename="lumora_mode1", plot_legends=True)
    for name in ("lumora_model.html", "lumora_deformed.html", "lumora_mode1.html"):
        print("written:", os.path.abspath(name))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "lumora_output")
