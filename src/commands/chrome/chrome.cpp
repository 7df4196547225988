#include "commands/chrome/chrome.hpp"

namespace chrome {}
