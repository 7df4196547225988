#include <pybind11/pybind11.h>

PYBIND11_MODULE(Kinora, m) { (void)m; }
