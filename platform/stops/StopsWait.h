// The platform layer's own: how the POSIX reads wait for input while the stops are caught.
#pragma once

namespace prunik::platform {

// Waits until descriptor has bytes to read (or its end, or an error, which the read then
// tells), letting the stops through while it waits: false when a stop came, before or while it
// waited. Returns true at once while the stops are not caught.
bool WaitForInputOrStop(int descriptor);

}  // namespace prunik::platform
