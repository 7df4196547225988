"""An openseespy model that the live figure and the recorder follow step by step."""


def portal(ops):
    """A 3-D portal frame fixed at its feet, with a zero-length spring at one knee and an
    equalDOF link across the beam, loaded sideways; analyse() runs one load step."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for tag, xyz in {1: (0.0, 0.0, 0.0), 2: (4.0, 0.0, 0.0), 3: (0.0, 0.0, 3.0), 4: (4.0, 0.0, 3.0),
                     5: (4.0, 0.0, 3.0), 6: (2.0, 1.0, 3.0)}.items():
        ops.node(tag, *xyz)
    for tag in (1, 2, 5):
        ops.fix(tag, 1, 1, 1, 1, 1, 1)
    ops.fix(6, 1, 1, 1, 1, 1, 1)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    ops.geomTransf("Linear", 2, 0.0, 0.0, 1.0)
    sec = (0.01, 2.0e8, 8.0e7, 1.0e-5, 1.0e-5, 1.0e-5)
    ops.element("elasticBeamColumn", 1, 1, 3, *sec, 1)
    ops.element("elasticBeamColumn", 2, 2, 4, *sec, 1)
    ops.element("elasticBeamColumn", 3, 3, 4, *sec, 2)
    ops.uniaxialMaterial("Elastic", 1, 1000.0)
    ops.element("zeroLength", 4, 4, 5, "-mat", 1, "-dir", 1)
    ops.equalDOF(3, 4, 3)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(3, 20.0, 0.0, 0.0, 0.0, 0.0, 0.0)
    ops.constraints("Transformation")
    ops.numberer("RCM")
    ops.system("BandGeneral")
    ops.test("NormDispIncr", 1.0e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 0.25)
    ops.analysis("Static")
    return lambda: ops.analyze(1)
