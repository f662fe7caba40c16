#include "case/NumberGrammar.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace prunik::cases {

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
            if (exponent < kRealExponentBound)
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

bool ConvertRealDigits(const char* mantissa, const char* mantissaEnd, const char* end,
                       bool negative, double& value) {
    // from_chars does the correctly rounded conversion. It takes no leading "+", so the sign is
    // applied afterwards.
    double magnitude = 0.0;
    const auto [stop, error] =
        std::from_chars(mantissa, end, magnitude, std::chars_format::general);
    if (stop != end)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: overflow is no finite number, underflow is a zero. Tell them
        // apart by the number's decimal magnitude.
        if (!IsBelowDoubleRange(
                std::string_view(mantissa, static_cast<std::size_t>(mantissaEnd - mantissa)),
                std::string_view(mantissaEnd, static_cast<std::size_t>(end - mantissaEnd))))
            return false;
        magnitude = 0.0;
    } else if (error != std::errc{} || !std::isfinite(magnitude)) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool ParseRealNumber(std::string_view token, double& number) {
    bool ok = false;
    double value = 0.0;
    if (ScanRealNumber(token, ok, value) != token.size() || !ok)
        return false;
    number = value;
    return true;
}

}  // namespace prunik::cases
