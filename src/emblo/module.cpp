#include <pybind11/pybind11.h>

PYBIND11_MODULE(_Emblo, m) { (void)m; }
