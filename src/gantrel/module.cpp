#include "gantrel/store.hpp"

PYBIND11_MODULE(Gantrel, m) {
    gantrel::define_store(m);
    gantrel::define_loaders(m);
}
