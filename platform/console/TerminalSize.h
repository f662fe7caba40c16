// A terminal's size as the console layer counts it: the cells that the system
// reports, in the 16-bit coordinates of the console's buffer.
#pragma once

#include <cstdint>
#include <limits>

namespace prunik::platform {

// Columns or rows of a terminal that reports the given count: the count itself
// up to the largest a 16-bit coordinate holds, beyond which the buffer stops;
// whenNone for a terminal that reports 0 (a pseudo-terminal nobody sized).
inline std::int16_t TerminalCells(unsigned long reported, std::int16_t whenNone) {
    constexpr auto kLargest = std::numeric_limits<std::int16_t>::max();
    if (reported == 0)
        return whenNone;
    return reported > static_cast<unsigned long>(kLargest) ? kLargest
                                                           : static_cast<std::int16_t>(reported);
}

}  // namespace prunik::platform
