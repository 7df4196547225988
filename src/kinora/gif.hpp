// PlotAnimeGif: the recorded steps of an analysis written as an animated GIF.
#pragma once

#include <pybind11/pybind11.h>

namespace kinora {
// Defines PlotAnimeGif in the module; called last at load, after the recorder and its readers.
void register_gif(pybind11::module_ &m);
}  // namespace kinora
