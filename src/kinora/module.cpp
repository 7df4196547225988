#include <pybind11/pybind11.h>

#include "kinora/gif.hpp"

PYBIND11_MODULE(Kinora, m) {
    kinora::register_gif(m);
}
