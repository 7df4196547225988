"""An openseespy model that the live figure and the recorder follow step by step."""

from collect_models import brick


def slab(ops):
    """A 3 x 2 ShellMITC4 slab in the plane z = 0, fixed at its four corners, with an edge beam from
    node 2 to node 3, an equalDOF link from node 6 to node 7 and a soft vertical zero-length spring
    from node 7 to the fixed node 13 beside it, loaded downwards at node 6; the returned analyse()
    runs one load step."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for j in range(3):
        for i in range(4):
            ops.node(1 + i + 4 * j, float(i), float(j), 0.0)
    for tag in (1, 4, 9, 12):
        ops.fix(tag, 1, 1, 1, 1, 1, 1)
    ops.section("ElasticMembranePlateSection", 1, 3.0e7, 0.2, 0.2, 0.0)
    e = 0
    for j in range(2):
        for i in range(3):
            e += 1
            n = 1 + i + 4 * j
            ops.element("ShellMITC4", e, n, n + 1, n + 5, n + 4, 1)
    ops.geomTransf("Linear", 1, 0.0, 0.0, 1.0)
    ops.element("elasticBeamColumn", 7, 2, 3, 0.01, 3.0e7, 1.2e7, 1.0e-5, 1.0e-5, 1.0e-5, 1)
    ops.node(13, 2.0, 1.0, 0.0)
    ops.fix(13, 1, 1, 1, 1, 1, 1)
    ops.uniaxialMaterial("Elastic", 1, 1.0)
    ops.element("zeroLength", 8, 7, 13, "-mat", 1, "-dir", 3)
    ops.equalDOF(6, 7, 3)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(6, 0.0, 0.0, -50.0, 0.0, 0.0, 0.0)
    ops.constraints("Transformation")
    ops.numberer("RCM")
    ops.system("BandGeneral")
    ops.test("NormDispIncr", 1.0e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 0.25)
    ops.analysis("Static")
    return lambda: ops.analyze(1)


def every_layer(ops):
    """The slab of slab() with, beside it, a stdBrick of edge 1 fixed at its base and the free
    node 20, fixed in full: a model with every kind of layer; analyse() runs one load step."""
    analyse = slab(ops)
    brick(ops, first=101, ele=9, dx=5.0)
    for tag in range(101, 105):
        ops.fix(tag, 1, 1, 1)
    ops.load(107, 0.0, 0.0, -50.0)
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    ops.node(20, -2.0, -2.0, 1.0)
    ops.fix(20, 1, 1, 1, 1, 1, 1)
    return analyse


# The guarded drawing steps of the live figure and the GIF, with the line each prints on an error.
LAYER_GUARDS = [
    ("_PlotWireShadow", "Error in Drawing Wire_Shadow model"),
    ("_PlotZeroLengthElements", "Error in Plotting ZeroLenght Elements"),
    ("_PlotTwoHeadElements", "Error in plotting Two Head Elements"),
    ("_PlotShellElements", "Error in plotting Shell elements"),
    ("_PlotVolumeElements", "Error in plotting Volume elements"),
    ("_PlotLegend", "Error in plotting Legends"),
    ("_PlotRigids", "Error in plotting constrained and retained nodes"),
    ("_PlotSupports", "Error in plotting supports"),
]


def boom(*args, **kwargs):
    raise RuntimeError("boom")
