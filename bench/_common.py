"""What the benchmark scripts share: the timer, the openseespy models they measure on and the gap
form of an in-place update's columns."""

import time

import numpy as np
import openseespy.opensees as ops


def best(f, repeat, setup=None):
    """The shortest of `repeat` runs of f(), in seconds; setup() runs untimed before each."""
    t = float("inf")
    for _ in range(repeat):
        if setup:
            setup()
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def grid_frame(side, storeys, bay_y=5.0, storey_mass=None):
    """A 3-D frame of elastic beam-columns on a side x side plan grid (bays 5.0 in x, `bay_y` in y,
    storeys 3.0 high), fixed at the base; `storey_mass`, if given, is put on every node above it.
    Node tags run along x, then y, then up from 1. Returns the number of elements."""
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    ops.geomTransf("Linear", 2, 0.0, 0.0, 1.0)

    def tag(i, j, k):
        return 1 + i + side * (j + side * k)

    for k in range(storeys + 1):
        for j in range(side):
            for i in range(side):
                ops.node(tag(i, j, k), 5.0 * i, bay_y * j, 3.0 * k)
                if k == 0:
                    ops.fix(tag(i, j, k), 1, 1, 1, 1, 1, 1)
                elif storey_mass:
                    ops.mass(tag(i, j, k), *storey_mass)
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


def static_step(system):
    """One linear static load step of the loads already applied, solved by `system`."""
    ops.constraints("Plain")
    ops.numberer("RCM")
    ops.system(system)
    ops.test("NormDispIncr", 1e-8, 10)
    ops.algorithm("Linear")
    ops.integrator("LoadControl", 1.0)
    ops.analysis("Static")
    ops.analyze(1)


def none_gaps(v):
    """A ready column as an in-place update must hand it: None at the separator rows (NaN), since
    a widget figure sends it to the browser as JSON, which has no NaN; one object array, as the
    update hands it. Colours and other values are left as they are."""
    if isinstance(v, dict) or isinstance(v, str):
        return v
    try:
        a = np.asarray(v, dtype=float)
    except (TypeError, ValueError):
        return v
    gaps = np.isnan(a)
    if a.ndim != 1 or not gaps.any():
        return v
    o = a.astype(object)
    o[gaps] = None
    return o
