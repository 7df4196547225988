#include "tessel/tessel.hpp"

namespace tessel {

void register_collect(py::module_ &m) { (void)m; }

}  // namespace tessel
