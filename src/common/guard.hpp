// A guarded step of a figure command: any error it raises is reported by one fixed line and
// the command goes on.
#pragma once

#include "common/pysem.hpp"

namespace lumora {

// Catches every error (Python's Exception family and C++ exceptions); an interrupt or a
// SystemExit is no drawing error and still ends the command. True when the step completed.
template <typename Step>
bool guarded(const char *message, Step &&step) {
    try {
        step();
        return true;
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_Exception)) throw;
    } catch (const std::exception &) {
    }
    print(message);
    return false;
}

}  // namespace lumora
