// The geometry kit of _Tessel as plain C++: vector arithmetic, the shell test,
// shell triangulation, solid faces and their perimeters, volume meshes.
//
// Two roads lead through every function. The C++ road works on doubles and
// gives bit for bit what Python's own float arithmetic gives (same operations,
// same order, `**` through the same libm `pow`); it is taken when the inputs
// are numbers a double holds exactly through the whole computation (finite
// floats, small ints) and the module functions involved are still the
// module's own. Otherwise the Python road runs the same algorithm on Python
// objects and reaches every sibling function through the module globals, so a
// rebound sibling is seen and ints stay ints.
//
// Callers in other files of _Tessel use the dispatching entry points below
// (`shell_flag`, `shell_simplices`, `find_side_plates`, ...): they accept the
// Python objects the layers hold, call the module global when it has been
// rebound, and otherwise run in C++.
#pragma once

#include "tessel/tessel.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace tessel::geom {

using Vec3 = std::array<double, 3>;

// ---------------------------------------------------------------- inputs

// A number the C++ road reproduces exactly: a finite float, or an int small
// enough (|v| <= 2048) that no product the kit forms from it loses a digit.
bool read_number(py::handle v, double &out);
// A coordinate entry: an exact list or tuple of exactly three such numbers.
// `kind` receives the container type, since a list never equals a tuple.
bool read_point(py::handle p, Vec3 &out, PyTypeObject **kind = nullptr);

// True when the module function `name` and every kit function it calls are
// still the module's own, so that the C++ road may stand in for it.
bool own(const char *name);
// The module names that `own(name)` asks about, as interned strs.
const std::vector<py::object> &own_names(const char *name);

// ---------------------------------------------------------------- kernels

Vec3 vec(const Vec3 &p1, const Vec3 &p2);         // _Vec: p2 - p1
Vec3 vec_product(const Vec3 &a, const Vec3 &b);   // _VecProduct: a x b
double dot(const Vec3 &a, const Vec3 &b);         // _DotPrdct
double vec_size(const Vec3 &v);                   // _VecSize
bool is_parallel(const Vec3 &a, const Vec3 &b);   // _isParallel
// _NVec: the unit normal from the line (a, direction l) towards p, each
// component cut after ten decimals; nullopt when p lies on the line.
std::optional<Vec3> nvec(const Vec3 &p, const Vec3 &a, const Vec3 &l);

enum class Shell { Yes, UnequalLengths, TooFew, AllOnEachOther, AlongEachOther, OffPlane };
struct ShellTest {
    Shell verdict;
    Vec3 normal{};       // Vec2 x Vec1, when verdict is Yes
    std::size_t p1 = 0;  // index of the first node apart from node 0
    std::size_t p2 = 0;  // index of the node that gave the second direction
};
ShellTest is_shell(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &z);
// The message _isShell returns with a negative verdict ("" for too few nodes).
const char *shell_message(Shell verdict);

// ---------------------------------------------------------------- dispatching entry points

// `_isShell(X, Y, Z)[0] == True`.
bool shell_flag(py::handle X, py::handle Y, py::handle Z);
// `ShellSimplices(Points3D)` as index triples.
std::vector<std::array<long long, 3>> shell_simplices(py::handle Points3D);
// `_FindSidePlates(NodeCoordDict, elenodes)`: a list of faces (lists of tags).
py::object find_side_plates(py::handle NodeCoordDict, py::handle elenodes);
// `_SortPremeterNodes(NodeCoordDict, PlateNodes)`: the closed perimeter.
py::object sort_perimeter_nodes(py::handle NodeCoordDict, py::handle PlateNodes);

// One element's volume mesh, `_meshv(pts, lasttag)` in C++ form.
struct VolumeMesh {
    std::vector<double> x, y, z;
    std::vector<long long> i, j, k;
    long long lasttag = 0;
};
VolumeMesh meshv(py::handle pts, long long lasttag);

// Registration, one per file.
void define_vectors(py::module_ &m);
void define_shell(py::module_ &m);
void define_faces(py::module_ &m);
void define_mesh(py::module_ &m);

}  // namespace tessel::geom
