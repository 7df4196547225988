#include "tessel/tessel.hpp"

namespace tessel {

void register_options(py::module_ &m) { (void)m; }

}  // namespace tessel
