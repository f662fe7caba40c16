#include "case/NumberGrammar.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// For a real token whose conversion is out of range: true when its value lies
// below the range of a double rather than above it. The decimal exponent of
// its leading significant digit decides: out of range it is far from 0, below
// -300 or above 300.
bool IsBelowDoubleRange(std::string_view mantissa, std::string_view exponentPart) {
    // Saturation bound for the exponent, far beyond any double's.
    constexpr long kExponentBound = 100000;
    const std::size_t point = mantissa.find('.');
    const std::size_t integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t leadingDigit = mantissa.find_first_not_of("0.");
    // The scan never meets an all-zero mantissa: zero converts in range.
    long leadingExponent = leadingDigit < integerDigits
                               ? static_cast<long>(integerDigits - leadingDigit) - 1
                               : -static_cast<long>(leadingDigit - integerDigits);
    long exponent = 0;
    bool exponentNegative = false;
    if (!exponentPart.empty()) {
        exponentPart.remove_prefix(1);  // the "E" or "e"
        if (exponentPart[0] == '+' || exponentPart[0] == '-') {
            exponentNegative = exponentPart[0] == '-';
            exponentPart.remove_prefix(1);
        }
        for (char digit : exponentPart)
            if (exponent < kExponentBound)
                exponent = exponent * 10 + (digit - '0');
    }
    return leadingExponent + (exponentNegative ? -exponent : exponent) < 0;
}

}  // namespace

bool ParseWholeNumber(std::string_view token, std::int32_t& number) {
    std::string_view digits = token;
    int base = 10;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '$' || digits[0] == 'x' || digits[0] == 'X')) {
        digits.remove_prefix(1);
        base = 16;
    } else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    } else if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return false;
    for (char c : digits)
        if (base == 10 ? !IsDigit(c) : !IsHexDigit(c))
            return false;

    // Parsed as a magnitude first, so that -2147483648 is in range and a sign
    // can't be doubled ("--5" was rejected above).
    std::uint64_t magnitude = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc{} || end != digits.data() + digits.size())
        return false;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
    if (magnitude > kLargest + (negative ? 1 : 0))
        return false;
    number = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                      : static_cast<std::int32_t>(magnitude);
    return true;
}

bool ParseRealNumber(std::string_view token, double& number) {
    std::size_t position = 0;
    bool negative = false;
    if (position < token.size() && (token[position] == '+' || token[position] == '-')) {
        negative = token[position] == '-';
        ++position;
    }
    const std::size_t mantissaStart = position;
    std::size_t integerDigits = 0, fractionDigits = 0;
    while (position < token.size() && IsDigit(token[position]))
        ++position, ++integerDigits;
    if (position < token.size() && token[position] == '.') {
        ++position;
        while (position < token.size() && IsDigit(token[position]))
            ++position, ++fractionDigits;
    }
    if (integerDigits + fractionDigits == 0)
        return false;
    const std::size_t mantissaEnd = position;
    if (position < token.size() && (token[position] == 'E' || token[position] == 'e')) {
        ++position;
        if (position < token.size() && (token[position] == '+' || token[position] == '-'))
            ++position;
        std::size_t exponentDigits = 0;
        while (position < token.size() && IsDigit(token[position]))
            ++position, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (position != token.size())
        return false;

    // The grammar is checked; from_chars does the correctly rounded conversion.
    // It takes no leading "+", so the sign is applied afterwards.
    const char* first = token.data() + mantissaStart;
    const char* last = token.data() + token.size();
    double magnitude = 0.0;
    auto [end, error] = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (end != last)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: overflow is no finite number, underflow is
        // a zero. Tell them apart by the number's decimal magnitude.
        if (!IsBelowDoubleRange(token.substr(mantissaStart, mantissaEnd - mantissaStart),
                                token.substr(mantissaEnd)))
            return false;
        magnitude = 0.0;
    } else if (error != std::errc{}) {
        return false;
    }
    if (!std::isfinite(magnitude))
        return false;
    number = negative ? -magnitude : magnitude;
    return true;
}
