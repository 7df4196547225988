#include "tessel/tessel.hpp"

namespace tessel {

void register_line_layers(py::module_ &m) { (void)m; }

}  // namespace tessel
