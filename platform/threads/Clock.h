// The system's clock for timing a run: monotonic, so that no change of the wall clock moves it.
#pragma once

#include <chrono>

namespace prunik::platform {

using PlatformClock = std::chrono::steady_clock;

}  // namespace prunik::platform
