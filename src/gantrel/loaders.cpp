// BaseData, DispData, EigenData: hand a model over as plain containers.
#include "common/pysem.hpp"
#include "gantrel/store.hpp"

namespace gantrel {

namespace {

using lumora::is_exact_dict;
using lumora::is_exact_list;

// Printed by BaseData and DispData when an argument is not an exact dict; nothing is created or
// stored then.
const char *const kNotADict = "nodeCoordDict or eleNodesDict is not a dictionary data has not been loaded Correctly";

// Gantrel's globals, read at each call so that a rebound `_objs` or `_BaseDataClass` is the one
// used.
lumora::ModuleGlobals G;

// `_objs.BaseDataObj`, created on first use by the loaders that may create it.
py::object stored_object(bool create) {
    py::object objs = G.get("_objs");
    py::object obj = objs.attr("BaseDataObj");
    // With `create` false the None stays, which EigenData reads as "BaseData never ran".
    if (lumora::is_none(obj) && create) {
        obj = G.get("_BaseDataClass")();
        objs.attr("BaseDataObj") = obj;
    }
    return obj;
}

void store_with_keys(py::handle obj, py::handle dict, const char *dict_attr, const char *keys_attr) {
    // An empty dict leaves both attributes as they stood (None at first, or earlier data).
    if (py::len(dict) == 0) return;
    obj.attr(dict_attr) = dict;
    // The user's dict itself is stored, and its keys as a list in insertion order: {3: a, 1: b}
    // gives [3, 1].
    obj.attr(keys_attr) = py::list(py::reinterpret_borrow<py::object>(dict));
}

void BaseData(py::object nodeCoordDict, py::object eleNodesDict) {
    // Both dicts are checked before the stored object is made, so a wrong type creates nothing.
    if (!is_exact_dict(nodeCoordDict) || !is_exact_dict(eleNodesDict)) {
        lumora::print(kNotADict);
        return;
    }
    py::object obj = stored_object(true);
    store_with_keys(obj, nodeCoordDict, "nodeCoordDict", "nodeTagsList");
    store_with_keys(obj, eleNodesDict, "eleNodesDict", "eleTagsList");
}

void DispData(py::object nodeDispDict) {
    if (!is_exact_dict(nodeDispDict)) {
        lumora::print(kNotADict);
        return;
    }
    // Made even for an empty dict, which then stores nothing.
    py::object obj = stored_object(true);
    if (py::len(nodeDispDict) != 0) obj.attr("nodeDispDict") = nodeDispDict;
}

void EigenData(py::object modes, py::object vectors, py::object values) {
    // Lengths first, as a chained comparison would: the third only when the first two agree.
    if (py::len(modes) != py::len(vectors) || py::len(vectors) != py::len(values)) {
        lumora::print("Err: length of entered list are not equal");
        return;
    }
    if (!is_exact_list(modes) || !is_exact_list(vectors) || !is_exact_list(values)) {
        lumora::print("Err: Entered Data are not a list");
        return;
    }
    if (py::len(modes) == 0) {
        lumora::print("Entered data are empty list!");
        return;
    }
    if (!is_exact_dict(py::reinterpret_borrow<py::list>(vectors)[0])) {
        lumora::print("Err: nodeEigenvectorDictsList content are not dictionaries");
        return;
    }
    // Not created here: the eigenvector keys below need the nodeTagsList that only BaseData sets.
    py::object obj = stored_object(false);
    if (lumora::is_none(obj)) {
        lumora::print("Using BaseData command still initial data has not been defined!");
        return;
    }
    py::dict vectorDict, valueDict;
    py::list ml = modes, vl = vectors, el = values;
    // Mode 1 with tags [5, 7] gives keys (5, 1) and (5, 7)... no: (5, 1) and (7, 1); a tag missing
    // from that mode's dict raises KeyError, and a None nodeTagsList raises TypeError.
    for (size_t i = 0; i < ml.size(); ++i) {
        py::object mode = ml[i];
        py::object modeDict = vl[i];
        valueDict[mode] = el[i];
        for (py::handle tag : obj.attr("nodeTagsList")) vectorDict[py::make_tuple(tag, mode)] = modeDict[tag];
    }
    // Set only after every mode has been read, so a failure above leaves the earlier dicts in
    // place.
    obj.attr("nodeEigenvectorDict") = vectorDict;
    obj.attr("eigenValuesDict") = valueDict;
}

}  // namespace

void define_loaders(py::module_ &m) {
    // Bound before the loaders are registered, so any call finds the module's globals.
    G.bind(m);
    // One default container each, made at load time and never stored or changed.
    m.def("BaseData", &BaseData, py::arg("nodeCoordDict") = py::dict(), py::arg("eleNodesDict") = py::dict());
    m.def("DispData", &DispData, py::arg("nodeDispDict") = py::dict());
    m.def("EigenData", &EigenData, py::arg("modeNumberList") = py::list(),
          py::arg("nodeEigenvectorDictsList") = py::list(), py::arg("EigenValuesList") = py::list());
}

}  // namespace gantrel
