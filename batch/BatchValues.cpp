#include "batch/BatchValues.h"

#include <cstring>

namespace prunik::batch {

using namespace cases;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The variable's name: "F1[1]", ..., "bg".
std::string_view FieldName(int k) {
    return Variable(k).name;
}

// At most this much of an offending text is quoted in a message.
constexpr std::size_t kQuotedLength = 40;

// The text as a message shows it: printable ASCII as it is, other bytes as \xHH, and cut short
// with "..." beyond kQuotedLength bytes.
void Quote(std::string_view text, std::string& message) {
    constexpr char kHex[] = "0123456789ABCDEF";
    message += '\'';
    for (std::size_t i = 0; i < text.size() && i < kQuotedLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            message += static_cast<char>(c);
        } else {
            message += "\\x";
            message += kHex[c >> 4];
            message += kHex[c & 15];
        }
    }
    if (text.size() > kQuotedLength)
        message += "...";
    message += '\'';
}

// "pole k (name)"; a field beyond the thirteenth has no name.
void NameField(int k, std::string& message) {
    message += "pole ";
    message += std::to_string(k);
    if (k > kVariableCount)
        return;
    message += " (";
    message += FieldName(k);
    message += ")";
}

bool IsSeparator(char c) {
    return IsBlank(c) || c == ',';
}

// A "#" ends a field and the values: what follows it is a comment.
constexpr char kComment = '#';

bool EndsField(char c) {
    return IsSeparator(c) || c == kComment;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void SkipBlanks(std::string_view line, std::size_t& position) {
    while (position < line.size() && IsBlank(line[position]))
        ++position;
}

// Zero bytes in a line are the other half of UTF-16 characters that were read as bytes.
constexpr const char* kZeroBytesMessage =
    "radek obsahuje nulove bajty, soubor je asi v UTF-16: ulozte jej v UTF-8, nebo v UTF-16 s BOM";

bool HoldsZeroBytes(std::string_view line) {
    return std::memchr(line.data(), '\0', line.size()) != nullptr;
}

// The UTF-8 degree sign, a unit that follows an angle.
constexpr std::string_view kDegreeSign = "\xC2\xB0";

// True when field is a number and a unit after it, as "8m", "6378km" or "60" "\xC2\xB0"; number
// is then the number alone. Only lower-case letters make a unit (not the "e" of a broken
// exponent): "6O" is a mistyped 60, no unit.
bool SplitUnit(std::string_view field, std::string_view& number) {
    bool ok = false;
    double value = 0;
    const std::size_t length = ScanRealNumber(field, ok, value);
    if (!ok || length == field.size())
        return false;
    const std::string_view unit = field.substr(length);
    bool letters = unit != "e";
    for (char c : unit)
        letters = letters && c >= 'a' && c <= 'z';
    if (!letters && unit != kDegreeSign)
        return false;
    number = field.substr(0, length);
    return true;
}

// What is wrong with the field line[start, end), the k-th value, which is no number.
void SayWhyNoNumber(std::string_view line, std::size_t start, std::size_t end, int k,
                    std::string& message) {
    const std::string_view field = line.substr(start, end - start);
    message.clear();
    if (HoldsZeroBytes(line)) {
        message = kZeroBytesMessage;
        return;
    }
    NameField(k, message);
    std::string_view number;
    if (field.find(';') != std::string_view::npos) {
        message += " obsahuje strednik: ";
        Quote(field, message);
        message += "; hodnoty oddeluji mezery, tabulatory nebo carky";
    } else if (field.size() > static_cast<std::size_t>(kRealTokenLength)) {
        // The dialog takes at most kRealTokenLength characters as one token, so a longer field
        // is no value it would accept.
        message += " je delsi nez " + std::to_string(kRealTokenLength) + " znaku: ";
        Quote(field, message);
    } else if (SplitUnit(field, number)) {
        message += " ma za cislem jednotku: ";
        Quote(field, message);
        message += "; piste jen cislo: ";
        message += number;
    } else {
        message += " neni konecne realne cislo: ";
        Quote(field, message);
    }
}

// For a line of too few or too many values: true, with the message, when it is a line of values
// separated by blanks whose k-th blank-separated token is a number with a decimal comma, as
// "5,5": its comma split one value in two.
bool SayDecimalComma(std::string_view values, std::string& message) {
    int k = 0;
    std::size_t position = 0;
    SkipBlanks(values, position);
    while (position < values.size()) {
        const std::size_t start = position;
        while (position < values.size() && !IsBlank(values[position]))
            ++position;
        const std::string_view token = values.substr(start, position - start);
        SkipBlanks(values, position);
        ++k;
        const std::size_t comma = token.find(',');
        if (comma == std::string_view::npos || comma == 0 || comma + 1 == token.size() ||
            !IsDigit(token[comma - 1]) || !IsDigit(token[comma + 1]))
            continue;
        std::string pointed(token);
        pointed[comma] = '.';
        double value = 0;
        // A line of one token is all commas: which of them is the decimal one can't be told.
        if (!ParseRealNumber(pointed, value) || (k == 1 && position == values.size()) ||
            k > kVariableCount)
            return false;
        message.clear();
        NameField(k, message);
        message += " ma desetinnou carku: ";
        Quote(token, message);
        message += "; carka oddeluje hodnoty, piste " + pointed;
        return true;
    }
    return false;
}

// The message of a line of count values, not kVariableCount; values is the line's values,
// found [first, last) in it, and extra, where there are too many, where the first extra begins.
void SayCount(std::string_view values, int count, std::size_t first, std::size_t last,
              std::size_t extra, std::string& message) {
    if (HoldsZeroBytes(values)) {
        message = kZeroBytesMessage;
        return;
    }
    if (SayDecimalComma(values.substr(0, last), message))
        return;
    message =
        "pocet hodnot je " + std::to_string(count) + ", ma byt " + std::to_string(kVariableCount);
    if (count > kVariableCount) {
        message += count == kVariableCount + 1 ? ": navic je pole " : ": navic jsou pole ";
        message += std::to_string(kVariableCount + 1);
        if (count > kVariableCount + 1)
            message += " az " + std::to_string(count);
        message += ": ";
        Quote(values.substr(extra, last - extra), message);
        return;
    }
    message += ": chybi ";
    NameField(count + 1, message);
    if (count + 1 < kVariableCount) {
        message += " az " + std::to_string(kVariableCount) + " (";
        message += FieldName(kVariableCount);
        message += ")";
    }
    if (count > 0) {
        message += ", nalezeno ";
        Quote(values.substr(first, last - first), message);
    }
}

}  // namespace

std::size_t ReadNumberField(std::string_view line, std::size_t position, bool& ok, double& value) {
    const std::string_view rest(line.data() + position, line.size() - position);
    std::size_t length = ScanRealNumber(rest, ok, value);
    if (length < rest.size() && !EndsField(rest[length])) {
        // More than a number: the field goes on to its end, and is none.
        ok = false;
        while (length < rest.size() && !EndsField(rest[length]))
            ++length;
    }
    // The dialog takes no longer token whole.
    if (length > static_cast<std::size_t>(kRealTokenLength))
        ok = false;
    return position + length;
}

bool IsSkippedLine(std::string_view line) {
    std::size_t position = 0;
    SkipBlanks(line, position);
    return position == line.size() || line[position] == kComment;
}

bool IsHeaderLine(std::string_view line) {
    std::size_t position = 0;
    bool anyField = false;
    for (;;) {
        while (position < line.size() && (IsSeparator(line[position]) || line[position] == ';'))
            ++position;
        if (position == line.size() || line[position] == kComment)
            return anyField;
        anyField = true;
        // A number, or the start of one with something after it ("5m", "6O", "1e999").
        std::size_t at = position;
        if (line[at] == '+' || line[at] == '-')
            ++at;
        if (at < line.size() && line[at] == '.')
            ++at;
        if (at < line.size() && IsDigit(line[at]))
            return false;
        while (position < line.size() && !IsSeparator(line[position]) && line[position] != ';')
            ++position;
    }
}

bool SplitCaseName(std::string_view& line, std::string_view& name, std::string& message) {
    std::size_t position = 0;
    SkipBlanks(line, position);
    const std::size_t start = position;
    bool printable = true;
    while (position < line.size() && !IsSeparator(line[position])) {
        const unsigned char c = static_cast<unsigned char>(line[position]);
        printable = printable && c > 32 && c != 127;
        ++position;
    }
    name = line.substr(start, position - start);
    if (name.empty()) {
        message = "nazev pripadu chybi: radek zacina carkou";
        return false;
    }
    if (!printable) {
        if (HoldsZeroBytes(line)) {
            message = kZeroBytesMessage;
        } else {
            message = "nazev pripadu obsahuje ridici znak: ";
            Quote(name, message);
        }
        return false;
    }
    line.remove_prefix(position);
    return true;
}

LineContent ParseBatchLine(std::string_view line, double (&values)[kVariableCount],
                           std::string& message) {
    if (IsSkippedLine(line))
        return LineContent::Skipped;
    return ParseBatchValues(line, values, message);
}

namespace {

// The message of an empty k-th field; last says that it follows the line's last comma.
LineContent SayEmpty(int k, bool last, std::string& message) {
    message.clear();
    NameField(k, message);
    message += last ? " je prazdne: za posledni carkou neni hodnota"
                    : " je prazdne: chybi hodnota pred carkou nebo za ni";
    return LineContent::Bad;
}

bool EndsValues(std::string_view line, std::size_t position) {
    return position == line.size() || line[position] == kComment;
}

}  // namespace

LineContent ParseBatchValues(std::string_view line, double (&values)[kVariableCount],
                             std::string& message, bool afterName) {
    std::size_t position = 0;
    SkipBlanks(line, position);
    if (afterName && position < line.size() && line[position] == ',') {
        ++position;
        SkipBlanks(line, position);
        if (EndsValues(line, position))
            return SayEmpty(1, true, message);
    }
    const std::size_t first = position;
    std::size_t last = position;  // the end of the last value
    std::size_t extra = 0;        // the start of the first value too many
    int count = 0;
    // A field starts here, after the separators, unless the values have ended.
    for (bool more = !EndsValues(line, position); more;) {
        const std::size_t start = position;
        const int k = count + 1;
        double value = 0;
        bool ok = false;
        position = ReadNumberField(line, position, ok, value);
        if (position == start)
            return SayEmpty(k, false, message);
        if (k <= kVariableCount) {
            if (!ok) {
                SayWhyNoNumber(line, start, position, k, message);
                return LineContent::Bad;
            }
            values[k - 1] = value;
        } else if (k == kVariableCount + 1) {
            extra = start;
        }
        last = position;
        ++count;
        SkipBlanks(line, position);
        if (position == line.size())
            break;
        // A field ends at a separator or at a comment, which ends the values.
        if (line[position] == ',') {
            ++position;
            SkipBlanks(line, position);
            if (EndsValues(line, position))
                return SayEmpty(count + 1, true, message);
        } else {
            more = line[position] != kComment;
        }
    }
    if (count != kVariableCount) {
        SayCount(line, count, first, last, extra, message);
        return LineContent::Bad;
    }
    return LineContent::Values;
}

}  // namespace prunik::batch
