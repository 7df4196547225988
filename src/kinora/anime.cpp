// PlotAnime: the recorded steps played as the frames of one figure.
#include "kinora/kinora.hpp"

namespace kinora {

void register_anime(py::module_ &m) { (void)m; }

}  // namespace kinora
