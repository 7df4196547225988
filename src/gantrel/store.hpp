#pragma once
#include <pybind11/pybind11.h>

namespace gantrel {
namespace py = pybind11;

// Builds the plain classes `_objs` and `_BaseDataClass` and the three loaders in `m`.
void define_store(py::module_ &m);
void define_loaders(py::module_ &m);

}  // namespace gantrel
