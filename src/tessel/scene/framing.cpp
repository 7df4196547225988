#include "tessel/tessel.hpp"

namespace tessel {

void register_framing(py::module_ &m) { (void)m; }

}  // namespace tessel
