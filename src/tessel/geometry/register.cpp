/*
 * Registers the vector, shell, face and mesh functions on module m, in turn.
 */
#include "tessel/geometry/geometry.hpp"

namespace tessel {

void register_geometry(py::module_ &m) {
    geom::define_vectors(m);
    geom::define_shell(m);
    geom::define_faces(m);
    geom::define_mesh(m);
}

}  // namespace tessel
