"""A linear static analysis under a growing load, ready for step-by-step recording."""


def static_push(ops, loads, step=0.1):
    """One plain pattern of nodal `loads` {node: six components}, analysed `step` at a time."""
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    for node, load in loads.items():
        ops.load(node, *load)
    ops.constraints("Transformation")
    ops.numberer("RCM")
    ops.system("BandGeneral")
    ops.test("NormDispIncr", 1e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", step)
    ops.analysis("Static")
