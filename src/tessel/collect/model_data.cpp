// _GetOpsData: the model-data dictionary of a model, from the data source or
// from a TCL data file, in the scene frame (vertical axis on Z).
#include <cmath>
#include <vector>

#include "common/pysem.hpp"
#include "tessel/collect/collect.hpp"
#include "tessel/collect/pycall.hpp"
#include "tessel/collect/tclfile.hpp"
#include "tessel/geometry/geometry.hpp"

namespace tessel::collect {

namespace {

// Fixed degree-of-freedom renumbering, indexed by the number 1..6: a 2-D
// model's (ux, uy, rz) into the X-Z plane, then each vertical axis into Z.
constexpr int kTwoD[7] = {0, 1, 3, 5, 4, 5, 6};
constexpr int kAxis2[7] = {0, 1, 3, 2, 4, 6, 5};
constexpr int kAxis1[7] = {0, 3, 2, 1, 6, 5, 4};

// The raw tables of a model, as the source or the file gave them.
struct Model {
    py::object NodesTags, EleTags, RetainedNodes;
    py::dict NodeCoordDict, EleTagNodes, EleSectionLocations, EleFiberData, EleAxis, EleSectionTag, EleIPWeights,
        ConstrainedNodes, FixedNodesDoFs;
    int DimNumb = 3;
};

// One number through a table; values it does not list pass unchanged.
py::object renumbered(py::handle dof, const int *table) {
    if (lumora::is_exact_int(dof)) {
        int overflow = 0;
        long v = PyLong_AsLongAndOverflow(dof.ptr(), &overflow);
        if (!overflow && v >= 1 && v <= 6) return py::int_(table[v]);
        return py::reinterpret_borrow<py::object>(dof);
    }
    for (int k = 1; k <= 6; ++k)
        if (lumora::eq(dof, py::int_(k))) return py::int_(table[k]);
    return py::reinterpret_borrow<py::object>(dof);
}

// New lists for every node: the source's own lists are left alone.
void renumber(py::dict &fixed, const int *table) {
    py::dict out;
    for (auto [tag, dofs] : fixed) {
        py::list l;
        for (py::handle d : dofs) l.append(renumbered(d, table));
        out[tag] = l;
    }
    fixed = out;
}

// Local axes into the scene frame: each non-empty vector (a, b, c) becomes
// (a, c, b) under vertical axis 2 and (c, b, a) under 1; empty ones drop out.
py::list permuted_axes(py::handle axes, int va) {
    py::list out;
    for (py::handle vec : axes) {
        Items v(vec, "an element axis must be a sequence");
        if (v.size() == 0) continue;
        if (v.size() < 3) {
            PyErr_Format(PyExc_IndexError, "element axis %R has fewer than three components", vec.ptr());
            throw py::error_already_set();
        }
        py::list p;
        if (va == 2) p.append(v.get(0)), p.append(v.get(2)), p.append(v.get(1));
        else p.append(v.get(2)), p.append(v.get(1)), p.append(v.get(0));
        out.append(p);
    }
    return out;
}

template <typename V>
py::list to_list(const V &values) {
    py::list out(values.size());
    for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
    return out;
}

Model from_source(py::handle ops, int va) {
    Model m;
    m.NodesTags = call(ops.attr("getNodeTags"));
    m.EleTags = call(ops.attr("getEleTags"));

    // Methods are looked up when first needed: the stored model has no
    // getFixedDOFs, and needs none since it names no fixed node.
    py::object getFixedDOFs;
    for (py::handle tag : call(ops.attr("getFixedNodes"))) {
        if (!getFixedDOFs) getFixedDOFs = ops.attr("getFixedDOFs");
        m.FixedNodesDoFs[tag] = call(getFixedDOFs, tag);
    }

    // Widening: a 2-D node (x, y) lies at (x, 0.0, y), a 1-D node at (x, 0.0, 0.0).
    py::object nodeCoord = ops.attr("nodeCoord");
    py::float_ zero(0.0);
    std::vector<py::object> tags;
    std::vector<std::array<py::object, 3>> xyz;
    for (py::handle tag : m.NodesTags) {
        Items c(call(nodeCoord, tag), "node coordinates must be a sequence");
        Py_ssize_t n = c.size();
        tags.push_back(py::reinterpret_borrow<py::object>(tag));
        if (n == 2) {
            xyz.push_back({c.get(0), zero, c.get(1)});
            m.DimNumb = 2;
        } else if (n == 1) {
            xyz.push_back({c.get(0), zero, zero});
            m.DimNumb = 1;
        } else if (n == 0) {
            PyErr_Format(PyExc_IndexError, "node %R has no coordinates", tag.ptr());
            throw py::error_already_set();
        } else {
            xyz.push_back({c.get(0), c.get(1), c.get(2)});
        }
    }
    if (m.DimNumb == 2) renumber(m.FixedNodesDoFs, kTwoD);
    if (va == 2) renumber(m.FixedNodesDoFs, kAxis2);
    if (va == 1) renumber(m.FixedNodesDoFs, kAxis1);
    for (size_t i = 0; i < tags.size(); ++i) {
        auto &p = xyz[i];
        if (va == 2) std::swap(p[1], p[2]);
        if (va == 1) std::swap(p[0], p[2]);
        // A tag listed twice keeps the coordinates of its first occurrence.
        int has = PyDict_Contains(m.NodeCoordDict.ptr(), tags[i].ptr());
        if (has < 0) throw py::error_already_set();
        if (!has) m.NodeCoordDict[tags[i]] = to_list(p);
    }

    m.RetainedNodes = call(ops.attr("getRetainedNodes"));
    py::object getConstrainedNodes;
    for (py::handle tag : m.RetainedNodes) {
        if (!getConstrainedNodes) getConstrainedNodes = ops.attr("getConstrainedNodes");
        m.ConstrainedNodes[tag] = call(getConstrainedNodes, tag);
    }

    py::object eleNodes, sectionLocation, eleResponse, sectionWeight, sectionTag;
    py::str section("section"), fiberData2("fiberData2"), xaxis("xaxis"), yaxis("yaxis"), zaxis("zaxis");
    for (py::handle tag : m.EleTags) {
        if (!eleNodes) {
            eleNodes = ops.attr("eleNodes"), sectionLocation = ops.attr("sectionLocation");
            eleResponse = ops.attr("eleResponse"), sectionWeight = ops.attr("sectionWeight");
            sectionTag = ops.attr("sectionTag");
        }
        m.EleTagNodes[tag] = call(eleNodes, tag);
        m.EleSectionLocations[tag] = call(sectionLocation, tag);
        m.EleFiberData[tag] = call(eleResponse, tag, section, fiberData2);
        m.EleIPWeights[tag] = call(sectionWeight, tag);
        py::list axes;
        axes.append(call(eleResponse, tag, xaxis));
        axes.append(call(eleResponse, tag, yaxis));
        axes.append(call(eleResponse, tag, zaxis));
        m.EleAxis[tag] = va == 3 ? axes : permuted_axes(axes, va);
        m.EleSectionTag[tag] = call(sectionTag, tag);
    }
    return m;
}

Model from_file(py::handle dataFile, int va) {
    TclFile file(dataFile);
    auto nodes = file.floats("%NodeCoord%");
    auto rets = file.floats("%RetConsNode%");
    auto fixed = file.ints("%nodeFixedDOFs%");
    auto eles = file.ints("%EleNode%");
    auto fibres = file.floats("%eleFiberData2%");
    auto axes = file.groups("%eleAxis%");

    Model m;
    if (nodes.tags.empty()) {
        PyErr_Format(PyExc_IndexError, "TCL data file %R holds no %%NodeCoord%% record", dataFile.ptr());
        throw py::error_already_set();
    }
    // The first node decides the dimension of the whole file; a node of
    // another count would leave the model with points that are not three
    // coordinates.
    size_t first = nodes.values[0].size();
    auto coordinates = [](size_t n) { return std::to_string(n) + (n == 1 ? " coordinate" : " coordinates"); };
    if (first < 1 || first > 3) {
        PyErr_Format(PyExc_ValueError,
                     "TCL data file %R: node %R, the first, has %s where a node has one, two or three", dataFile.ptr(),
                     nodes.tags[0].ptr(), coordinates(first).c_str());
        throw py::error_already_set();
    }
    m.DimNumb = int(first);
    for (size_t i = 0; i < nodes.tags.size(); ++i) {
        Floats c = nodes.values[i];
        if (c.size() != first) {
            PyErr_Format(PyExc_ValueError, "TCL data file %R: node %R has %s where node %R, the first, has %zu",
                         dataFile.ptr(), nodes.tags[i].ptr(), coordinates(c.size()).c_str(), nodes.tags[0].ptr(),
                         first);
            throw py::error_already_set();
        }
        if (m.DimNumb == 2) c.insert(c.begin() + 1, 0.0);
        if (m.DimNumb == 1) c.push_back(0.0), c.push_back(0.0);
        if (va == 2) std::swap(c[1], c[2]);
        if (va == 1) std::swap(c[0], c[2]);
        m.NodeCoordDict[nodes.tags[i]] = to_list(c);
    }
    m.NodesTags = to_list(nodes.tags);

    for (size_t i = 0; i < fixed.tags.size(); ++i) {
        py::list dofs;
        for (const py::object &d : fixed.values[i]) {
            int overflow = 0;
            long long n = PyLong_AsLongLongAndOverflow(d.ptr(), &overflow);
            if (overflow || n < 1 || n > 6) {
                dofs.append(d);
                continue;
            }
            if (m.DimNumb == 2) n = kTwoD[n];
            if (va == 2) n = kAxis2[n];
            if (va == 1) n = kAxis1[n];
            dofs.append(py::int_(n));
        }
        m.FixedNodesDoFs[fixed.tags[i]] = dofs;
    }
    for (size_t i = 0; i < eles.tags.size(); ++i) m.EleTagNodes[eles.tags[i]] = to_list(eles.values[i]);
    m.EleTags = to_list(eles.tags);
    for (size_t i = 0; i < fibres.tags.size(); ++i) m.EleFiberData[fibres.tags[i]] = to_list(fibres.values[i]);
    for (size_t i = 0; i < axes.tags.size(); ++i) {
        py::list groups;
        for (const Floats &g : axes.values[i]) groups.append(to_list(g));
        m.EleAxis[axes.tags[i]] = groups;
    }
    if (va != 3)
        for (const py::object &key : eles.tags) {
            if (!axes.find(key)) {
                PyErr_SetObject(PyExc_KeyError, key.ptr());
                throw py::error_already_set();
            }
            m.EleAxis[key] = permuted_axes(m.EleAxis[key], va);
        }
    m.RetainedNodes = to_list(rets.tags);
    for (size_t i = 0; i < rets.tags.size(); ++i) m.ConstrainedNodes[rets.tags[i]] = to_list(rets.values[i]);
    return m;
}

// Euclidean distance, as the square root of the sum of squares raised to 0.5.
double distance(const double *a, const double *b) {
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::pow(dx * dx + dy * dy + dz * dz, 0.5);
}

// A node's scene coordinates as doubles; the list itself is handed back for
// the shell test. `exact` is cleared when a value is no number the shell
// test's C++ reproduces exactly.
PyObject *coordinates(const py::dict &coords, PyObject *tag, double *out, bool &exact) {
    PyObject *xyz = PyDict_GetItemWithError(coords.ptr(), tag);
    if (!xyz) {
        if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, tag);
        throw py::error_already_set();
    }
    for (int k = 0; k < 3; ++k) {
        PyObject *v = PyList_GET_ITEM(xyz, k);
        if (exact && !geom::read_number(v, out[k])) exact = false;
        if (!exact) out[k] = as_double(v);
    }
    return xyz;
}

// `_isShell(XX, YY, ZZ)[0] == True` for one element: straight in C++ when the
// module's own shell test stands and the coordinates are exact numbers, else
// through the module global with the coordinate objects themselves.
bool is_shell(const std::vector<PyObject *> &points, const std::vector<double> &pts, bool exact) {
    size_t n = points.size();
    if (exact) {
        thread_local std::vector<double> x, y, z;
        x.resize(n), y.resize(n), z.resize(n);
        for (size_t i = 0; i < n; ++i) x[i] = pts[3 * i], y[i] = pts[3 * i + 1], z[i] = pts[3 * i + 2];
        return geom::is_shell(x, y, z).verdict == geom::Shell::Yes;
    }
    py::list XX(n), YY(n), ZZ(n);
    for (size_t i = 0; i < n; ++i) {
        XX[i] = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(points[i], 0));
        YY[i] = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(points[i], 1));
        ZZ[i] = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(points[i], 2));
    }
    py::object verdict = G.get("_isShell")(XX, YY, ZZ);
    return lumora::eq_true(verdict[py::int_(0)]);
}

}  // namespace

py::dict get_ops_data(py::handle dataFile, py::handle VerticalAxis) {
    PauseCycleCollector pause;
    py::object ops = data_source();
    int va = vertical_axis(VerticalAxis);
    Model m = queries_source(dataFile) ? from_source(ops, va) : from_file(dataFile, va);

    // One pass over the elements: distinct nodes, classes and sizes. Every table walked here
    // was built by this call and reaches no Python code; the node lists inside EleTagNodes are
    // the source's own, so each is read through a snapshot (Items), since a tag's __hash__ or a
    // coordinate's __float__ may change it. `points` borrows coordinate lists of NodeCoordDict.
    py::dict distinct;
    py::list zero, two, shells, volumes;
    double sum2 = 0.0, sumSV = 0.0;
    bool any2 = false, anySV = false;
    bool ownShellTest = geom::own("_isShell");
    std::vector<double> pts;
    std::vector<PyObject *> points;
    PyObject *tag, *nodes;
    Py_ssize_t pos = 0;
    while (PyDict_Next(m.EleTagNodes.ptr(), &pos, &tag, &nodes)) {
        Items n(nodes, "element nodes must be a sequence");
        pts.resize(3 * n.size());
        points.resize(n.size());
        bool exact = ownShellTest;
        for (Py_ssize_t i = 0; i < n.size(); ++i) {
            if (PyDict_SetItem(distinct.ptr(), n[i], Py_None) < 0) throw py::error_already_set();
            points[i] = coordinates(m.NodeCoordDict, n[i], &pts[3 * i], exact);
        }
        if (n.size() == 2) {
            sum2 += distance(&pts[0], &pts[3]);
            any2 = true;
            bool same = pts[0] == pts[3] && pts[1] == pts[4] && pts[2] == pts[5];
            (same ? zero : two).append(tag);
            continue;
        }
        if (n.size() == 0) {
            PyErr_Format(PyExc_ValueError, "element %R has no nodes", tag);
            throw py::error_already_set();
        }
        // Bounding-box diagonal; comparisons as Python's min() and max() make them.
        double lo[3] = {pts[0], pts[1], pts[2]}, hi[3] = {pts[0], pts[1], pts[2]};
        for (Py_ssize_t i = 0; i < n.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                double v = pts[3 * i + k];
                if (v < lo[k]) lo[k] = v;
                if (v > hi[k]) hi[k] = v;
            }
        sumSV += distance(lo, hi);
        anySV = true;
        (is_shell(points, pts, exact) ? shells : volumes).append(tag);
    }
    // Averages stay the integer 0 when nothing was summed, 0.0 when only zeros were.
    size_t nSV = shells.size() + volumes.size();
    if (sum2 != 0.0 && two.size()) sum2 /= double(two.size());
    if (sumSV != 0.0 && nSV) sumSV /= double(nSV);

    py::dict d;
    d["NodesTags"] = m.NodesTags;
    d["NodeCoordDict"] = m.NodeCoordDict;
    d["EleTagNodes"] = m.EleTagNodes;
    d["EleTags"] = m.EleTags;
    d["EleSectionLocations"] = m.EleSectionLocations;
    d["EleFiberData"] = m.EleFiberData;
    d["EleAxis"] = m.EleAxis;
    d["AllEleNodes"] = py::list(distinct);
    d["ZeroElements"] = zero;
    d["TwoHeadElements"] = two;
    d["ShellElements"] = shells;
    d["VolumeElements"] = volumes;
    d["DimNumb"] = py::int_(m.DimNumb);
    d["EleSectionTag"] = m.EleSectionTag;
    d["EleIPWeights"] = m.EleIPWeights;
    d["RetainedNodes"] = m.RetainedNodes;
    d["ConstrainedNodes"] = m.ConstrainedNodes;
    d["FixedNodesDoFs"] = m.FixedNodesDoFs;
    d["Ave2HEleLength"] = any2 ? py::object(py::float_(sum2)) : py::object(py::int_(0));
    d["AveSVEleLength"] = anySV ? py::object(py::float_(sumSV)) : py::object(py::int_(0));
    return d;
}

}  // namespace tessel::collect
