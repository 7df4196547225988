// The collectors: how a model, its displacements and one of its mode shapes
// reach the figures, whatever their source (openseespy, the stored model or a
// TCL data file).
#pragma once

#include <array>

#include "tessel/tessel.hpp"

namespace tessel::collect {

// The data source of one call: the stored model when one is set, else the
// openseespy module, imported at this very moment.
py::object data_source();

// `dataFile == ""`: the source is queried; anything else names a TCL data file.
bool queries_source(py::handle dataFile);

// The model axis that becomes the scene's Z: 1 or 2, every other value 3.
int vertical_axis(py::handle value);

// `DimNumb` of a model-data dictionary as 1, 2 or 3 (0 for anything else).
int dimension(py::handle value);

// One raw node vector (displacement or mode shape) as the six scene-frame
// components ux, uy, uz, rx, ry, rz: widened by the model's dimension,
// padded with the integer 0, brought into the X-Z plane for a 2-D model and
// reordered for the vertical axis. The raw sequence is never changed.
std::array<py::object, 6> scene_vector(py::handle raw, int dim, int va);

// The coordinates (x, y, z) of a node in `NodeCoordDict`.
std::array<py::object, 3> node_xyz(py::handle coords, py::handle tag);

py::dict get_ops_data(py::handle dataFile, py::handle VerticalAxis);
py::dict get_ops_disp(py::handle AllDataDict, py::handle scale_factor, py::handle VerticalAxis,
                      py::handle dataFile);
py::object get_ops_eigens(py::handle AllDataDict, py::handle mode_number, py::handle round_digit,
                          py::handle scale_factor, py::handle VerticalAxis, py::handle dataFile);

}  // namespace tessel::collect
