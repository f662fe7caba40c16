#include "batch/BatchGeoJson.h"

#include <charconv>
#include <cstdint>

#include "digits/ShortestDigits.h"

namespace prunik::batch {

using namespace digits;

namespace {

// The properties after case, i and j, in the CSV's order.
// The point's numbers, named as their columns.
constexpr const std::string_view* kNumberNames = kBatchColumns + kFirstNumberColumn;
constexpr std::size_t kLatitude = 8;
constexpr std::size_t kLongitude = 9;
static_assert(kNumberNames[kLatitude] == "latitude" && kNumberNames[kLongitude] == "longitude");

// The shortest digits, with ".0" after those of a whole number: a GIS reader takes a field whose
// numbers all lack a point or an exponent for an integer field, and a sum of 16 would make one.
void AppendNumber(double v, RowText& out) {
    char text[kShortestDigitsRoom];
    char* end = ShortestDigits(v, text, text + sizeof text);
    const std::string_view digits(text, static_cast<std::size_t>(end - text));
    out.Append(digits);
    if (digits.find_first_of(".e") == std::string_view::npos)
        out.Append(".0");
}

// The bytes of the UTF-8 character that starts at text[k]; valid is false where none does, and
// the bytes are then those that one U+FFFD stands for, as Unicode advises: the longest start of a
// character there (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, beyond U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, std::size_t k, bool& valid) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char first = byte(k);
    valid = true;
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        valid = false;
        return 1;
    }
    std::size_t taken = 1;
    while (taken < length && k + taken < text.size()) {
        const unsigned char next = byte(k + taken);
        if (taken == 1 ? next < low || next > high : next < 0x80 || next > 0xBF)
            break;
        ++taken;
    }
    valid = taken == length;
    return taken;
}

// A JSON string: its quote and backslash escaped; a name holds no control character.
void AppendString(std::string_view text, RowText& out) {
    out.Append('"');
    for (std::size_t k = 0; k < text.size();) {
        bool valid = true;
        const std::size_t length = Utf8Sequence(text, k, valid);
        if (!valid)
            out.Append("\xEF\xBF\xBD");  // U+FFFD, the replacement character
        else if (text[k] == '"' || text[k] == '\\')
            out.Append('\\');
        if (valid)
            out.Append(text.substr(k, length));
        k += length;
    }
    out.Append('"');
}

}  // namespace

void AppendGeoJsonFeature(const FeatureCase& c, int i, int j,
                          const double (&numbers)[kNumberColumns], bool first, RowText& out) {
    out.Append(first ? "\n" : ",\n");
    out.Append("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[");
    // RFC 7946: longitude first.
    AppendNumber(numbers[kLongitude], out);
    out.Append(',');
    AppendNumber(numbers[kLatitude], out);
    out.Append("]},\"properties\":{\"case\":");
    if (c.name.empty()) {
        char text[24];
        const char* end = std::to_chars(text, text + sizeof text, c.number).ptr;
        out.Append(std::string_view(text, static_cast<std::size_t>(end - text)));
    } else {
        AppendString(c.name, out);
    }
    out.Append(",\"i\":");
    out.Append(static_cast<char>('0' + i));
    out.Append(",\"j\":");
    out.Append(static_cast<char>('0' + j));
    for (std::size_t k = 0; k < kNumberColumns; ++k) {
        out.Append(",\"");
        out.Append(kNumberNames[k]);
        out.Append("\":");
        AppendNumber(numbers[k], out);
    }
    out.Append("}}");
}

std::string_view GeoJsonCommaFilter::Pass(std::string_view data) {
    if (!started && !data.empty()) {
        started = true;
        if (data.front() == ',')
            data.remove_prefix(1);
    }
    return data;
}

}  // namespace prunik::batch
