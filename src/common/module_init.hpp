// LUMORA_MODULE(name, m) { ... }: PYBIND11_MODULE, except that a Python error
// raised while the module loads (a missing package in one of its imports, a
// missing sibling) reaches the importer as that very error. pybind11's own
// macro wraps it in ImportError("initialization failed"), so a missing pandas
// would not show as the ModuleNotFoundError for pandas.
#pragma once

#include <pybind11/pybind11.h>

namespace lumora::detail {

// The exec step of multi-phase initialisation, as pybind11 runs it, with the
// Python error of a failed load left as it is.
inline int exec_module(PyObject *pm, void (*init)(pybind11::module_ &)) {
    try {
        pybind11::detail::ensure_internals();
        auto m = pybind11::reinterpret_borrow<pybind11::module_>(pm);
        if (!pybind11::detail::get_cached_module(m.attr("__spec__").attr("name"))) {
            init(m);
            pybind11::detail::cache_completed_module(m);
        }
        return 0;
    } catch (pybind11::error_already_set &e) {
        e.restore();
    } catch (const std::exception &e) {
        pybind11::set_error(PyExc_ImportError, e.what());
    }
    return -1;
}

}  // namespace lumora::detail

#define LUMORA_MODULE(name, variable)                                                                   \
    PYBIND11_MODULE_PYINIT(name)                                                                        \
    static void PYBIND11_CONCAT(lumora_init_, name)(::pybind11::module_ &);                             \
    int PYBIND11_CONCAT(pybind11_exec_, name)(PyObject * pm) {                                          \
        return ::lumora::detail::exec_module(pm, &PYBIND11_CONCAT(lumora_init_, name));                 \
    }                                                                                                   \
    void PYBIND11_CONCAT(lumora_init_, name)(::pybind11::module_ & variable)  // NOLINT(bugprone-macro-parentheses)
