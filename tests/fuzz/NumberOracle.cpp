#include "tests/fuzz/NumberOracle.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace prunik::fuzz {

namespace {

// Bytes up to the blank separate tokens; the line end is one of them.
bool IsSeparator(unsigned char byte) {
    return byte <= 32;
}

bool Matches(const std::regex& pattern, std::string_view token) {
    return std::regex_match(token.begin(), token.end(), pattern);
}

}  // namespace

bool OracleWholeToken(std::string_view token, std::int32_t& value) {
    static const std::regex kDecimal("[+-]?[0-9]+");
    static const std::regex kHexadecimal("(\\$|x|X|0x|0X)[0-9A-Fa-f]+");
    const std::string text(token);
    errno = 0;
    if (Matches(kDecimal, token)) {
        // A token of at most 32 digits saturates strtoll, with ERANGE, beyond
        // its 64 bits; either way it is out of the 32-bit range.
        long long number = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            return false;
        value = static_cast<std::int32_t>(number);
        return true;
    }
    if (Matches(kHexadecimal, token)) {
        std::size_t prefix = text[0] == '0' ? 2 : 1;
        unsigned long long number = std::strtoull(text.c_str() + prefix, nullptr, 16);
        if (errno == ERANGE || number > 0x7FFFFFFFull)
            return false;
        value = static_cast<std::int32_t>(number);
        return true;
    }
    return false;
}

bool OracleRealToken(std::string_view token, double& value) {
    static const std::regex kReal("[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    if (!Matches(kReal, token))
        return false;
    const std::string text(token);
    char* end = nullptr;
    // strtod rounds correctly, gives ±HUGE_VAL beyond the double range and the
    // correctly rounded subnormal or signed zero below it.
    double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

OracleInput OracleInputFrom(std::string_view bytes) {
    OracleInput input;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        input.lines.emplace_back(bytes.substr(start, i - start));
        start = i + 1;
    }
    if (start < bytes.size())
        input.lines.emplace_back(bytes.substr(start));
    return input;
}

OracleRead OracleNextRead(OracleInput& input, bool whole) {
    // Byte at the position, with the line end after each line's text.
    auto at = [&input]() -> unsigned char {
        const std::string& line = input.lines[input.line];
        return input.column < line.size() ? static_cast<unsigned char>(line[input.column]) : '\n';
    };
    auto advance = [&input]() {
        if (++input.column > input.lines[input.line].size()) {
            ++input.line;
            input.column = 0;
        }
    };
    while (input.line < input.lines.size() && IsSeparator(at()))
        advance();
    if (input.line == input.lines.size())
        return OracleRead{OracleStatus::InputEnded, 0, 0.0, 0};

    const int line = static_cast<int>(input.line) + 1;
    const std::size_t limit = whole ? kOracleWholeLength : kOracleRealLength;
    std::string token;
    // A token never crosses a line end, which is a separator.
    while (token.size() < limit && !IsSeparator(at())) {
        token += static_cast<char>(at());
        advance();
    }
    OracleRead read{OracleStatus::NotANumber, 0, 0.0, line};
    if (whole ? OracleWholeToken(token, read.whole) : OracleRealToken(token, read.real))
        read.status = OracleStatus::Number;
    return read;
}

}  // namespace prunik::fuzz
