#include "tessel/tessel.hpp"

namespace tessel {

void register_geometry(py::module_ &m) { (void)m; }

}  // namespace tessel
