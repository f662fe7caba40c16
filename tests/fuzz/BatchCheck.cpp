/*
 * Sends one input through the batch pipeline twice, first without options and then on three jobs
 * with another chunk size, and requires the same bytes and totals from both. It then decodes the
 * input on its own, splits the CSV output into records, and walks input lines and records side by
 * side with one forward cursor. For each line a small model says whether to expect no row, one
 * bad_input row or computed rows, and the rows are held to that. The first disagreement ends the
 * check as a text.
 */
#include "tests/fuzz/BatchCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchPipeline.h"
#include "batch/BatchRows.h"
#include "tests/fuzz/NumberOracle.h"

namespace prunik::fuzz {

using namespace prunik::batch;

namespace {

// The longest line taken and the number of values, as the batch's users are told them.
constexpr std::size_t kLongestLine = 65536;
constexpr std::size_t kValues = 13;

// Input for ReadChunk, which owns nothing: the viewed bytes must outlive the run. position never
// passes bytes.size(), and chunk must be at least 1, or a read would return 0 with bytes still
// left.
struct ChunkedSource {
    std::string_view bytes;
    std::size_t chunk;
    std::size_t position;
};

// Gives at most chunk bytes a call and moves position on by what it gave, so the subtraction can't
// wrap. With 10 bytes, a chunk of 4 and a larger buffer, the calls return 4, 4, 2 and then 0.
std::ptrdiff_t ReadChunk(void* context, char* buffer, std::size_t size) {
    ChunkedSource& source = *static_cast<ChunkedSource*>(context);
    const std::size_t n = std::min({size, source.chunk, source.bytes.size() - source.position});
    std::copy_n(source.bytes.data() + source.position, n, buffer);
    source.position += n;
    return static_cast<std::ptrdiff_t>(n);
}

bool Keep(void* context, const char* data, std::size_t size) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

// What the model expects of one input line.
enum class Expect { Nothing, BadInput, Computed };

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// The line as whitespace-separated tokens, each comma a token of its own.
std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : line) {
        if (Blank(c) || c == ',') {
            // A run of blanks leaves current empty and adds no token; "1 , ,2" gives "1", ",", ","
            // and "2", which keeps the doubled comma visible to Model.
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
            if (c == ',')
                tokens.emplace_back(",");
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// True for a line of column names: fields separated by blanks, tabs, commas or semicolons, up to
// one that begins with "#", of which none begins as a number does: a digit, after an optional
// sign and an optional point.
bool ModelHeader(std::string_view line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (Blank(c) || c == ',' || c == ';') {
            if (!fields.back().empty())
                fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    bool any = false;
    for (const std::string& field : fields) {
        if (field.empty())
            continue;
        if (field[0] == '#')
            break;
        // Steps over one sign and then one point before looking for a digit: "-.5x" begins as a
        // number does, while "-x" and "." count as names.
        std::size_t at = field[0] == '+' || field[0] == '-' ? 1 : 0;
        at += at < field.size() && field[at] == '.' ? 1 : 0;
        if (at < field.size() && field[at] >= '0' && field[at] <= '9')
            return false;
        any = true;
    }
    return any;
}

// The length is checked before anything else, so an overlong line is bad input even when it is all
// comment or blanks.
Expect Model(std::string_view line) {
    if (line.size() > kLongestLine)
        return Expect::BadInput;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#')
        return Expect::Nothing;
    // Values with at most one comma between two of them, none first or last, up to a comment.
    const std::vector<std::string> tokens = Tokens(line.substr(0, line.find('#')));
    std::size_t values = 0;
    // True only straight after a value. This one flag refuses a leading comma and the second of
    // two commas and, when still false at the end, a trailing comma or a line without values.
    bool commaAllowed = false;
    for (const std::string& token : tokens) {
        if (token == ",") {
            if (!commaAllowed)
                return Expect::BadInput;
            commaAllowed = false;
            continue;
        }
        double value = 0;
        if (token.size() > kOracleRealLength || !OracleRealToken(token, value))
            return Expect::BadInput;
        ++values;
        commaAllowed = true;
    }
    if (!commaAllowed || values != kValues)
        return Expect::BadInput;
    return Expect::Computed;
}

// Splits one record at its commas, undoing quotes, and sets wellQuoted to false if the quoting is
// wrong or needless; the fields may be incomplete then. An empty record gives one empty field.
std::vector<std::string> Fields(std::string_view record, bool& wellQuoted) {
    std::vector<std::string> fields(1);
    wellQuoted = true;
    std::size_t i = 0;
    for (;;) {
        std::string& field = fields.back();
        if (i < record.size() && record[i] == '"') {
            ++i;
            for (;;) {
                // The caller cuts records at each LF, quoted or not, so a quoted field with an LF
                // inside it also ends up here, without its closing quote.
                if (i >= record.size()) {
                    wellQuoted = false;
                    return fields;
                }
                if (record[i] == '"') {
                    if (i + 1 < record.size() && record[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += record[i++];
            }
            // A quoted field is quoted for a reason, and ends at a comma or the record's end.
            if (field.find_first_of(",\"") == std::string::npos)
                wellQuoted = false;
        } else {
            while (i < record.size() && record[i] != ',') {
                if (record[i] == '"' || record[i] == '\r')
                    wellQuoted = false;
                field += record[i++];
            }
        }
        if (i == record.size())
            return fields;
        if (record[i] != ',') {
            wellQuoted = false;
            return fields;
        }
        ++i;
        fields.emplace_back();
    }
}

// from_chars must use up the whole text, so an empty field, a leading blank or trailing characters
// fail. It also reads "inf" and "nan", which is why isfinite is asked as well.
bool FiniteNumber(const std::string& text) {
    double v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    return error == std::errc{} && end == text.data() + text.size() && std::isfinite(v);
}

// Checks the rows of one computed line: ok rows with their points, or one none or refused row.
std::string CheckComputed(const std::vector<std::vector<std::string>>& rows) {
    const std::string& status = rows[0][1];
    if (status == "ok") {
        if (rows.size() != 2 && rows.size() != 4)
            return std::to_string(rows.size()) + " ok rows";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            if (row[1] != "ok")
                return "mixed statuses in one case";
            // Fields 2 and 3, counted from 0, number the line and its point. Two rows must read
            // (1,1), (1,2) or (2,1), (2,2); four must read (1,1), (1,2), (2,1), (2,2).
            if (row[3] != (r % 2 == 0 ? "1" : "2") || (row[2] != "1" && row[2] != "2") ||
                (r % 2 == 1 && row[2] != rows[r - 1][2]) ||
                (rows.size() == 4 && row[2] != (r < 2 ? "1" : "2")))
                return "points out of order: P(" + row[2] + "," + row[3] + ")";
            for (int k = 4; k <= 13; ++k)
                if (!FiniteNumber(row[k]))
                    return "field " + std::to_string(k + 1) + " is no finite number: " + row[k];
            if (!row[14].empty())
                return "an ok row with a message";
        }
        return {};
    }
    if (rows.size() != 1)
        return std::to_string(rows.size()) + " rows for one " + status;
    if (status != "none" && status != "refused")
        return "status " + status + " for 13 valid numbers";
    for (int k = 2; k <= 13; ++k)
        if (!rows[0][k].empty())
            return "a point field in a " + status + " row";
    // A none row must have an empty message and a refused row a filled one.
    if ((status == "none") != rows[0][14].empty())
        return "the message of a " + status + " row";
    return {};
}

// The text the batch reads from the input's bytes: a UTF-8 byte-order mark dropped, UTF-16 after
// its mark, or without one when its first two characters are each a zero byte and another,
// turned into UTF-8, an unpaired surrogate or an odd last byte into U+FFFD.
std::string Decoded(std::string_view bytes) {
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    auto zeroAt = [&](std::size_t k) { return bytes[k] == '\0'; };
    // Needs four bytes, a zero at the same place in both pairs and exactly one zero in each: 41 00
    // 42 00 is taken as little-endian, 00 41 00 42 as big-endian. The size test comes first
    // because zeroAt doesn't check its index.
    const bool unmarked = bytes.size() >= 4 && zeroAt(0) == zeroAt(2) && zeroAt(1) == zeroAt(3) &&
                          zeroAt(0) != zeroAt(1);
    const bool marked = starts("\xFF\xFE") || starts("\xFE\xFF");
    const bool little = marked ? starts("\xFF\xFE") : unmarked && zeroAt(1);
    if (!marked && !unmarked)
        return std::string(bytes);
    std::vector<std::uint32_t> units;
    for (std::size_t i = marked ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(little ? b0 + 256u * b1 : 256u * b0 + b1);
    }
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600, all in
            // hexadecimal. The extra step of i keeps the low half from being read again as
            // unpaired.
            codes.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            codes.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
        }
    }
    // The mark has two bytes, so the whole size is odd exactly when the loop over pairs left one
    // byte over.
    if (bytes.size() % 2 == 1)
        codes.push_back(0xFFFD);
    std::string text;
    for (std::uint32_t c : codes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 63));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 63));
            text += static_cast<char>(0x80 | (c & 63));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 63));
            text += static_cast<char>(0x80 | ((c >> 6) & 63));
            text += static_cast<char>(0x80 | (c & 63));
        }
    }
    return text;
}

}  // namespace

std::string CheckBatchLines(const std::uint8_t* data, std::size_t size,
                            const ThreadedRunHooks& hooks) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte gives a chunk from 1 (byte 0) through 258 (byte 1) to 65536 (byte 255), so
    // lines are cut at many places; empty input has no first byte to read.
    const std::size_t chunk = size > 0 ? 1 + (data[0] * 257u) % 70000u : 1;
    ChunkedSource source{input, chunk, 0};
    std::string out;
    const BatchTotals totals = RunBatchPipeline(ReadChunk, &source, Keep, &out, nullptr, nullptr);
    if (totals.readFailed || totals.writeFailed)
        return "the run failed";
    // The same bytes on three jobs, over chunks of another size.
    ChunkedSource again{input, 1 + (chunk * 7) % 5000, 0};
    std::string threaded;
    BatchOptions options;
    options.jobs = 3;
    if (hooks.before)
        hooks.before();
    const BatchTotals threadedTotals =
        RunBatchPipeline(ReadChunk, &again, Keep, &threaded, nullptr, nullptr, options);
    if (hooks.after)
        hooks.after();
    if (threaded != out || threadedTotals.lines != totals.lines || threadedTotals.bad != totals.bad)
        return "three jobs wrote other bytes than one";
    // The pipeline got the raw bytes; only the model works on the decoded text. text has to stay
    // alive as long as bytes, which views it.
    const std::string text = Decoded(input);
    const std::string_view bytes = text;
    if (out.compare(0, kBatchHeader.size(), kBatchHeader) != 0)
        return "no header";
    // With a line end as the last character, each search for one in the loop over the records
    // succeeds.
    if (out.back() != '\n')
        return "the output does not end with a line end";

    // The output's records, grouped by case.
    std::vector<std::vector<std::string>> rows;
    for (std::size_t start = kBatchHeader.size(); start < out.size();) {
        const std::size_t end = out.find('\n', start);
        bool wellQuoted = false;
        rows.push_back(Fields(std::string_view(out).substr(start, end - start), wellQuoted));
        if (!wellQuoted)
            return "a badly quoted record: " + out.substr(start, end - start);
        // Later code indexes fields 0 to 14 without checks and relies on this count.
        if (rows.back().size() != 15)
            return std::to_string(rows.back().size()) + " fields in " +
                   out.substr(start, end - start);
        start = end + 1;
    }

    // The input's lines, split here at each LF, CR LF or CR; what follows the last one is one
    // more line.
    std::size_t next = 0, lineNumber = 0, bad = 0;
    bool contentSeen = false;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        // For a last line without a line end, end is bytes.size(); substr allows that, and start
        // becomes one past it, which stops the loop. After "a\r\n" start is 3, the size, so no
        // empty line follows.
        start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
        ++lineNumber;
        Expect expect = Model(line);
        // The first line that holds anything may be column names, which have no row.
        if (!contentSeen && expect != Expect::Nothing) {
            // Set for the first line with content whether or not it is a header, so a second line
            // of names is bad input.
            contentSeen = true;
            if (line.size() <= kLongestLine && ModelHeader(line))
                expect = Expect::Nothing;
        }
        const std::string number = std::to_string(lineNumber);
        std::vector<std::vector<std::string>> mine;
        while (next < rows.size() && rows[next][0] == number)
            mine.push_back(rows[next++]);
        if (expect == Expect::Nothing) {
            if (!mine.empty())
                return "rows for skipped line " + number;
            continue;
        }
        if (mine.empty())
            return "no row for line " + number;
        if (expect == Expect::BadInput) {
            ++bad;
            if (mine.size() != 1 || mine[0][1] != "bad_input" || mine[0][14].empty())
                return "line " + number + " is bad input, the batch says " + mine[0][1];
            continue;
        }
        if (std::string problem = CheckComputed(mine); !problem.empty())
            return "line " + number + ": " + problem;
    }
    if (next != rows.size())
        return "a row for no line: case " + rows[next][0];
    // Skipped lines and the header count in lines but not in bad.
    if (totals.lines != lineNumber || totals.bad != bad)
        return "the totals say " + std::to_string(totals.lines) + " lines, " +
               std::to_string(totals.bad) + " bad";
    return {};
}

}  // namespace prunik::fuzz
