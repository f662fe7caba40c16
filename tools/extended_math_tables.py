"""Writes the tables of the elementary functions, computed here in mpmath at 400 bits and
rounded once:

    python3 tools/extended_math_tables.py > elementary/Tables.h
    python3 tools/extended_math_tables.py --present > tests/elementary/present/Tables.h

The first holds the fast paths' integer constants (elementary/Exp.cpp, Log.cpp, Atan.cpp,
SinCos.cpp) and the two Extended constants of their reductions; the second the pair stages'
constants, each an exact 64-bit value or a sum of such values, for the implementation that the
fast paths replaced, kept in tests/elementary/present as the reference they are compared with.
tests/elementary/tables_test.py holds both committed headers to this output.
"""

import sys

from mpmath import mp, mpf

mp.prec = 400


def round_bits(x, bits):
    """x rounded to nearest with a significand of the given number of bits."""
    if x == 0:
        return mpf(0)
    m, e = mp.frexp(x)  # x = m * 2**e, 0.5 <= |m| < 1
    scaled = mp.ldexp(m, bits)
    return mp.ldexp(mp.nint(scaled), e - bits)


def literal(x):
    """The exact value of a 64-bit x as a hexadecimal long double literal."""
    if x == 0:
        return "0.0L"
    sign = "-" if x < 0 else ""
    m, e = mp.frexp(abs(x))
    significand = int(mp.ldexp(m, 64))
    assert mp.ldexp(significand, e - 64) == abs(x)
    return "%s0x%016Xp%dL" % (sign, significand, e - 64)


def parts(x, *bits):
    """x as a sum of parts, the k-th rounded to bits[k] significant bits."""
    out = []
    rest = x
    for b in bits:
        p = round_bits(rest, b)
        out.append(p)
        rest -= p
    return out


def ext2(x):
    hi, lo = parts(x, 64, 64)
    return "{%s, %s}" % (literal(hi), literal(lo))


def fixed(x, fraction_bits):
    """x * 2**fraction_bits rounded to the nearest integer (x >= 0)."""
    assert x >= 0
    return int(mp.nint(mp.ldexp(x, fraction_bits)))


def word64(n):
    assert 0 <= n < 2**64
    return "0x%016XULL" % n


def word128(n):
    """A Word128 literal {hi, lo} of the integer n, 0 <= n < 2^128."""
    assert 0 <= n < 2**128
    return "{%s, %s}" % (word64(n >> 64), word64(n & (2**64 - 1)))



lines = []
emit = lines.append


def present():
    emit("// The constants of the pair stages of the elementary functions as they were before their")
    emit("// fast paths (tests/elementary/present): written by tools/extended_math_tables.py --present")
    emit("// (mpmath, 400 bits, each part rounded to nearest once). Do not edit by hand. Every literal")
    emit("// is exact; a pair {hi, lo} stands for hi + lo.")
    emit("#pragma once")
    emit("")
    emit('#include "tests/elementary/present/ExactArithmetic.h"')
    emit("")
    emit("namespace prunik::elementary::present::tables {")
    emit("")
    emit("// clang-format off")
    pio2 = mp.pi / 2
    p1, p2, p3 = parts(pio2, 60, 60, 64)
    emit("// pi/2 = kPio2A + kPio2B + kPio2C + O(2^-188); A and B have 60 bits, so k*A and k*B are exact")
    emit("// for |k| <= 16.")
    emit("inline constexpr Extended kPio2A = %s;" % literal(p1))
    emit("inline constexpr Extended kPio2B = %s;" % literal(p2))
    emit("inline constexpr Extended kPio2C = %s;" % literal(p3))
    emit("inline constexpr Extended kTwoOverPi = %s;" % literal(round_bits(2 / mp.pi, 64)))
    emit("inline constexpr Ext2 kPio2 = %s;" % ext2(pio2))
    emit("")

    l256 = mp.log(2) / 256
    a, b, c = parts(l256, 41, 41, 64)
    emit("// ln2/256 = kLn2By256A + kLn2By256B + kLn2By256C + O(2^-154); A and B have 41 bits, so n*A")
    emit("// and n*B are exact for |n| < 2^23.")
    emit("inline constexpr Extended kLn2By256A = %s;" % literal(a))
    emit("inline constexpr Extended kLn2By256B = %s;" % literal(b))
    emit("inline constexpr Extended kLn2By256C = %s;" % literal(c))
    emit("inline constexpr Extended k256OverLn2 = %s;" % literal(round_bits(256 / mp.log(2), 64)))
    emit("// 2^(j/256), j = 0..255.")
    emit("inline constexpr Ext2 kExp2By256[256] = {")
    for j in range(256):
        emit("    %s," % ext2(mp.power(2, mpf(j) / 256)))
    emit("};")
    emit("")

    la, lb = parts(mp.log(2), 48, 64)
    emit("// ln2 = kLn2A + kLn2B + O(2^-113); A has 48 bits, so e*A is exact for |e| < 2^16.")
    emit("inline constexpr Extended kLn2A = %s;" % literal(la))
    emit("inline constexpr Extended kLn2B = %s;" % literal(lb))
    emit("// For m near c_i = 0.75 + i/256, i = 0..192: kLogInverse[i] is 1/c_i rounded to 64 bits and")
    emit("// kMinusLogOfInverse[i] = -ln(kLogInverse[i]) (exactly 1 and 0 at i = 64).")
    invs = [round_bits(1 / (mpf("0.75") + mpf(i) / 256), 64) for i in range(193)]
    emit("inline constexpr Extended kLogInverse[193] = {")
    for v in invs:
        emit("    %s," % literal(v))
    emit("};")
    emit("inline constexpr Ext2 kMinusLogOfInverse[193] = {")
    for v in invs:
        emit("    %s," % ext2(-mp.log(v)))
    emit("};")
    emit("")

    emit("// atan(i/128), i = 0..128.")
    emit("inline constexpr Ext2 kAtanOfStep[129] = {")
    for i in range(129):
        emit("    %s," % ext2(mp.atan(mpf(i) / 128)))
    emit("};")
    emit("")

    emit("// sin(j/128) and cos(j/128), j = 0..101.")
    emit("inline constexpr Ext2 kSinOfStep[102] = {")
    for j in range(102):
        emit("    %s," % ext2(mp.sin(mpf(j) / 128)))
    emit("};")
    emit("inline constexpr Ext2 kCosOfStep[102] = {")
    for j in range(102):
        emit("    %s," % ext2(mp.cos(mpf(j) / 128)))
    emit("};")
    emit("")

    emit("// Reciprocals of the series: 1/n as a pair where its low part matters.")
    for name, v in [("kOneThird", mpf(1) / 3), ("kOneSixth", mpf(1) / 6), ("kOneTwentyFourth", mpf(1) / 24)]:
        emit("inline constexpr Ext2 %s = %s;" % (name, ext2(v)))
    emit("")
    emit("// clang-format on")
    emit("")
    emit("}  // namespace prunik::elementary::present::tables")


def fast():
    emit("// The constants of the elementary functions' fast paths and of their reductions: written by")
    emit("// tools/extended_math_tables.py (mpmath, 400 bits, each value rounded to nearest once). Do not")
    emit("// edit by hand.")
    emit("#pragma once")
    emit("")
    emit("#include <cstdint>")
    emit("")
    emit('#include "elementary/Extended.h"')
    emit("")
    emit("namespace prunik::elementary::tables {")
    emit("")
    emit("// A 128-bit constant of the fast paths, hi * 2^64 + lo.")
    emit("struct Word128 {")
    emit("    std::uint64_t hi, lo;")
    emit("};")
    emit("// A constant of the arc tangent's estimate as hi + lo, each rounded to 64 bits.")
    emit("struct ExtendedPair {")
    emit("    Extended hi, lo;")
    emit("};")
    emit("")
    emit("// clang-format off")
    emit("// 2/pi and 256/ln2 rounded to 64 bits: the nearest quarter turn and step of ln2/256.")
    emit("inline constexpr Extended kTwoOverPi = %s;" % literal(round_bits(2 / mp.pi, 64)))
    emit("inline constexpr Extended k256OverLn2 = %s;" % literal(round_bits(256 / mp.log(2), 64)))
    emit("// atan(i/256), i = 0..256, and pi/2, as pairs: the arc tangent's estimate.")
    emit("inline constexpr ExtendedPair kAtanOfStepPair[257] = {")
    for i in range(257):
        emit("    %s," % ext2(mp.atan(mpf(i) / 256)))
    emit("};")
    emit("inline constexpr ExtendedPair kPio2Pair = %s;" % ext2(mp.pi / 2))
    emit("")
    emit("// The fast paths' constants: integers, each the value times the power of two named, rounded")
    emit("// to nearest.")
    emit("")
    emit("// round(2^55 * 256/ln2): |x| * 256/ln2 from the 64-bit significand of x in one product.")
    emit("inline constexpr std::uint64_t k256OverLn2Fixed = %s;" % word64(fixed(256 / mp.log(2), 55)))
    emit("// round(2^128 * ln2/256), within 2^-129 of it.")
    emit("inline constexpr Word128 kLn2By256Fixed = %s;" % word128(fixed(mp.log(2) / 256, 128)))
    emit("// round(2^127 * 2^(j/256)), j = 0..255.")
    emit("inline constexpr Word128 kExp2By256Fixed[256] = {")
    for j in range(256):
        emit("    %s," % word128(fixed(mp.power(2, mpf(j) / 256), 127)))
    emit("};")
    emit("")


    def signed128(n):
        """A Word128 literal of the two's complement of the integer n, |n| < 2^127."""
        assert -2**127 <= n < 2**127
        return word128(n % 2**128)


    emit("// round(2^63 / c_i), c_i = 0.75 + i/256, i = 0..192 (exactly 2^63 at i = 64), and")
    emit("// round(2^127 * -ln(kLogInverseFixed[i] / 2^63)) as a two's complement (0 at i = 64).")
    inverses = [int(mp.nint(mp.ldexp(1 / (mpf("0.75") + mpf(i) / 256), 63))) for i in range(193)]
    emit("inline constexpr std::uint64_t kLogInverseFixed[193] = {")
    for v in inverses:
        emit("    %s," % word64(v))
    emit("};")
    emit("inline constexpr Word128 kMinusLogOfInverseFixed[193] = {")
    for v in inverses:
        emit("    %s," % signed128(int(mp.nint(mp.ldexp(-mp.log(mp.ldexp(v, -63)), 127)))))
    emit("};")
    emit("// round(2^127 * -ln(1 - j/2^14)) for j = -44..44 at index j + 44, as two's complements.")
    emit("inline constexpr Word128 kMinusLogOfStepFixed[89] = {")
    for j in range(-44, 45):
        emit("    %s," % signed128(int(mp.nint(mp.ldexp(-mp.log(1 - mpf(j) / 2**14), 127)))))
    emit("};")
    emit("// round(2^113 * ln2).")
    emit("inline constexpr Word128 kLn2Fixed113 = %s;" % word128(fixed(mp.log(2), 113)))
    emit("")
    emit("// round(2^127 * atan(i/256)), i = 0..256, and round(2^127 * pi/2).")
    emit("inline constexpr Word128 kAtanOfStepFixed[257] = {")
    for i in range(257):
        emit("    %s," % word128(fixed(mp.atan(mpf(i) / 256), 127)))
    emit("};")
    emit("inline constexpr Word128 kPio2Fixed = %s;" % word128(fixed(mp.pi / 2, 127)))
    emit("// For |x| in (1, 512): the step i of i/256 nearest to the middle of the range of 1/|x| over")
    emit("// its cell, which keeps |1/|x| - i/256| <= 2^-8.4 there: for |x| in [1 + k/512, 1 + (k + 1)/512)")
    emit("// at index k = 0..511, and for |x| in [2^e (1 + k/256), 2^e (1 + (k + 1)/256)), e = 1..8, at")
    emit("// index 512 + 256(e - 1) + k.")
    emit("inline constexpr std::uint16_t kAtanReciprocalStep[512 + 8 * 256] = {")
    worst = mpf(0)
    row = []
    cells = [(mpf(1) + mpf(k) / 512, mpf(1) + mpf(k + 1) / 512) for k in range(512)]
    cells += [(mp.ldexp(1 + mpf(k) / 256, e), mp.ldexp(1 + mpf(k + 1) / 256, e))
              for e in range(1, 9) for k in range(256)]
    for lo, hi in cells:
        i = int(mp.nint(128 * (1 / lo + 1 / hi)))
        worst = max(worst, abs(1 / lo - mpf(i) / 256), abs(1 / hi - mpf(i) / 256))
        row.append("%d," % i)
        if len(row) == 16:
            emit("    " + " ".join(row))
            row = []
    assert worst <= mp.power(2, mpf("-8.4")), worst
    emit("};")
    emit("")
    emit("// round(2^64 * 2/pi); round(2^188 * pi/2) as its top 128 bits and its last 64.")
    emit("inline constexpr std::uint64_t kTwoOverPiFixed = %s;" % word64(fixed(2 / mp.pi, 64)))
    pio2_188 = fixed(mp.pi / 2, 188)
    emit("inline constexpr Word128 kPio2Fixed188Top = %s;" % word128(pio2_188 >> 64))
    emit("inline constexpr std::uint64_t kPio2Fixed188Bottom = %s;" % word64(pio2_188 & (2**64 - 1)))
    emit("// round(2^127 * sin(j/256)) and round(2^127 * cos(j/256)), j = 0..202.")
    emit("inline constexpr Word128 kSinOfStepFixed[203] = {")
    for j in range(203):
        emit("    %s," % word128(fixed(mp.sin(mpf(j) / 256), 127)))
    emit("};")
    emit("inline constexpr Word128 kCosOfStepFixed[203] = {")
    for j in range(203):
        emit("    %s," % word128(fixed(mp.cos(mpf(j) / 256), 127)))
    emit("};")
    emit("")
    emit("// clang-format on")
    emit("")
    emit("}  // namespace prunik::elementary::tables")


if sys.argv[1:] == ["--present"]:
    present()
else:
    fast()
print("\n".join(lines))
