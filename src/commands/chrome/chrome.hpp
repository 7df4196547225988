// The figure chrome and option steps shared by every figure command module.
#pragma once

#include "common/pysem.hpp"

namespace chrome {
namespace py = pybind11;

}  // namespace chrome
