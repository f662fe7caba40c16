// The batch mode in memory: the line reader over sources that deliver any chunking, the parsing
// of a case line, the rows of each case against the interactive results screen, and the whole
// pipeline's counts and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchLines.h"
#include "batch/BatchPipeline.h"
#include "batch/BatchRows.h"
#include "batch/BatchValues.h"
#include "console/TestConsole.h"
#include "dialogue/ComputationRun.h"
#include "dialogue/InputDialog.h"
#include "dialogue/NumberReading.h"
#include "dialogue/ResultsScreen.h"
#include "tests/dialogue/NumberGrammarTable.h"
#include "tests/dialogue/SessionFixture.h"

namespace prunik::batch {

using namespace geometry;

using namespace prunik::batch;
using namespace prunik::cases;
using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

// Bytes delivered at most chunk at a time; failing (−1) once failAt bytes are given, if set;
// with no read that runs past breakAt.
struct MemorySource {
    // A view into bytes that the caller owns. Copying the struct, as ReadAll does, copies the
    // position but not the bytes, so the string must outlive every reader over it.
    std::string_view bytes;
    // Must be at least 1: with 0 a read would deliver nothing, which is how a source says that it
    // has ended.
    std::size_t chunk;
    std::size_t position = 0;
    // The default npos is a position that no input reaches, so such a source doesn't fail.
    std::size_t failAt = std::string_view::npos;
    // Makes one read end exactly at this offset, whatever the chunk; reads that start at or after
    // it aren't touched.
    std::size_t breakAt = std::string_view::npos;
    // Counts the reads made at the end of the bytes, the first of them included, so a reader that
    // asks again after the end shows up as 2 or more.
    int endsGiven = 0;  // reads that found nothing more
};

// A source for the line reader and the pipeline: it returns the count of bytes copied, 0 at the
// end and −1 on failure. All its state is in the MemorySource behind context, so a test can look
// at it after the run.
std::ptrdiff_t ReadMemory(void* context, char* buffer, std::size_t size) {
    MemorySource& source = *static_cast<MemorySource*>(context);
    // Tested before the end of the bytes, so that failAt = 0 fails the first read with nothing
    // delivered.
    if (source.position >= source.failAt)
        return -1;
    // An empty input counts an end on its first read. The code below then copies 0 bytes and
    // returns 0.
    if (source.position == source.bytes.size())
        ++source.endsGiven;
    // The smallest of four limits. As position can't pass failAt, the last subtraction doesn't
    // wrap. With "a\nb\nccc", chunk 1 and failAt 5, five reads give one byte each and the sixth
    // returns −1.
    std::size_t n = std::min({size, source.chunk, source.bytes.size() - source.position,
                              source.failAt - source.position});
    // The test is needed: at breakAt itself the difference would be 0, a false end, and beyond it
    // the unsigned subtraction would wrap.
    if (source.position < source.breakAt)
        n = std::min(n, source.breakAt - source.position);
    std::copy_n(source.bytes.data() + source.position, n, buffer);
    source.position += n;
    return static_cast<std::ptrdiff_t>(n);
}

// One outcome of the reader with its own copy of the text, so that a whole input's outcomes can be
// compared as a vector.
struct ReadLine {
    LineRead read;
    std::string text;
    // Lets EXPECT_EQ compare whole vectors of lines with one call.
    bool operator==(const ReadLine&) const = default;
};

// GoogleTest finds this function by its name and the type's namespace, and uses it to print a
// failing comparison as the outcome's number and the text in quotes.
void PrintTo(const ReadLine& line, std::ostream* out) {
    *out << static_cast<int>(line.read) << " '" << line.text << "'";
}

// Reads to the end and lists each outcome, the final End or ReadError included. The source is
// taken by value, so each call starts from the state that the caller set up and leaves the
// caller's copy as it was.
std::vector<ReadLine> ReadAll(MemorySource source) {
    BatchLineReader reader;
    OpenLineReader(reader, ReadMemory, &source);
    std::vector<ReadLine> lines;
    for (;;) {
        std::string_view line;
        LineRead read = NextBatchLine(reader, line);
        // The text is copied because the list outlives the reader, which is local. Only a Line
        // keeps its text here; the head that comes with a line too long has a test of its own
        // below.
        lines.push_back({read, read == LineRead::Line ? std::string(line) : std::string()});
        // TooLong doesn't stop the loop: the lines after such a line must still be read.
        if (read == LineRead::End || read == LineRead::ReadError)
            return lines;
    }
}

constexpr LineRead kLine = LineRead::Line, kTooLong = LineRead::TooLong, kEnd = LineRead::End;

// The expected lists don't depend on the chunk, so a line end that falls between two reads must
// give the same lines as one that comes whole.
TEST(BatchLineReader, SplitsAtLfCrlfAndCrInAnyChunking) {
    struct Case {
        std::string bytes;
        std::vector<ReadLine> lines;
    };
    // A line end at the very end of the input adds no empty line: "a\nb" and "a\nb\n" give the
    // same list. In "a\rb\r\r\n" the first CR ends a, the second ends b, and the CR LF after them
    // ends one empty line.
    const Case cases[] = {
        {"", {{kEnd, ""}}},
        {"a\nb\n", {{kLine, "a"}, {kLine, "b"}, {kEnd, ""}}},
        {"a\r\nb\r\n", {{kLine, "a"}, {kLine, "b"}, {kEnd, ""}}},
        // A last line without a line end is a line; a CR alone ends a line, as old Mac files
        // have it, and a CR LF is one line end.
        {"a\nb", {{kLine, "a"}, {kLine, "b"}, {kEnd, ""}}},
        {"a\rb\r", {{kLine, "a"}, {kLine, "b"}, {kEnd, ""}}},
        {"a\rb\r\r\n", {{kLine, "a"}, {kLine, "b"}, {kLine, ""}, {kEnd, ""}}},
        {"a\r\rb", {{kLine, "a"}, {kLine, ""}, {kLine, "b"}, {kEnd, ""}}},
        {"a\n\rb\r\n\n", {{kLine, "a"}, {kLine, ""}, {kLine, "b"}, {kLine, ""}, {kEnd, ""}}},
        {"\n\r\n\n", {{kLine, ""}, {kLine, ""}, {kLine, ""}, {kEnd, ""}}},
        {"x\r", {{kLine, "x"}, {kEnd, ""}}},
        {"\r", {{kLine, ""}, {kEnd, ""}}},
        {std::string("n\0ul\n", 5), {{kLine, std::string("n\0ul", 4)}, {kEnd, ""}}},
    };
    for (const Case& row : cases) {
        // With chunk 1 the CR and the LF of a pair come in separate reads; with 1 << 20 each of
        // these inputs comes in one, as far as the reader's buffer allows.
        for (std::size_t chunk : {1, 2, 3, 7, 1 << 20}) {
            EXPECT_EQ(ReadAll({row.bytes, chunk}), row.lines)
                << "bytes of size " << row.bytes.size() << ", chunk " << chunk;
        }
    }
}

TEST(BatchLineReader, ALineLongerThan64KiBIsReportedAndSkippedToItsEnd) {
    // Exactly at the limit. The cases below add a line end, which doesn't count towards the
    // length, or one more byte, which does.
    const std::string longest(kMaxBatchLineLength, '7');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<ReadLine> lines;
    };
    // However long it is, a line over the limit gives one TooLong, and the line after it is read
    // as usual. That holds for an end by LF, CR or CR LF and for one by the end of the input.
    const Case cases[] = {
        {"the longest line", longest + "\n", {{kLine, longest}, {kEnd, ""}}},
        {"the longest with CRLF", longest + "\r\nb", {{kLine, longest}, {kLine, "b"}, {kEnd, ""}}},
        {"one byte more", longest + "7\nb\n", {{kTooLong, ""}, {kLine, "b"}, {kEnd, ""}}},
        {"one byte more at the end", longest + "7", {{kTooLong, ""}, {kEnd, ""}}},
        {"the longest with CR", longest + "\rb", {{kLine, longest}, {kLine, "b"}, {kEnd, ""}}},
        {"one byte more with CR", longest + "7\rb\r", {{kTooLong, ""}, {kLine, "b"}, {kEnd, ""}}},
        {"a megabyte ended by CR LF",
         std::string(1 << 20, 'x') + "\r\nb",
         {{kTooLong, ""}, {kLine, "b"}, {kEnd, ""}}},
        {"a megabyte",
         "a\n" + std::string(1 << 20, 'x') + "\nb",
         {{kLine, "a"}, {kTooLong, ""}, {kLine, "b"}, {kEnd, ""}}},
        {"a megabyte without an end", std::string(1 << 20, 'x'), {{kTooLong, ""}, {kEnd, ""}}},
        {"two long lines in a row",
         std::string(200000, 'x') + "\n" + std::string(70000, 'y') + "\n",
         {{kTooLong, ""}, {kTooLong, ""}, {kEnd, ""}}},
    };
    // The chunks run from far below the longest line to more than the largest input here, which is
    // a little over a megabyte.
    for (const Case& row : cases)
        for (std::size_t chunk : {1000, 65536, 1 << 22})
            EXPECT_EQ(ReadAll({row.bytes, chunk}), row.lines) << row.name << ", chunk " << chunk;
}

TEST(BatchLineReader, TheLongestLineWithCrlfWhoseReadEndsBetweenCrAndLf) {
    // The CR may still begin a CRLF, so the open line may be one byte longer than the longest.
    const std::string longest(kMaxBatchLineLength, '7');
    // The LF after the CR belongs to the same line end; if it were taken for a second one, an
    // empty line would show up before b.
    const std::string bytes = longest + "\r\nb\n";
    MemorySource source{bytes, 1 << 20};
    // The longest line plus its CR. The CR is thus the last byte of one read and the LF the first
    // byte of the next, which no chunk size alone would promise.
    source.breakAt = kMaxBatchLineLength + 1;
    EXPECT_EQ(ReadAll(source), (std::vector<ReadLine>{{kLine, longest}, {kLine, "b"}, {kEnd, ""}}));
}

TEST(BatchLineReader, TheHeadOfALineTooLongIsKept) {
    // The longest name's bytes and the one after them, whether the rest comes with them or
    // later, and whatever the line's end.
    const std::string head = "name " + std::string(kMaxBatchNameLength - 5, '1') + "2";
    // Ties the string built here to the reader's constant: if either length changes, the test
    // stops here and not in a puzzling comparison below.
    ASSERT_EQ(head.size(), kBatchLongLineHead);
    for (std::size_t chunk : {1000, 65537, 1 << 22}) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            // With 0 the line is the head and nothing more, already one byte too long; with 1 a
            // single byte must be dropped; with 300000 the rest takes many reads at the smaller
            // chunks.
            for (std::size_t more : {std::size_t(0), std::size_t(1), std::size_t(300000)}) {
                const std::string bytes = head + std::string(more, '2') + end + "b\n";
                MemorySource source{bytes, chunk};
                BatchLineReader reader;
                OpenLineReader(reader, ReadMemory, &source);
                std::string_view line;
                ASSERT_EQ(NextBatchLine(reader, line), kTooLong) << chunk << " " << more;
                // For a line too long the view holds its head: neither the 2s added after it nor
                // the line end may be in it.
                EXPECT_EQ(line, head) << chunk << " " << more;
                // Shows that the rest was skipped up to its own line end and no further. With CR
                // LF the LF must not come out as an empty line.
                ASSERT_EQ(NextBatchLine(reader, line), kLine) << chunk << " " << more;
                EXPECT_EQ(line, "b") << chunk << " " << more;
            }
        }
    }
}

TEST(BatchLineReader, AByteOrderMarkIsSkippedAndUtf16IsReadAsUtf8) {
    // UTF-16 of text whose characters are below U+0100, low byte first or last.
    auto utf16 = [](std::string_view text, bool little) {
        // The mark FF FE or FE FF. Tests that want the text without it cut the first two bytes off
        // again with substr(2).
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) {
            // The other byte of each pair is zero: '1' becomes 31 00 with the low byte first and
            // 00 31 with it last.
            const char pair[2] = {little ? c : '\0', little ? '\0' : c};
            // Appended with its length, because a pair holds a zero byte at which a C string would
            // end.
            bytes.append(pair, 2);
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<ReadLine> lines;
    };
    // Texts with zero bytes are given with their length. Literals are split after an escape such
    // as \xBF because a hex escape would swallow a following digit or letter from a to f. The
    // units D83D DE00 make U+1F600: 10000 + (3D << 10) + 200, in hex. A surrogate without its
    // partner and an odd last byte each become U+FFFD, which is EF BF BD in UTF-8.
    const Case cases[] = {
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "1 2\r\n3\n",
         {{kLine, "1 2"}, {kLine, "3"}, {kEnd, ""}}},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", {{kEnd, ""}}},
        {"the start of a mark", "\xEF\xBBx\n", {{kLine, "\xEF\xBBx"}, {kEnd, ""}}},
        {"the start of a mark at the end", "\xEF\xBB", {{kLine, "\xEF\xBB"}, {kEnd, ""}}},
        {"a mark later on",
         "a\n\xEF\xBB\xBF"
         "b",
         {{kLine, "a"},
          {kLine,
           "\xEF\xBB\xBF"
           "b"},
          {kEnd, ""}}},
        {"no mark", "\xC3\xA9\n", {{kLine, "\xC3\xA9"}, {kEnd, ""}}},
        {"UTF-16LE",
         utf16("1 2\r\n3\n4", true),
         {{kLine, "1 2"}, {kLine, "3"}, {kLine, "4"}, {kEnd, ""}}},
        {"UTF-16BE",
         utf16("1 2\r\n3\n4", false),
         {{kLine, "1 2"}, {kLine, "3"}, {kLine, "4"}, {kEnd, ""}}},
        {"UTF-16 mark alone", "\xFF\xFE", {{kEnd, ""}}},
        {"UTF-16LE beyond ASCII",
         // é, €, U+1F600 as a surrogate pair, then an unpaired low surrogate.
         std::string("\xFF\xFE"
                     "\xE9\x00"
                     "\xAC\x20"
                     "\x3D\xD8\x00\xDE"
                     "\x00\xDC"
                     "\n\x00",
                     12),
         {{kLine,
           "\xC3\xA9"
           "\xE2\x82\xAC"
           "\xF0\x9F\x98\x80"
           "\xEF\xBF\xBD"},
          {kEnd, ""}}},
        {"UTF-16BE, a high surrogate and an odd byte at the end",
         std::string("\xFE\xFF"
                     "\x00"
                     "a"
                     "\xD8\x3D"
                     "\x00",
                     7),
         {{kLine, "a\xEF\xBF\xBD\xEF\xBF\xBD"}, {kEnd, ""}}},
        {"UTF-16LE, a surrogate pair at the very end",
         std::string("\xFF\xFE"
                     "a\x00"
                     "\x3D\xD8\x00\xDE",
                     8),
         {{kLine, "a\xF0\x9F\x98\x80"}, {kEnd, ""}}},
        // Without a mark, as Windows PowerShell writes with Out-File -Encoding Unicode and
        // some editors save: told by the zero bytes of its first two characters.
        {"UTF-16LE without a mark",
         utf16("1 2\r\n3\n4", true).substr(2),
         {{kLine, "1 2"}, {kLine, "3"}, {kLine, "4"}, {kEnd, ""}}},
        {"UTF-16BE without a mark",
         utf16("1 2\r3", false).substr(2),
         {{kLine, "1 2"}, {kLine, "3"}, {kEnd, ""}}},
        {"UTF-16LE without a mark, beyond ASCII later",
         utf16("12", true).substr(2) + "\xAC\x20",
         {{kLine, "12\xE2\x82\xAC"}, {kEnd, ""}}},
        // Too short, or zero bytes elsewhere, to be sure of: taken as bytes.
        {"one UTF-16 character",
         std::string("5\x00", 2),
         {{kLine, std::string("5\x00", 2)}, {kEnd, ""}}},
        {"zero bytes that are no UTF-16",
         std::string("1\x00\x00\x00"
                     "2\n",
                     6),
         {{kLine, std::string("1\x00\x00\x00"
                              "2",
                              5)},
          {kEnd, ""}}},
    };
    for (const Case& row : cases)
        for (std::size_t chunk : {1, 2, 3, 5, 1 << 20})
            EXPECT_EQ(ReadAll({row.bytes, chunk}), row.lines) << row.name << ", chunk " << chunk;
}

// Inputs that begin like a mark matter here: the reader has to find out whether more bytes follow,
// and may meet the end while doing so.
TEST(BatchLineReader, TheEndIsAskedForOnceEvenAfterTheStartOfAMark) {
    // A terminal's reader would wait for more after the end it has already given.
    for (const char* bytes : {"", "\xEF", "\xEF\xBB", "\xFF", "\xFF\xFE", "a\n", "\xFF\xFEx"}) {
        for (std::size_t chunk : {1, 2, 1 << 20}) {
            MemorySource source{bytes, chunk};
            BatchLineReader reader;
            OpenLineReader(reader, ReadMemory, &source);
            std::string_view line;
            // Runs the input down to its end; what the lines hold is checked in other tests.
            while (NextBatchLine(reader, line) != kEnd) {
            }
            // Asking for a line once more must give the end again from the reader's own state,
            // without another read.
            EXPECT_EQ(NextBatchLine(reader, line), kEnd);
            // Exactly 1 covers the call above too: a reader that went back to the source for it
            // would make this 2.
            EXPECT_EQ(source.endsGiven, 1) << bytes << ", chunk " << chunk;
        }
    }
}

TEST(BatchLineReader, AFailingSourceEndsTheLines) {
    MemorySource source{"a\nb\nccc", 1};
    // The source gives "a\nb\nc" and then fails. The c is the start of a line whose end is
    // unknown, so the outcome is ReadError and no line with the part that came.
    source.failAt = 5;
    EXPECT_EQ(ReadAll(source),
              (std::vector<ReadLine>{{kLine, "a"}, {kLine, "b"}, {LineRead::ReadError, ""}}));
}

// The 13 values in the order of a line's fields, as the messages below name them: F1[1] to F1[3],
// F2[1] to F2[3], a, u1 to u3, fi, ag, bg. Value k of a line is at index k − 1.
constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};

// The rows' functions, their text added to a string.
CaseRows CaseRowsText(std::uint64_t number, std::string_view line, std::string& out,
                      std::string& message) {
    // A new RowText for each call, whose view is copied into out before it goes away. The rows are
    // added to what out already holds, so a caller that wants one line's rows passes an empty
    // string.
    RowText text;
    const CaseRows rows = AppendCaseRows(number, line, text, message);
    out += text.View();
    return rows;
}

CaseRows NamedCaseRowsText(std::uint64_t number, std::string_view line, std::string& out,
                           std::string& message) {
    RowText text;
    const CaseRows rows = AppendNamedCaseRows(number, line, text, message);
    out += text.View();
    return rows;
}

// For a line whose head is all there is: with named set, the row function looks for a name in the
// head; otherwise the number goes into the case column.
void TooLongRowText(std::uint64_t number, std::string_view head, bool named, std::string& out) {
    RowText text;
    AppendTooLongRow(number, head, named, text);
    out += text.View();
}

TEST(BatchLine, ValuesSeparatedByBlanksTabsAndCommas) {
    struct Case {
        const char* line;
        LineContent content;
    };
    // The fourth line spells the same numbers in other ways: 7e0, 70E-1 and 7 are one value, as
    // are 006 and 6. The separators may be mixed, but a field holds one comma at most between two
    // values.
    const Case cases[] = {
        {"2 0 7 4 0 7 8 1 0 -1 60 6 5", LineContent::Values},
        {"2,0,7,4,0,7,8,1,0,-1,60,6,5", LineContent::Values},
        {"  2\t0 , 7,  4 ,0\t,\t7 8 1 0 -1 60 6 5 \t", LineContent::Values},
        {"2.0 0 7e0 +4 -0.0e+0 70E-1 8. 1 .0 -1 6e1 006 5", LineContent::Values},
        {"", LineContent::Skipped},
        {" \t ", LineContent::Skipped},
        {"# 2 0 7", LineContent::Skipped},
        {"   #", LineContent::Skipped},
        // A comment after the values, as at the start of a line.
        {"2 0 7 4 0 7 8 1 0 -1 60 6 5 # the worked example", LineContent::Values},
        {"2 0 7 4 0 7 8 1 0 -1 60 6 5# no blank", LineContent::Values},
        {"2,0,7,4,0,7,8,1,0,-1,60,6,5\t#", LineContent::Values},
    };
    for (const Case& row : cases) {
        // Set to zero beforehand, so that a value the parser leaves out is seen wherever the
        // example's isn't 0.
        double values[13] = {};
        std::string message;
        EXPECT_EQ(ParseBatchLine(row.line, values, message), row.content) << row.line;
        // A skipped line has no values to compare.
        if (row.content != LineContent::Values)
            continue;
        for (int k = 0; k < 13; ++k) {
            // Compares with ==, for which −0 equals 0; that is why -0.0e+0 can stand for the
            // example's 0.
            EXPECT_EQ(values[k], kExample[k]) << row.line << ", value " << k + 1;
        }
    }
}

TEST(BatchLine, ABadLineSaysWhatIsWrongAndWhere) {
    struct Case {
        std::string line;
        const char* message;
    };
    // A bad field is reported rather than the count: "6378.137km" has 1 value of 13, yet the
    // message is about its unit. A decimal comma is named only where the other separators set it
    // apart: in "6 5,5" or "6, 5,5" the comma without a blank stands out, while in a line of bare
    // commas it can't be told and the count is reported. Bytes outside printable ASCII are shown
    // as \x and two hex digits, and a long value is cut.
    const Case cases[] = {
        // Too few or too many values, with those found.
        {"1 2 3",
         "pocet hodnot je 3, ma byt 13: chybi pole 4 (F2[1]) az 13 (bg), nalezeno '1 2 3'"},
        {"1 2 3 4 5 6 7 8 9 10 11 12",
         "pocet hodnot je 12, ma byt 13: chybi pole 13 (bg), nalezeno "
         "'1 2 3 4 5 6 7 8 9 10 11 12'"},
        {"1 2 3 # 4 5 6 7 8 9 10 11 12 13",
         "pocet hodnot je 3, ma byt 13: chybi pole 4 (F2[1]) az 13 (bg), nalezeno '1 2 3'"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14",
         "pocet hodnot je 14, ma byt 13: navic je pole 14: '14'"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13, 14 ,15  # note",
         "pocet hodnot je 15, ma byt 13: navic jsou pole 14 az 15: '14 ,15'"},
        // A decimal comma: the comma split a value in two.
        {"2 0 7 4 0 7 8 1 0 -1 60 6 5,5",
         "pole 13 (bg) ma desetinnou carku: '5,5'; carka oddeluje hodnoty, piste 5.5"},
        {"2.5 0 7 4 0 7 8 1 0 -1 60,25 6 5",
         "pole 11 (fi) ma desetinnou carku: '60,25'; carka oddeluje hodnoty, piste 60.25"},
        {"2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5,5",
         "pole 13 (bg) ma desetinnou carku: '5,5'; carka oddeluje hodnoty, piste 5.5"},
        // Commas alone: which of them is the decimal one can't be told.
        {"2,0,7,4,0,7,8,1,0,-1,60,6,5,5", "pocet hodnot je 14, ma byt 13: navic je pole 14: '5'"},
        {"1,5", "pocet hodnot je 2, ma byt 13: chybi pole 3 (F1[3]) az 13 (bg), nalezeno '1,5'"},
        // Semicolons, as a spreadsheet writes with a decimal comma.
        {"2;0;7;4;0;7;8;1;0;-1;60;6;5",
         "pole 1 (F1[1]) obsahuje strednik: '2;0;7;4;0;7;8;1;0;-1;60;6;5'; hodnoty oddeluji "
         "mezery, tabulatory nebo carky"},
        {"2; 0; 7",
         "pole 1 (F1[1]) obsahuje strednik: '2;'; hodnoty oddeluji mezery, tabulatory "
         "nebo carky"},
        // A unit after a number; but not a mistyped digit, nor a broken exponent.
        {"2 0 7 4 0 7 8m 1 0 -1 60 6 5",
         "pole 7 (a) ma za cislem jednotku: '8m'; piste jen cislo: 8"},
        {"2 0 7 4 0 7 8 1 0 -1 60\xC2\xB0 6 5",
         "pole 11 (fi) ma za cislem jednotku: '60\\xC2\\xB0'; piste jen cislo: 60"},
        {"6378.137km",
         "pole 1 (F1[1]) ma za cislem jednotku: '6378.137km'; piste jen cislo: 6378.137"},
        {"2 0 7 4 0 7 8 1 0 -1 6O 6 5", "pole 11 (fi) neni konecne realne cislo: '6O'"},
        {"2 1e", "pole 2 (F1[2]) neni konecne realne cislo: '1e'"},
        {"2 1em", "pole 2 (F1[2]) neni konecne realne cislo: '1em'"},
        // Zero bytes: UTF-16 that was not recognised.
        {std::string("1 2\x00 3", 6),
         "radek obsahuje nulove bajty, soubor je asi v UTF-16: ulozte jej v UTF-8, nebo v UTF-16 "
         "s BOM"},
        {std::string("\x00"
                     "1\x00 \x00"
                     "2",
                     6),
         "radek obsahuje nulove bajty, soubor je asi v UTF-16: ulozte jej v UTF-8, nebo v UTF-16 "
         "s BOM"},
        {"1 2 x 4 5 6 7 8 9 10 11 12 13", "pole 3 (F1[3]) neni konecne realne cislo: 'x'"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 1e999", "pole 13 (bg) neni konecne realne cislo: '1e999'"},
        {"1 2 3 4 5 6 7 8 9 10 inf 12 13", "pole 11 (fi) neni konecne realne cislo: 'inf'"},
        {"1 2 3 4 5 6 7 0x8 9 10 11 12 13", "pole 8 (u1) neni konecne realne cislo: '0x8'"},
        {"1,,3", "pole 2 (F1[2]) je prazdne: chybi hodnota pred carkou nebo za ni"},
        {",1", "pole 1 (F1[1]) je prazdne: chybi hodnota pred carkou nebo za ni"},
        {"1, 2 ,", "pole 3 (F1[3]) je prazdne: za posledni carkou neni hodnota"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13,", "pole 14 je prazdne: za posledni carkou neni hodnota"},
        {"1 2\x01 3", "pole 2 (F1[2]) neni konecne realne cislo: '2\\x01'"},
        {"1 \xc3\xa9 3", "pole 2 (F1[2]) neni konecne realne cislo: '\\xC3\\xA9'"},
        {"1 2\"3", "pole 2 (F1[2]) neni konecne realne cislo: '2\"3'"},
        {"1 " + std::string(65, '1'),
         "pole 2 (F1[2]) je delsi nez 64 znaku: '1111111111111111111111111111111111111111...'"},
    };
    for (const Case& row : cases) {
        // Not set to anything, since the values of a bad line aren't looked at.
        double values[13];
        // Some text from before, so that a message that is added to the old one, or not set at
        // all, fails the comparison.
        std::string message = "left over";
        EXPECT_EQ(ParseBatchLine(row.line, values, message), LineContent::Bad) << row.line;
        EXPECT_EQ(message, row.message) << row.line;
    }
}

// The dialog's verdict on one value entry: whether variable 7 took it, and its value.
bool DialogAccepts(const std::string& token, double& value) {
    // A scripted session whose fourth entry is the token. Its outcome is read from the global
    // VariableTable right after the run, before another session can change it.
    RunSession({"1", "1", "7", token, "2", "3"});
    // Given back whatever the verdict: the test below also looks at the value when the token is
    // too long.
    value = VariableTable.value[7];
    return VariableTable.assigned[7];
}

TEST(BatchLine, EachValueIsWhatTheInputDialogAccepts) {
    // Without expected verdicts: the dialog's own decides, so this list holds only tokens worth
    // comparing. Among them are 1.8e308, just above the largest double, and 1e-400, below the
    // smallest one.
    const std::string tokens[] = {
        "8",
        "-8",
        "+8",
        "8.",
        ".5",
        "-.5e-3",
        "1e308",
        "1.8e308",
        "1e-400",
        "-1e-400",
        "0x10",
        "$10",
        "1,5",
        "1e",
        "e5",
        ".",
        "-",
        "+-1",
        "nan",
        "inf",
        "1e+",
        "00000000000000000001",
        // 64 characters the dialog takes as one token, and 65 that it cuts in two.
        std::string(63, '0') + "9",
        std::string(64, '0') + "9",
    };
    // The token goes in as value 7 with ones around it, so if the line is refused, the token is
    // the reason. Value 7 is index 6 in the array.
    for (const std::string& token : tokens) {
        double dialogValue = 0;
        const bool dialog = DialogAccepts(token, dialogValue);
        std::string line;
        for (int k = 1; k <= 13; ++k)
            line += (k == 7 ? token : std::string("1")) + " ";
        double values[13];
        std::string message;
        const bool batch = ParseBatchLine(line, values, message) == LineContent::Values;
        // A token with a comma splits into two values in the batch: a count error, not a value.
        if (token.find(',') != std::string::npos) {
            EXPECT_FALSE(batch) << token;
            continue;
        }
        // The dialog cuts a longer token after kRealTokenLength characters and takes the rest as
        // the next entry; it never takes the whole as one value, and the batch doesn't either.
        if (token.size() > static_cast<std::size_t>(kRealTokenLength)) {
            EXPECT_FALSE(batch) << token;
            // Nothing of a token that was cut may have stayed in the variable, neither its first
            // 64 characters nor the rest.
            EXPECT_EQ(dialogValue, 0) << token;
            continue;
        }
        EXPECT_EQ(batch, dialog) << token;
        if (batch && dialog) {
            // The sign is compared on its own because EXPECT_EQ takes −0 and 0 as equal, and a
            // token such as -1e-400 may end as either.
            EXPECT_EQ(std::signbit(values[6]), std::signbit(dialogValue)) << token;
            EXPECT_EQ(values[6], dialogValue) << token;
        }
    }
}

// The grammar table in the batch: each field read alone, and as variable 7 of a line, with
// blanks, tabs or commas around it.
TEST(BatchLine, TheGrammarTableReadAsFields) {
    // Compares the bits, so that −0 differs from 0 and a result off by one unit in the last place
    // fails.
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const RealGrammarCase& row : kRealGrammar) {
        const std::string token = row.token;
        // What follows the token must change neither the verdict nor the place where the reading
        // stops.
        for (const char* after : {"", " ", "\t", ",", " , 1"}) {
            bool ok = false;
            double value = 42;
            const std::string field = token + after;
            // Returns the place after the field. As the reading starts at 0, that is the token's
            // length, and it must be so for a refused token too.
            EXPECT_EQ(ReadNumberField(field, 0, ok, value), token.size()) << field;
            EXPECT_EQ(ok, row.accepted) << field;
            if (ok) {
                EXPECT_TRUE(sameBits(value, row.value)) << field;
            }
        }
        for (const char* separator : {" ", "\t", ",", " ,\t"}) {
            std::string line;
            // Each other field holds its own position, so a token that was split or joined with a
            // neighbour would shift the values, and the last one would no longer be 13. Field 13
            // gets no separator: a comma after it would begin an empty field 14.
            for (int k = 1; k <= 13; ++k)
                line += (k == 7 ? token : std::to_string(k)) + (k < 13 ? separator : "");
            double values[13] = {};
            std::string message;
            const LineContent content = ParseBatchLine(line, values, message);
            EXPECT_EQ(content, row.accepted ? LineContent::Values : LineContent::Bad) << line;
            if (content == LineContent::Values) {
                EXPECT_TRUE(sameBits(values[6], row.value)) << line;
                EXPECT_EQ(values[12], 13) << line;
            } else {
                // A message quotes at most 40 characters of the value, so only the text up to
                // there is compared, not what closes it.
                const std::string said =
                    "pole 7 (a) neni konecne realne cislo: '" + token.substr(0, 40);
                EXPECT_EQ(message.substr(0, said.size()), said);
            }
        }
    }
}

// One CSV record split into its fields, RFC 4180 quotes undone.
std::vector<std::string> Fields(std::string_view record) {
    // Starts with one empty field, so n commas outside quotes give n + 1 fields and an empty
    // record gives one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            // Two quotes within a quoted field stand for one, and the second is stepped over. So
            // "say ""q""" in quotes reads as say "q", and only a quote without a second one closes
            // the field.
            if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Reached only outside quotes; a comma within them, as in many of the messages, is
            // part of the field.
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < csv.size()) {
        // Records are cut at each LF before the quotes are looked at. The output must therefore
        // hold no LF within a field and must end each record with one, the last record included.
        const std::size_t end = csv.find('\n', start);
        rows.push_back(Fields(std::string_view(csv).substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

// A CSV number, checked to be the shortest text that reads back as itself.
double Number(const std::string& text) {
    double v = 0;
    // Reads the same in every locale, takes no leading blank or plus sign, and must use up the
    // whole text.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
    char shortest[32];
    // Without a format or precision, to_chars writes the shortest text that gives the same double
    // back. A field of "0.10" would read well but fail here, as the shortest is "0.1". The 32
    // bytes are enough for any double.
    auto written = std::to_chars(shortest, shortest + sizeof shortest, v);
    EXPECT_EQ(std::string(shortest, written.ptr), text);
    return v;
}

// Since the shortest text reads back as the same double, the batch gets exactly the values that
// the test passes to the dialog. Each value is followed by a blank, the last one too, so a line's
// length includes that blank.
std::string LineOf(const double (&values)[13]) {
    std::string line;
    for (double v : values) {
        char text[32];
        auto written = std::to_chars(text, text + sizeof text, v);
        line += std::string(text, written.ptr) + " ";
    }
    return line;
}

// What the interactive run wrote after the main menu's last prompt.
std::string ScreenOutput(const double (&values)[13]) {
    // The lambda is called on the spot and builds the session's entries: those for the 13 values
    // and then "2". The output is read from the console's global buffer afterwards.
    RunSession([&] {
        std::vector<std::string> lines = EnterValues(values);
        lines.push_back("2");
        return lines;
    }());
    const std::string& output = TestConsoleOutput();
    // 16 is the length of the prompt "Zvolena moznost:". The search runs from the end, so the
    // earlier prompts of the same session are passed over.
    return output.substr(output.rfind("Zvolena moznost:") + 16);
}

// The results screen and control data as ShowResults lays them out, from the batch's ok rows.
std::string ScreenFromRows(const std::vector<std::vector<std::string>>& rows) {
    const std::string blank(80, ' ');
    // Collected apart and joined at the end, since the screen shows all the points first and then
    // the control data of all of them, while a CSV row holds both for one point.
    std::string points, controls;
    for (const auto& row : rows) {
        const std::string index = row[2] + "," + row[3];
        // The CSV carries each number in full. Passing it through the screen's own FormatReal
        // makes the two texts comparable, and any difference beyond the screen's rounding shows.
        // Columns 4 to 6 are x, y and z.
        points += "      P(" + index + ")=[" + FormatReal(Number(row[4])) + "," +
                  FormatReal(Number(row[5])) + "," + FormatReal(Number(row[6])) + "]\n";
        // Columns 7 to 11: PF1, PF2, sum, angle and residual. The latitude and longitude in
        // columns 12 and 13 aren't used, as the screen has no place for them.
        controls += "P" + row[2] + row[3] + ")Pruvodice:PF1=" + FormatReal(Number(row[7])) +
                    ",PF2=" + FormatReal(Number(row[8])) + "Suma=" + FormatReal(Number(row[9])) +
                    "    Odchylka vektoru P-F1 a u:" + FormatReal(Number(row[10])) + " stupnu.\n" +
                    "   Dosazenim do l.str.rovnice x2/a2+y2/a2+z2/b2-1=0 dostaneme " +
                    FormatReal(Number(row[11])) + "\n";
    }
    return blank + "V Y S L E D K Y \n" + blank + points + blank +
           "                K o n t r o l n i    u d a j e: \n" + blank + controls;
}

TEST(BatchRows, TheSameNumbersAsTheInteractiveResultsScreen) {
    struct Case {
        const char* name;
        double values[13];
        const char* status;
        std::size_t rows;
    };
    // The expected row count is the number of points for an ok case and 1 for the others, whose
    // single row carries the status. In the case of a too short, F1 and F2 are 2 apart, and a = 1
    // isn't greater than half of that, so it is refused.
    const Case cases[] = {
        {"the worked example: two points", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5}, "ok", 2},
        {"four points", {0, 1, -1, -1, 1, 3, 5, -1, 2, -1, 120, 3, 6}, "ok", 4},
        {"two points of a flat geoid", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 9, 4}, "ok", 2},
        {"no pair of lines", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 1000, 1000}, "none", 1},
        {"lines that miss the circle", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 30, 10}, "none", 1},
        {"F1 = F2: a sphere", {2, 0, 7, 2, 0, 7, 8, 1, 0, -1, 60, 6, 5}, "ok", 2},
        {"a too short", {2, 0, 7, 4, 0, 7, 1, 1, 0, -1, 60, 6, 5}, "refused", 1},
        {"u zero", {2, 0, 7, 4, 0, 7, 8, 0, 0, 0, 60, 6, 5}, "refused", 1},
        {"u along F1F2 towards F2: a circle that misses",
         {2, 0, 7, 4, 0, 7, 8, 1, 0, 0, 60, 6, 5},
         "none",
         1},
        {"u along F1F2 away from F2: a circle that crosses",
         {2, 0, 7, 4, 0, 7, 8, -1, 0, 0, 60, 6, 5},
         "ok",
         2},
        {"fi 180", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 180, 6, 5}, "refused", 1},
        {"bg zero", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 0}, "refused", 1},
        {"results out of range",
         {0, 0, 0, 1e308, 0, 0, 1.7e308, 0, 1, 0, 60, 1.5e308, 1.5e308},
         "refused",
         1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string csv, message;
        const std::string line = LineOf(row.values);
        // The number 42 is arbitrary; it is looked for in the first column below.
        CaseRowsText(42, line, csv, message);
        const auto rows = Rows(csv);
        // Has to stop the test on a difference, because the checks below take rows[0] and the
        // fields by index.
        ASSERT_EQ(rows.size(), row.rows);
        for (const auto& fields : rows) {
            ASSERT_EQ(fields.size(), 15u);
            EXPECT_EQ(fields[0], "42");
            EXPECT_EQ(fields[1], row.status);
        }
        const std::string screen = ScreenOutput(row.values);
        const std::string status = row.status;
        if (status == "ok") {
            // The whole screen in one comparison: the numbers, the order of the points, and the
            // fact that nothing else was written.
            EXPECT_EQ(screen, ScreenFromRows(rows));
            for (const auto& fields : rows)
                EXPECT_EQ(fields[14], "");
        } else if (status == "none") {
            // The run still shows its headings when there is no point, so the control data's
            // heading must be there while neither a point nor its distances are.
            EXPECT_EQ(screen.find("P("), std::string::npos);
            EXPECT_EQ(screen.find("Pruvodice"), std::string::npos);
            EXPECT_NE(screen.find("K o n t r o l n i"), std::string::npos);
            // All columns after the status are empty, the message too: a case without points isn't
            // an error.
            for (int k = 2; k < 15; ++k)
                EXPECT_EQ(rows[0][k], "") << k;
        } else {
            // The run shows its refusal and nothing else.
            EXPECT_EQ(screen.substr(screen.find_first_not_of("\n")), rows[0][14]);
            // All columns between the status and the message are empty; the message is compared
            // with the screen above.
            for (int k = 2; k < 14; ++k)
                EXPECT_EQ(rows[0][k], "") << k;
        }
    }
}

TEST(BatchRows, OkRowsCarryTheGeodeticCoordinatesOfTheirPoints) {
    std::string csv, message;
    ASSERT_EQ(CaseRowsText(1, LineOf(kExample), csv, message), CaseRows::Ok);
    for (const auto& fields : Rows(csv)) {
        // Taken from the row itself, so the angles are checked against the coordinates printed
        // beside them. The normal of x²/ag² + y²/ag² + z²/bg² = 1 points along (x/ag², y/ag²,
        // z/bg²); the ratio of its z part to its horizontal part gives the tangent below.
        const Vec4 P{
            .w = 1, .x = Number(fields[4]), .y = Number(fields[5]), .z = Number(fields[6])};
        // tan φ = ag²·z / (bg²·√(x² + y²)) with ag = 6, bg = 5; λ = atan2(y, x).
        const double phi =
            std::atan(36 * P.z / (25 * std::hypot(P.x, P.y))) * 180 / std::numbers::pi;
        const double lambda = std::atan2(P.y, P.x) * 180 / std::numbers::pi;
        // In degrees. A small tolerance is needed because the formula here may round differently
        // from the code that filled the row.
        EXPECT_NEAR(Number(fields[12]), phi, 1e-12);
        EXPECT_NEAR(Number(fields[13]), lambda, 1e-12);
    }
}

// Collects the output.
bool Keep(void* context, const char* data, std::size_t size) {
    // Returning true tells the pipeline to go on; a sink that returns false ends the run, as a
    // test below shows.
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

// A run with the default options. The source and the string live in this function, so the pipeline
// must be done with both when it returns.
std::string RunOver(const std::string& input, BatchTotals& totals) {
    MemorySource source{input, 4096};
    std::string out;
    totals = RunBatchPipeline(ReadMemory, &source, Keep, &out, nullptr, nullptr);
    return out;
}

TEST(BatchPipeline, TheHeaderThenOneStatusALineNumberedByEveryLine) {
    // Seven lines: a comment, the example, an empty line, three values, a case that is refused,
    // 70000 blanks and a last line without a line end. The numbers in the case column are
    // therefore 2, 4, 5, 6 and 7.
    const std::string input = "# cases\r\n" + LineOf(kExample) + "\r\n\n1 2 3\r\n" +
                              "2 0 7 4 0 7 1 1 0 -1 60 6 5\n" + std::string(70000, ' ') + "\n" +
                              "1 \"2\" 3";
    BatchTotals totals{};
    const std::string out = RunOver(input, totals);
    EXPECT_EQ(totals.lines, 7u);
    EXPECT_EQ(totals.bad, 3u);
    EXPECT_FALSE(totals.readFailed);
    EXPECT_FALSE(totals.writeFailed);
    ASSERT_EQ(out.substr(0, kBatchHeader.size()), kBatchHeader);
    EXPECT_EQ(kBatchHeader,
              "case,status,i,j,x,y,z,PF1,PF2,sum,angle,residual,latitude,longitude,message\n");
    std::string rest = out.substr(kBatchHeader.size());
    std::vector<std::string> records;
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find('\n', start);
        records.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].substr(0, 9), "2,ok,2,1,");
    EXPECT_EQ(records[1].substr(0, 9), "2,ok,2,2,");
    EXPECT_EQ(records[2],
              "4,bad_input,,,,,,,,,,,,,\"pocet hodnot je 3, ma byt 13: chybi pole 4 "
              "(F2[1]) az 13 (bg), nalezeno '1 2 3'\"");
    EXPECT_EQ(records[3],
              "5,refused,,,,,,,,,,,,,\"Poloosa a neni vetsi nez pul vzdalenosti ohnisek: "
              "zmente a (7) nebo F1, F2.\"");
    // Blanks alone would be skipped in a line of normal length; beyond the limit the length is
    // what counts.
    EXPECT_EQ(records[4], "6,bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu");
    EXPECT_EQ(records[5],
              "7,bad_input,,,,,,,,,,,,,\"pole 2 (F1[2]) neni konecne realne cislo: '\"\"2\"\"'\"");
    // The line ends of the input don't carry over: the output has LF alone, even for lines that
    // came with CR LF.
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST(BatchPipeline, AFailedReadOrWriteEndsTheRunOnEveryJob) {
    std::string many;
    for (int n = 0; n < 3000; ++n)
        many += LineOf(kExample) + "\n";
    for (unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << jobs << " jobs");
        BatchOptions options;
        options.jobs = jobs;
        // The source fails after the first 100 lines' bytes: those are written, then the run
        // ends.
        MemorySource failing{many, 512};
        failing.failAt = 100 * (LineOf(kExample).size() + 1);
        std::string out;
        BatchTotals totals =
            RunBatchPipeline(ReadMemory, &failing, Keep, &out, nullptr, nullptr, options);
        EXPECT_TRUE(totals.readFailed);
        EXPECT_EQ(totals.lines, 100u);
        // The header and two rows for each of the 100 lines, 201 records in all.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 200);

        // A sink that fails at its first block: nothing more is computed.
        MemorySource source{many, 1 << 20};
        int calls = 0;
        totals = RunBatchPipeline(
            ReadMemory, &source,
            [](void* context, const char*, std::size_t) {
                // Counts its calls and refuses each block, the first one included.
                ++*static_cast<int*>(context);
                return false;
            },
            &calls, nullptr, nullptr, options);
        EXPECT_TRUE(totals.writeFailed);
        // After a refusal the sink must not be called again, with four jobs either, although other
        // rows may be ready by then.
        EXPECT_EQ(calls, 1);
        // The whole input has 3000 lines; a run that read on to the end after the failed write
        // would reach that number.
        EXPECT_LT(totals.lines, 3000u);
    }
}

TEST(BatchPipeline, OutputGoesOutInBlocksOfBoundedSize) {
    std::string many;
    // 10000 rows in the output, enough for several blocks.
    for (int n = 0; n < 5000; ++n)
        many += LineOf(kExample) + "\n";
    MemorySource source{many, 1 << 20};
    std::vector<std::size_t> blocks;
    RunBatchPipeline(
        ReadMemory, &source,
        [](void* context, const char*, std::size_t size) {
            static_cast<std::vector<std::size_t>*>(context)->push_back(size);
            return true;
        },
        &blocks, nullptr, nullptr);
    // Makes sure that the limit was reached more than once; if all the output had come in one or
    // two blocks, the loop below would show little.
    ASSERT_GT(blocks.size(), 2u);
    // A block isn't cut exactly at kBatchOutputBlock: it may go over by less than 2048 bytes.
    for (std::size_t size : blocks)
        EXPECT_LT(size, kBatchOutputBlock + 2048);
}

// One run with the chunk and the options of the caller's choice, each time over a new source and
// into a new string, so that runs can be compared.
std::string RunWith(const std::string& input, std::size_t chunk, const BatchOptions& options,
                    BatchTotals& totals) {
    MemorySource source{input, chunk};
    std::string out;
    totals = RunBatchPipeline(ReadMemory, &source, Keep, &out, nullptr, nullptr, options);
    return out;
}

// Every kind of line, many times over: more lines than the jobs in flight hold.
std::string MixedInput() {
    std::string input = "# cases\r\n";
    for (int n = 0; n < 1500; ++n) {
        // LF and CR LF take turns, so the same input holds both line ends.
        input += LineOf(kExample) + (n % 2 ? "\r\n" : "\n");
        // An empty line, or a bad one when n is a multiple of 7.
        input += n % 7 ? "\n" : "1 2 3\n";
        // At 15 values of n, from 0 to 1400: a case without points, which gives one row of status
        // none, and a line too long.
        if (n % 100 == 0)
            input += "2 0 7 4 0 7 8 1 0 0 60 6 5\n" + std::string(70000, ' ') + "\n";
        // A single line of a megabyte in the middle, which a job must get past without upsetting
        // the order or the numbers of the rows around it.
        if (n == 700)
            input += std::string(1 << 20, '9') + "\n";
    }
    // The last line is bad, has quotes that must be doubled and ends without a line end.
    return input + "1 \"2\" 3";
}

TEST(BatchPipeline, TheSameBytesForEveryNumberOfJobsAndEveryChunking) {
    const std::string input = MixedInput();
    // With names, the first value of an example line is taken as its name and 12 are left, so
    // those lines become bad. The comparison stays meaningful: it is between runs, not with a
    // fixed text.
    for (bool named : {false, true}) {
        BatchOptions one;
        one.named = named;
        BatchTotals expectedTotals{};
        // One job and a middling chunk set the bytes that all the other runs must match.
        const std::string expected = RunWith(input, 4096, one, expectedTotals);
        // The comment, two lines for each of the 1500 rounds, two more in 15 of them, the megabyte
        // and the last line: 3033.
        EXPECT_EQ(expectedTotals.lines, 1 + 1500 * 2 + 15 * 2 + 1 + 1u);
        for (unsigned jobs : {2u, 3u, 8u}) {
            for (std::size_t chunk : {7, 4096, 1 << 20}) {
                BatchOptions options = one;
                options.jobs = jobs;
                BatchTotals totals{};
                // EXPECT_TRUE and not EXPECT_EQ, so that a difference doesn't print two outputs of
                // thousands of rows.
                EXPECT_TRUE(RunWith(input, chunk, options, totals) == expected)
                    << jobs << " jobs, chunk " << chunk << (named ? ", named" : "");
                EXPECT_EQ(totals.lines, expectedTotals.lines);
                EXPECT_EQ(totals.bad, expectedTotals.bad);
                EXPECT_FALSE(totals.readFailed || totals.writeFailed);
            }
        }
    }
}

// The files people write, line by line: each input with the case and status of its rows, and the
// line skipped as a header, if any, on one job and on three.
TEST(BatchPipeline, TheFilesPeopleWrite) {
    const std::string example = "2 0 7 4 0 7 8 1 0 -1 60 6 5";
    auto utf16 = [](std::string_view text) {
        // The low byte first and no mark, so the reader has to tell the encoding from the zero
        // bytes.
        std::string bytes;
        for (char c : text)
            bytes += std::string{c, '\0'};
        return bytes;
    };
    using Seen = std::vector<std::pair<std::string, std::string>>;
    const Seen two = {{"2", "ok"}, {"2", "ok"}};
    struct Case {
        std::string input;
        Seen rows;             // case and status of each row
        std::uint64_t header;  // the line skipped as a header, or 0 for none
    };
    // Skipped lines count in the numbers: in the third case a comment, an empty line and the
    // header come first, so the rows say 4. A field that starts like a number is enough to make a
    // line no header: "F1 -.5" is bad input, and so is "F1 6O", with a letter O after the 6.
    const Case cases[] = {
        {"F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg\n" + example + "\n", two, 1},
        {"x,y,z;a;u1 u2 u3\t fi ag bg # names\r\n" + example + "\r\n", two, 1},
        {"# cases\n\n  name F1x F1y\n" + example, {{"4", "ok"}, {"4", "ok"}}, 3},
        // Only the first line that holds anything, and only without a number in any field.
        {example + "\nF1 F2\n", {{"1", "ok"}, {"1", "ok"}, {"2", "bad_input"}}, 0},
        {"x 1\n" + example, {{"1", "bad_input"}, {"2", "ok"}, {"2", "ok"}}, 0},
        {"F1 -.5\n", {{"1", "bad_input"}}, 0},
        {"F1 6O\n", {{"1", "bad_input"}}, 0},
        // CR alone ends a line; a comment may follow the values.
        {example + "\r" + example + " # again\r",
         {{"1", "ok"}, {"1", "ok"}, {"2", "ok"}, {"2", "ok"}},
         0},
        // UTF-16 without a byte-order mark, header and all.
        {utf16("a b\r\n" + example + "\r\n"), two, 1},
        {example + " 5,5\n", {{"1", "bad_input"}}, 0},
    };
    for (const Case& row : cases) {
        for (unsigned jobs : {1u, 3u}) {
            BatchOptions options;
            options.jobs = jobs;
            BatchTotals totals{};
            // Seven bytes a read, less than any line of values here, so headers and values come in
            // pieces.
            const std::string out = RunWith(row.input, 7, options, totals);
            Seen rows;
            // The pipeline's own header is cut off first; case and status are columns 0 and 1.
            for (const auto& fields : Rows(out.substr(kBatchHeader.size())))
                rows.emplace_back(fields[0], fields[1]);
            EXPECT_EQ(rows, row.rows) << row.input << ", " << jobs << " jobs";
            EXPECT_EQ(totals.headerSkipped, row.header != 0) << row.input;
            if (row.header != 0) {
                // The line number is looked at only where a header was skipped.
                EXPECT_EQ(totals.headerLine, row.header) << row.input;
            }
        }
    }
}

TEST(BatchPipeline, NoHeaderLeavesOutTheFirstLineOnly) {
    const std::string input = LineOf(kExample) + "\n1 2 3\n";
    for (unsigned jobs : {1u, 4u}) {
        BatchOptions options;
        options.jobs = jobs;
        BatchTotals totals{};
        const std::string with = RunWith(input, 4096, options, totals);
        // This is the header of the output. Whether a first line of names in the input is skipped
        // is another matter, reported in headerSkipped.
        options.header = false;
        // The rows must be the same to the byte: leaving out the header changes neither their
        // numbers nor their order.
        EXPECT_EQ(RunWith(input, 4096, options, totals), with.substr(kBatchHeader.size()));
        // Without lines, nothing at all.
        EXPECT_EQ(RunWith("", 4096, options, totals), "");
        options.header = true;
        // An input that is empty but can be read still gets its header; the next test shows the
        // difference from one whose first read fails.
        EXPECT_EQ(RunWith("", 4096, options, totals), kBatchHeader);
    }
}

TEST(BatchPipeline, NothingIsWrittenWhenTheFirstReadFails) {
    for (unsigned jobs : {1u, 4u}) {
        MemorySource failing{"1 2 3\n", 4096};
        // Fails before any byte is delivered.
        failing.failAt = 0;
        std::string out;
        BatchOptions options;
        options.jobs = jobs;
        const BatchTotals totals =
            RunBatchPipeline(ReadMemory, &failing, Keep, &out, nullptr, nullptr, options);
        EXPECT_TRUE(totals.readFailed) << jobs;
        // Not even the header: with the source unreadable from the start, the output stays empty.
        EXPECT_EQ(out, "") << jobs;
    }
}

// A pipe that gives one line a read and, like a user at a terminal, types the next line only once
// the rows of the last one have come out.
struct Conversation {
    // Each with its LF. The last line begun is lines[given − 1], which is why the code asks for
    // given > 0 first.
    std::vector<std::string> lines;
    std::size_t given = 0;                // lines begun
    std::size_t offset = 0;               // bytes of the last line begun that are given
    // Atomic because the sink that adds to it and the source that waits on it may run on different
    // threads when there are several jobs.
    std::atomic<std::size_t> records{0};  // output lines the sink has had
    // Running totals with the output's header counted in, one for each entry of lines.
    std::vector<std::size_t> expected;    // output lines due once each input line is in
    // Set when a wait ran out of time; from then on no read waits, so a failing run still comes to
    // its end.
    bool stalled = false;
};

// Three steps in this order: finish a line that was given in part, wait for the rows of the line
// before, then begin the next line or report the end. A pipeline that held rows back until more
// input came would be stuck in the wait.
std::ptrdiff_t Answer(void* context, char* buffer, std::size_t size) {
    Conversation& talk = *static_cast<Conversation*>(context);
    // No wait here, as rows can't be due for a line that the pipeline has only in part.
    if (talk.given > 0 && talk.offset < talk.lines[talk.given - 1].size()) {
        // The rest of a line that a read took in part.
        const std::string& line = talk.lines[talk.given - 1];
        const std::size_t n = std::min(size, line.size() - talk.offset);
        std::copy_n(line.data() + talk.offset, n, buffer);
        talk.offset += n;
        return static_cast<std::ptrdiff_t>(n);
    }
    if (talk.given > 0 && !talk.stalled) {
        // A hang guard, not a timing: ten seconds for rows that take microseconds.
        const auto start = std::chrono::steady_clock::now();
        // Checks again and again without sleeping, as the rows are due almost at once. With one
        // job the sink must already have been called before this read, or nothing could ever raise
        // the count.
        while (talk.records.load() < talk.expected[talk.given - 1])
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
                talk.stalled = true;
                break;
            }
    }
    // Comes after the wait, so the last line's rows too must come out before the end of the input
    // is known.
    if (talk.given == talk.lines.size())
        return 0;
    const std::string& line = talk.lines[talk.given++];
    const std::size_t n = std::min(size, line.size());
    std::copy_n(line.data(), n, buffer);
    // Set and not added to: this is the first piece of a new line.
    talk.offset = n;
    return static_cast<std::ptrdiff_t>(n);
}

bool CountRecords(void* context, const char* data, std::size_t size) {
    // Counts LFs and not calls, since a block may hold several rows. The context is the same
    // Conversation that Answer waits on.
    static_cast<Conversation*>(context)->records += std::count(data, data + size, '\n');
    return true;
}

TEST(BatchPipeline, RowsFollowTheirLinesOnEveryJob) {
    for (unsigned jobs : {1u, 2u, 8u}) {
        Conversation talk;
        talk.lines = {LineOf(kExample) + "\n", "1 2 3\n", "# note\n", LineOf(kExample) + "\n"};
        // The header is 1; the example adds two rows, the bad line one, the comment none and the
        // second example two: 3, 4, 4, 6.
        talk.expected = {1 + 2, 1 + 3, 1 + 3, 1 + 5};
        BatchOptions options;
        options.jobs = jobs;
        const BatchTotals totals =
            RunBatchPipeline(Answer, &talk, CountRecords, &talk, nullptr, nullptr, options);
        EXPECT_FALSE(talk.stalled) << jobs << " jobs";
        EXPECT_EQ(talk.records.load(), 6u) << jobs << " jobs";
        // The comment counts as a line although it has no row.
        EXPECT_EQ(totals.lines, 4u);
    }
}

TEST(BatchRows, ANamedLineShowsItsNameInTheCaseColumn) {
    struct Case {
        std::string line;
        CaseRows rows;
        const char* start;  // the first row's start
    };
    const std::string example = LineOf(kExample);
    // The first field is the name, even when it looks like a number: the example without a name
    // loses its first 2 to the name and has 12 values left. Field numbers in the messages start
    // after the name. A comma after the name promises a value, so "p1," has an empty field 1 while
    // "p1" has no values at all. The pair p~ and p\x7F shows where the control characters begin
    // again.
    const Case cases[] = {
        {"p1 " + example, CaseRows::Ok, "p1,ok,2,1,"},
        {"  Brno-"
         "\xC5\xA1"
         "\t" +
             example,
         CaseRows::Ok, "Brno-\xC5\xA1,ok,2,1,"},
        {"p/2, 2,0,7,4,0,7,8,1,0,-1,60,6,5", CaseRows::Ok, "p/2,ok,2,1,"},
        {"say\"q\" " + example, CaseRows::Ok, "\"say\"\"q\"\"\",ok,2,1,"},
        {"42 2 0 7 4 0 7 1 1 0 -1 60 6 5", CaseRows::Refused, "42,refused,"},
        {"# p1 " + example, CaseRows::Skipped, ""},
        {"  ", CaseRows::Skipped, ""},
        {"p1", CaseRows::BadInput,
         "p1,bad_input,,,,,,,,,,,,,\"pocet hodnot je 0, ma byt 13: chybi pole 1 (F1[1]) az 13 "
         "(bg)\"\n"},
        {"p1,", CaseRows::BadInput,
         "p1,bad_input,,,,,,,,,,,,,pole 1 (F1[1]) je prazdne: za posledni carkou neni hodnota\n"},
        {"p1,,2", CaseRows::BadInput,
         "p1,bad_input,,,,,,,,,,,,,pole 1 (F1[1]) je prazdne: chybi hodnota pred carkou nebo za "
         "ni\n"},
        {example, CaseRows::BadInput,
         "2,bad_input,,,,,,,,,,,,,\"pocet hodnot je 12, ma byt 13: chybi pole 13 (bg), nalezeno "
         "'0 7 4 0 7 8 1 0 -1 60 6 5'\"\n"},
        // A name that is refused leaves the line's number, 5 here, in the case column.
        {", " + example, CaseRows::BadInput,
         "5,bad_input,,,,,,,,,,,,,nazev pripadu chybi: radek zacina carkou\n"},
        {"p\x01 " + example, CaseRows::BadInput,
         "5,bad_input,,,,,,,,,,,,,nazev pripadu obsahuje ridici znak: 'p\\x01'\n"},
        {"p\x7F " + example, CaseRows::BadInput,
         "5,bad_input,,,,,,,,,,,,,nazev pripadu obsahuje ridici znak: 'p\\x7F'\n"},
        {"p~ " + example, CaseRows::Ok, "p~,ok,2,1,"},
        {std::string("p\x00 ", 3) + example, CaseRows::BadInput,
         "5,bad_input,,,,,,,,,,,,,\"radek obsahuje nulove bajty, soubor je asi v UTF-16: ulozte "
         "jej v UTF-8, nebo v UTF-16 s BOM\"\n"},
    };
    for (const Case& row : cases) {
        std::string out, message;
        EXPECT_EQ(NamedCaseRowsText(5, row.line, out, message), row.rows) << row.line;
        // Compares only as much as the expected start holds. The bad cases give their whole row
        // with its LF; for an ok case the start of the first row is enough.
        EXPECT_EQ(out.substr(0, std::strlen(row.start)), row.start) << row.line;
    }
    // The rows of a named line are those of its values, with the name for the number.
    std::string named, numbered, message;
    NamedCaseRowsText(7, "p1 " + example, named, message);
    CaseRowsText(7, example, numbered, message);
    // The pattern takes "7," only at the start of a record, so digits within the numbers stay as
    // they are; $1 puts back the LF that it matched before the 7.
    EXPECT_EQ(named, std::regex_replace(numbered, std::regex("(^|\n)7,"), "$1p1,"));

    // A line too long keeps the name it begins with.
    std::string tooLong;
    // The three calls add to one string: a name that is kept, the same head in a run without
    // names, and a head that starts with a comma and so has no name. The last two fall back on the
    // number 9.
    TooLongRowText(9, "p9 1 2", true, tooLong);
    TooLongRowText(9, "p9 1 2", false, tooLong);
    TooLongRowText(9, ",1 2", true, tooLong);
    EXPECT_EQ(tooLong,
              "p9,bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"
              "9,bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"
              "9,bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n");

    // A name that ends within the line's first 64 KiB is carried whole; one that goes on is not
    // cut to a part that another name may share: the row has the line's number and says why.
    const std::string longest(65536, 'n');
    struct NameCase {
        std::string head;  // the line's first kBatchLongLineHead bytes
        std::string row;
    };
    // A separator as the last byte proves that the name is complete, so it goes into the row. Any
    // other byte leaves open how the name goes on. Leading blanks use up room: one blank and 65536
    // letters have no end within the head. A name with a quote is quoted as in any other row, with
    // its own quote doubled.
    const NameCase names[] = {
        {longest + " ", longest + ",bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"},
        {longest + ",", longest + ",bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"},
        {"  " + longest.substr(2) + "\t",
         longest.substr(2) + ",bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"},
        {longest + "n",
         "9,bad_input,,,,,,,,,,,,,radek i nazev pripadu jsou delsi nez 65536 bajtu\n"},
        {" " + longest,
         "9,bad_input,,,,,,,,,,,,,radek i nazev pripadu jsou delsi nez 65536 bajtu\n"},
        {"\"" + longest,
         "9,bad_input,,,,,,,,,,,,,radek i nazev pripadu jsou delsi nez 65536 bajtu\n"},
        {"\"" + longest.substr(1) + " ",
         "\"\"\"" + longest.substr(1) +
             "\",bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"},
    };
    for (const NameCase& row : names) {
        // The function is given what the reader would keep of a long line, so each head must have
        // exactly that length for the case to mean anything.
        ASSERT_EQ(row.head.size(), kBatchLongLineHead);
        std::string out;
        TooLongRowText(9, row.head, true, out);
        // EXPECT_TRUE keeps GoogleTest from printing rows of 64 KiB; the message shows the index
        // of the case and the first and last 80 bytes.
        EXPECT_TRUE(out == row.row)
            << &row - names << ": " << out.substr(0, 80) << " ... " << out.substr(out.size() - 80);
    }
}

}  // namespace

}  // namespace prunik::batch
