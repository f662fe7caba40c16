// Prints the bits of every argument of ExtendedMathTable and of its result, one line each:
// "<function> <argument> <result>", each as sign-and-exponent:significand in hexadecimal. The
// Windows build's output is compared with the POSIX build's, line for line.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/elementary/ExtendedMathTable.h"

using namespace prunik::elementary;

using namespace prunik;

namespace {

// The x87 format: the 64-bit significand, then 16 bits of sign and exponent (little-endian).
void PrintBits(Extended x) {
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &x, sizeof x);
    std::uint64_t significand = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    const unsigned signAndExponent = bytes[8] | (unsigned(bytes[9]) << 8);
    std::printf(" %04X:%016llX", signAndExponent, static_cast<unsigned long long>(significand));
}

}  // namespace

int main() {
    for (const ExtendedMathCase& c : ExtendedMathTable()) {
        std::printf("%s", FunctionName(c.function));
        PrintBits(c.argument);
        PrintBits(Evaluate(c.function, c.argument));
        std::printf("\n");
    }
    return 0;
}
