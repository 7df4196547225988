"""Small openseespy models, stored models and recorder files, and a recording data source, shared by
the tests."""

from lumora import Gantrel


def portal_2d(ops):
    """Two columns of height 3 and a beam of span 4, both feet fixed."""
    ops.model("basic", "-ndm", 2, "-ndf", 3)
    for tag, xy in {1: (0.0, 0.0), 2: (0.0, 3.0), 3: (4.0, 3.0), 4: (4.0, 0.0)}.items():
        ops.node(tag, *xy)
    ops.fix(1, 1, 1, 1)
    ops.fix(4, 1, 1, 1)
    ops.geomTransf("Linear", 1)
    for tag, (i, j) in {1: (1, 2), 2: (2, 3), 3: (3, 4)}.items():
        ops.element("elasticBeamColumn", tag, i, j, 0.1, 2e8, 1e-3, 1)


def diaphragm_3d(ops):
    """One storey of four columns whose tops are tied to a retained centre node."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    feet = {1: (0.0, 0.0), 2: (6.0, 0.0), 3: (6.0, 4.0), 4: (0.0, 4.0)}
    for tag, (x, y) in feet.items():
        ops.node(tag, x, y, 0.0)
        ops.node(tag + 10, x, y, 3.0)
        ops.fix(tag, 1, 1, 1, 1, 1, 1)
    ops.node(20, 3.0, 2.0, 3.0)
    ops.fix(20, 0, 0, 1, 1, 1, 0)
    ops.rigidDiaphragm(3, 20, 11, 12, 13, 14)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    for tag in feet:
        ops.element("elasticBeamColumn", tag, tag, tag + 10, 0.2, 3e7, 1.2e7, 1e-3, 1e-3, 1e-3, 1)


def fibre_column(ops):
    """A fibre-section forceBeamColumn on a fixed foot, plus a zero-length spring at its top."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    ops.node(1, 0.0, 0.0, 0.0)
    ops.node(2, 0.0, 0.0, 3.0)
    ops.node(3, 0.0, 0.0, 3.0)
    ops.fix(1, 1, 1, 1, 1, 1, 1)
    ops.uniaxialMaterial("Elastic", 1, 2e8)
    ops.section("Fiber", 7, "-GJ", 1e6)
    ops.patch("rect", 1, 2, 2, -0.1, -0.1, 0.1, 0.1)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    ops.beamIntegration("Lobatto", 3, 7, 3)
    ops.element("forceBeamColumn", 6, 1, 2, 1, 3)
    ops.element("zeroLength", 5, 2, 3, "-mat", 1, "-dir", 1)


def slab(ops):
    """A 2 x 1 ShellMITC4 slab in the plane z = 1."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    tag = 0
    for j in range(2):
        for i in range(3):
            tag += 1
            ops.node(tag, float(i), float(j), 1.0)
    ops.section("ElasticMembranePlateSection", 1, 3e7, 0.2, 0.2, 0.0)
    ops.element("ShellMITC4", 1, 1, 2, 5, 4, 1)
    ops.element("ShellMITC4", 2, 2, 3, 6, 5, 1)


CUBE_CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]


def brick(ops, first=1, ele=1, dx=0.0):
    """One stdBrick of edge 1, its nodes numbered from `first` and moved `dx` along x."""
    ops.model("basic", "-ndm", 3, "-ndf", 3)
    for tag, (x, y, z) in enumerate(CUBE_CORNERS, first):
        ops.node(tag, dx + x, float(y), float(z))
    ops.nDMaterial("ElasticIsotropic", 1, 3e7, 0.2)
    ops.element("stdBrick", ele, *range(first, first + 8), 1)


class Source:
    """A data source that answers from plain tables and records every query, in order."""

    def __init__(self, nodes, eles=None, fixed=None, retained=None, axes=None, disp=None):
        self.nodes, self.eles = nodes, eles or {}
        self.fixed, self.retained = fixed or {}, retained or {}
        self.axes, self.disp = axes or {}, disp or {}
        self.calls = []

    def _log(self, *call):
        self.calls.append(call)

    def getNodeTags(self):
        self._log("getNodeTags")
        return list(self.nodes)

    def getEleTags(self):
        self._log("getEleTags")
        return list(self.eles)

    def getFixedNodes(self):
        self._log("getFixedNodes")
        return list(self.fixed)

    def getFixedDOFs(self, tag):
        self._log("getFixedDOFs", tag)
        return self.fixed[tag]

    def nodeCoord(self, tag):
        self._log("nodeCoord", tag)
        return self.nodes[tag]

    def getRetainedNodes(self):
        self._log("getRetainedNodes")
        return list(self.retained)

    def getConstrainedNodes(self, tag):
        self._log("getConstrainedNodes", tag)
        return self.retained[tag]

    def eleNodes(self, tag):
        self._log("eleNodes", tag)
        return self.eles[tag]

    def sectionLocation(self, tag):
        self._log("sectionLocation", tag)
        return [0.0, 1.0]

    def sectionWeight(self, tag):
        self._log("sectionWeight", tag)
        return [0.5, 0.5]

    def sectionTag(self, tag):
        self._log("sectionTag", tag)
        return [3, 3]

    def eleResponse(self, tag, *what):
        self._log("eleResponse", tag, *what)
        if what == ("section", "fiberData2"):
            return [0.1, 0.2, 0.01, 1.0]
        return self.axes.get(tag, {}).get(what[0], [])

    def nodeDisp(self, tag):
        self._log("nodeDisp", tag)
        return self.disp[tag]


# Stored models: a line of one element, and a portal frame (nodes 1 to 4, three elements).
LINE = ({1: [0.0, 0.0, 0.0], 2: [1.0, 0.0, 0.0]}, {7: [1, 2]})
PORTAL_NODES = {1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0], 3: [4.0, 0.0, 3.0], 4: [4.0, 0.0, 0.0]}
PORTAL_ELEMENTS = {1: [1, 2], 2: [2, 3], 3: [3, 4]}


def write_steps(*steps, name="HalcRecorder.txt"):
    """A recorder file holding these steps, each a {tag: displacements} dict."""
    with open(name, "w") as f:
        f.write("".join('{%s}%%%%' % ", ".join('"%d": %s' % (t, list(v)) for t, v in s.items()) for s in steps))


def trace_names(fig, frame):
    """The names of the figure's traces that an animation frame moves, in the frame's order."""
    return [fig.data[i].name for i in frame.traces]


def use(source):
    Gantrel._objs.BaseDataObj = source
    return source
