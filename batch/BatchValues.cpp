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

// The parts of a bad line's messages in one language: the program's own (Czech without
// diacritics), or English (--messages en). Each message is put together from them in the same
// order in both, a field named as "pole k (name)" or "field k (name)".
struct LineTexts {
    const char* field;      // before a field's number
    const char* fields;     // before the first of fields k to n
    const char* to;         // between k and n
    const char* semicolon;  // the field holds a semicolon: its text, then separatedBy
    const char* separatedBy;
    const char* longerThan;  // the field is longer than kRealTokenLength: the number, then
    const char* characters;  // characters, then its text
    const char* unit;        // a unit after the number: its text, then numberAlone, the number
    const char* numberAlone;
    const char* notFinite;     // no finite real number: its text
    const char* decimalComma;  // a decimal comma: its text, then writeInstead, the number
    const char* writeInstead;
    const char* countIs;  // the count: countIs N mustBe 13
    const char* mustBe;
    const char* extraOne;   // one field too many: extraOne 14 isExtra, its text
    const char* extraMany;  // several: extraMany 14 to N areExtra, its text
    const char* isExtra;
    const char* areExtra;
    const char* missingOne;   // one field missing: missingOne, the field, isMissing
    const char* missingMany;  // several: missingMany, the fields k to 13, areMissing
    const char* isMissing;
    const char* areMissing;
    const char* found;         // what the line held, its text after
    const char* emptyBetween;  // an empty field between commas
    const char* emptyLast;     // an empty field after the last comma
    const char* zeroBytes;     // the whole message for zero bytes, UTF-16 read as bytes
    const char* nameMissing;   // the whole message for a line that begins with a comma
    const char* nameControl;   // a name with a control character: its text after
};

// Zero bytes in a line are the other half of UTF-16 characters that were read as bytes.
constexpr LineTexts kCzech{
    "pole ",
    "pole ",
    " az ",
    " obsahuje strednik: ",
    "; hodnoty oddeluji mezery, tabulatory nebo carky",
    " je delsi nez ",
    " znaku: ",
    " ma za cislem jednotku: ",
    "; piste jen cislo: ",
    " neni konecne realne cislo: ",
    " ma desetinnou carku: ",
    "; carka oddeluje hodnoty, piste ",
    "pocet hodnot je ",
    ", ma byt ",
    ": navic je pole ",
    ": navic jsou pole ",
    ": ",
    ": ",
    ": chybi ",
    ": chybi ",
    "",
    "",
    ", nalezeno ",
    " je prazdne: chybi hodnota pred carkou nebo za ni",
    " je prazdne: za posledni carkou neni hodnota",
    "radek obsahuje nulove bajty, soubor je asi v UTF-16: ulozte jej v UTF-8, nebo v UTF-16 s BOM",
    "nazev pripadu chybi: radek zacina carkou",
    "nazev pripadu obsahuje ridici znak: ",
};
constexpr LineTexts kEnglish{
    "field ",
    "fields ",
    " to ",
    " holds a semicolon: ",
    "; values are separated by blanks, tabs or commas",
    " is longer than ",
    " characters: ",
    " has a unit after its number: ",
    "; write the number alone: ",
    " is not a finite real number: ",
    " has a decimal comma: ",
    "; a comma separates values, write ",
    "the number of values is ",
    ", it must be ",
    ": field ",
    ": fields ",
    " is extra: ",
    " are extra: ",
    ": ",
    ": ",
    " is missing",
    " are missing",
    ", found ",
    " is empty: a value is missing before or after a comma",
    " is empty: there is no value after the last comma",
    "the line holds zero bytes, the file is likely UTF-16: save it as UTF-8, or as UTF-16 with a "
    "byte-order mark",
    "the case's name is missing: the line starts with a comma",
    "the case's name holds a control character: ",
};

const LineTexts& TextsOf(bool english) {
    return english ? kEnglish : kCzech;
}

// "pole k (name)"; a field beyond the thirteenth has no name.
void NameField(int k, std::string& message, const char* field) {
    message += field;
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
                    std::string& message, const LineTexts& texts) {
    const std::string_view field = line.substr(start, end - start);
    message.clear();
    if (HoldsZeroBytes(line)) {
        message = texts.zeroBytes;
        return;
    }
    NameField(k, message, texts.field);
    std::string_view number;
    if (field.find(';') != std::string_view::npos) {
        message += texts.semicolon;
        Quote(field, message);
        message += texts.separatedBy;
    } else if (field.size() > static_cast<std::size_t>(kRealTokenLength)) {
        // The dialog takes at most kRealTokenLength characters as one token, so a longer field
        // is no value it would accept.
        message += texts.longerThan + std::to_string(kRealTokenLength) + texts.characters;
        Quote(field, message);
    } else if (SplitUnit(field, number)) {
        message += texts.unit;
        Quote(field, message);
        message += texts.numberAlone;
        message += number;
    } else {
        message += texts.notFinite;
        Quote(field, message);
    }
}

// For a line of too few or too many values: true, with the message, when it is a line of values
// separated by blanks whose k-th blank-separated token is a number with a decimal comma, as
// "5,5": its comma split one value in two.
bool SayDecimalComma(std::string_view values, std::string& message, const LineTexts& texts) {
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
        NameField(k, message, texts.field);
        message += texts.decimalComma;
        Quote(token, message);
        message += texts.writeInstead + pointed;
        return true;
    }
    return false;
}

// The message of a line of count values, not kVariableCount; values is the line's values,
// found [first, last) in it, and extra, where there are too many, where the first extra begins.
void SayCount(std::string_view values, int count, std::size_t first, std::size_t last,
              std::size_t extra, std::string& message, const LineTexts& texts) {
    if (HoldsZeroBytes(values)) {
        message = texts.zeroBytes;
        return;
    }
    if (SayDecimalComma(values.substr(0, last), message, texts))
        return;
    message = texts.countIs + std::to_string(count) + texts.mustBe + std::to_string(kVariableCount);
    if (count > kVariableCount) {
        const bool one = count == kVariableCount + 1;
        message += one ? texts.extraOne : texts.extraMany;
        message += std::to_string(kVariableCount + 1);
        if (!one)
            message += texts.to + std::to_string(count);
        message += one ? texts.isExtra : texts.areExtra;
        Quote(values.substr(extra, last - extra), message);
        return;
    }
    const bool one = count + 1 == kVariableCount;
    message += one ? texts.missingOne : texts.missingMany;
    NameField(count + 1, message, one ? texts.field : texts.fields);
    if (!one) {
        message += texts.to + std::to_string(kVariableCount) + " (";
        message += FieldName(kVariableCount);
        message += ")";
    }
    message += one ? texts.isMissing : texts.areMissing;
    if (count > 0) {
        message += texts.found;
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

bool SplitCaseName(std::string_view& line, std::string_view& name, std::string& message,
                   bool english) {
    const LineTexts& texts = TextsOf(english);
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
        message = texts.nameMissing;
        return false;
    }
    if (!printable) {
        if (HoldsZeroBytes(line)) {
            message = texts.zeroBytes;
        } else {
            message = texts.nameControl;
            Quote(name, message);
        }
        return false;
    }
    line.remove_prefix(position);
    return true;
}

LineContent ParseBatchLine(std::string_view line, double (&values)[kVariableCount],
                           std::string& message, bool english) {
    if (IsSkippedLine(line))
        return LineContent::Skipped;
    return ParseBatchValues(line, values, message, false, english);
}

namespace {

// The message of an empty k-th field; last says that it follows the line's last comma.
LineContent SayEmpty(int k, bool last, std::string& message, const LineTexts& texts) {
    message.clear();
    NameField(k, message, texts.field);
    message += last ? texts.emptyLast : texts.emptyBetween;
    return LineContent::Bad;
}

bool EndsValues(std::string_view line, std::size_t position) {
    return position == line.size() || line[position] == kComment;
}

}  // namespace

LineContent ParseBatchValues(std::string_view line, double (&values)[kVariableCount],
                             std::string& message, bool afterName, bool english) {
    const LineTexts& texts = TextsOf(english);
    std::size_t position = 0;
    SkipBlanks(line, position);
    if (afterName && position < line.size() && line[position] == ',') {
        ++position;
        SkipBlanks(line, position);
        if (EndsValues(line, position))
            return SayEmpty(1, true, message, texts);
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
            return SayEmpty(k, false, message, texts);
        if (k <= kVariableCount) {
            if (!ok) {
                SayWhyNoNumber(line, start, position, k, message, texts);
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
                return SayEmpty(count + 1, true, message, texts);
        } else {
            more = line[position] != kComment;
        }
    }
    if (count != kVariableCount) {
        SayCount(line, count, first, last, extra, message, texts);
        return LineContent::Bad;
    }
    return LineContent::Values;
}

}  // namespace prunik::batch
