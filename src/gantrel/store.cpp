// The stored model: plain Python classes whose methods answer the solver's
// queries from the user's own dictionaries (never copies).
#include "gantrel/store.hpp"

#include "common/pysem.hpp"
#include "common/snapshot.hpp"

namespace gantrel {

namespace {

const char *const kAttributes[] = {
    "nodeTagsList",      "eleTagsList",         "nodeCoordDict",
    "eleNodesDict",      "nodeDispDict",        "nodeEigenvectorDict",
    "eigenValuesDict",   "sectionLocationDict", "eleResponseDisct",
};

py::object plain_class(py::module_ &m, const char *name) {
    py::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["__qualname__"] = name;
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject *>(&PyType_Type));
    py::object cls = type(name, py::tuple(), ns);
    m.attr(name) = cls;
    return cls;
}

template <typename F, typename... Extra>
void method(py::object &cls, const char *name, F &&f, const Extra &...extra) {
    cls.attr(name) = py::cpp_function(std::forward<F>(f), py::name(name), py::is_method(cls),
                                      py::sibling(py::getattr(cls, name, py::none())), extra...);
}

// `self.<attr>[key]`: TypeError while the attribute is still None, KeyError for a missing key.
py::object lookup(py::handle self, const char *attr, py::handle key) {
    return py::reinterpret_borrow<py::object>(self.attr(attr))[key];
}

py::list eigen(py::handle self, py::handle mode) {
    py::object values = self.attr("eigenValuesDict");
    py::list out;
    if (lumora::is_none(values)) {
        PyErr_SetString(PyExc_AttributeError, "'NoneType' object has no attribute 'keys'");
        throw py::error_already_set();
    }
    py::dict d = values.cast<py::dict>();
    if (d.size() == 0) return out;
    // The dict's own lookup fails, and its KeyError carries the mode itself.
    if (!d.contains(mode)) {
        PyObject *found = PyObject_GetItem(d.ptr(), mode.ptr());
        if (!found) throw py::error_already_set();
        Py_DECREF(found);
    }
    // A key's __eq__ may change the dict: the walk keeps what it reads alive.
    lumora::for_each_item(d, [&](py::handle key, py::handle value) {
        out.append(value);
        return !lumora::eq(key, mode);
    });
    return out;
}

}  // namespace

void define_store(py::module_ &m) {
    py::object objs = plain_class(m, "_objs");
    objs.attr("BaseDataObj") = py::none();

    py::object cls = plain_class(m, "_BaseDataClass");
    // pybind11 takes any function named "__init__" for a constructor of its own
    // classes, so this one is registered under another name.
    cls.attr("__init__") = py::cpp_function(
        [](py::handle self) {
            for (const char *a : kAttributes) py::setattr(self, a, py::none());
        },
        py::name("_init"), py::is_method(cls));
    method(cls, "getNodeTags", [](py::handle self) { return py::object(self.attr("nodeTagsList")); });
    method(cls, "getEleTags", [](py::handle self) { return py::object(self.attr("eleTagsList")); });
    method(
        cls, "nodeCoord", [](py::handle self, py::handle tag) { return lookup(self, "nodeCoordDict", tag); },
        py::arg("NodeTag"));
    method(
        cls, "eleNodes", [](py::handle self, py::handle tag) { return lookup(self, "eleNodesDict", tag); },
        py::arg("eletag"));
    method(
        cls, "nodeDisp", [](py::handle self, py::handle tag) { return lookup(self, "nodeDispDict", tag); },
        py::arg("NodeTag"));
    method(
        cls, "nodeEigenvector",
        [](py::handle self, py::handle tag, py::handle mode) {
            return lookup(self, "nodeEigenvectorDict", py::make_tuple(tag, mode));
        },
        py::arg("NodeTag"), py::arg("mode_number"));
    method(cls, "eigen", &eigen, py::arg("modeNumber"));
    // A stored model has no sections, fibres, supports or rigid links.
    for (const char *name : {"sectionLocation", "sectionWeight", "sectionTag"})
        method(
            cls, name, [](py::handle, py::handle) { return py::list(); }, py::arg("eletag"));
    method(
        cls, "eleResponse", [](py::handle, py::handle, py::args) { return py::list(); }, py::arg("eletag"));
    for (const char *name : {"getRetainedNodes", "getFixedNodes"})
        method(
            cls, name, [](py::handle, py::handle) { return py::list(); }, py::arg("NodeTag") = "");
    method(
        cls, "getConstrainedNodes", [](py::handle, py::handle) { return py::dict(); },
        py::arg("NodeTag") = "");
}

}  // namespace gantrel
