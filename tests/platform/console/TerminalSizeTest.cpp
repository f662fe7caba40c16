// A terminal's reported size in the console's 16-bit coordinates: taken as it
// is up to the largest that they hold, never wrapped to a negative size.
#include <gtest/gtest.h>

#include "platform/console/TerminalSize.h"

namespace prunik::platform {

using namespace prunik::platform;

namespace {

TEST(TerminalSize, ReportedCellsAreTakenUpToTheLargestCoordinate) {
    struct Case {
        unsigned long reported;
        std::int16_t expected;
    };
    const Case cases[] = {
        {0, 25},  // nobody sized the terminal
        {1, 1},         {80, 80},
        {32767, 32767}, {32768, 32767},  // would be -32768 as a 16-bit value
        {40000, 32767}, {65535, 32767},  // the largest a winsize holds
        {70000, 32767},
    };
    for (const Case& row : cases)
        EXPECT_EQ(TerminalCells(row.reported, 25), row.expected) << row.reported;
}

}  // namespace

}  // namespace prunik::platform
