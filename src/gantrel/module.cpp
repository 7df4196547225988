/*
 * Fills the Gantrel module with the stored-model classes and the loaders that write into them.
 */
#include "common/module_init.hpp"
#include "gantrel/store.hpp"

LUMORA_MODULE(Gantrel, m) {
    gantrel::define_store(m);
    gantrel::define_loaders(m);
}
