// The wrap of an 80-column console made on a wider one, in both of the
// consoles' ways: where the line ends go, and where the cursor ends.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/ColumnWrap.h"

namespace prunik::platform {

using namespace prunik::platform;

namespace {

// Each case feeds one text through WrapAtColumn and checks two results, the text with its inserted
// line ends and the column left for the next write.
struct WrapCase {
    const char* what;
    WrapStyle style;
    // Counted from 0, and may be 80 (a wrap still pending) or more, as in the case that starts at
    // 95.
    int startColumn;
    std::string text;
    std::string expected;  // with "|" for the inserted line end
    // 80 and 0 differ here: after a filled row, Deferred stays at 80 with no line end inserted,
    // while AtOnce has inserted one and is at 0.
    int endColumn;
};

TEST(ColumnWrap, LineEndsGoWhereAnEightyColumnConsoleWraps) {
    const std::string row(80, 'x');
    // For example, 158 characters from column 4 split into 76, 80 and 2, which leaves the column
    // at 2.
    const WrapCase cases[] = {
        {"short text", WrapStyle::Deferred, 0, "abc", "abc", 3},
        {"up to the last column: the wrap waits", WrapStyle::Deferred, 75, "abcde", "abcde", 80},
        {"up to the last column: the wrap comes at once", WrapStyle::AtOnce, 75, "abcde", "abcde|",
         0},
        {"past it", WrapStyle::Deferred, 75, "abcdefg", "abcde|fg", 2},
        {"past it, at once", WrapStyle::AtOnce, 75, "abcdefg", "abcde|fg", 2},
        {"a pending wrap then a line end: one row down", WrapStyle::Deferred, 0, row + "\n",
         row + "\n", 0},
        {"a full row then a line end: two rows down", WrapStyle::AtOnce, 0, row + "\n", row + "|\n",
         0},
        {"several rows", WrapStyle::Deferred, 4, std::string(158, 'y'),
         std::string(76, 'y') + "|" + std::string(80, 'y') + "|" + std::string(2, 'y'), 2},
        {"a cursor that typed input carried beyond the column", WrapStyle::AtOnce, 95, "ab", "|ab",
         2},
        {"a carriage return goes back to column 0", WrapStyle::Deferred, 78, "a\rbc", "a\rbc", 2},
        {"nothing", WrapStyle::Deferred, 80, "", "", 80},
    };
    for (const WrapCase& row : cases) {
        SCOPED_TRACE(row.what);
        // A mutable copy, because the call updates the column in place and the cases are const.
        int column = row.startColumn;
        std::string out;
        WrapAtColumn(row.text, 80, row.style, "|", column, out);
        EXPECT_EQ(out, row.expected);
        EXPECT_EQ(column, row.endColumn);
    }
}

}  // namespace

}  // namespace prunik::platform
