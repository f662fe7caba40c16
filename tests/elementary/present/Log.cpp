// The natural logarithm, correctly rounded: ExtendedLog, with its stages (Stages.h) in the order
// they are tried.
// As the project computed it before its fast path (elementary/), kept as the reference that the
// fast path is compared with.
//
// Special cases: NaN and x < 0 give a NaN, ln 0 = −∞, ln ∞ = ∞ and ln 1 = 0, the one exact case.
//
// The first pair stage, the fast path, within kFirstPairErrorBound = 2^-74 (estimate 2^-79):
// the reduction is the second stage's, r² an exact product, and r³/3 − r⁴/4 + …, below 2^-18.5
// of the result, is left to plain Extended. Its rounding test is first_pair::Rounds.
//
// The accurate path: the second pair stage, within kSecondPairErrorBound = 2^-86 (estimate
// 2^-90): the reduction is exact, the truncated series errs below 2^-115, and what is left to
// plain Extended stays below 2^-90.5 of the result next to 1, where the result is as small as r;
// its rounding test is second_pair::Rounds. Then the interval stage, which decides every case.
#include <cmath>
#include <cstdint>

#include "elementary/Stages.h"
#include "tests/elementary/present/ExtendedMath.h"
#include "tests/elementary/present/Reduction.h"
#include "tests/elementary/present/Stages.h"
#include "tests/elementary/present/Tables.h"

namespace prunik::elementary::present {

namespace {

// x = 2^e · m with m in [0.75, 1.5), so that e ln2 and ln m do not cancel near x = 1, and
// m·inverse = 1 + r, |r| <= 2^-8.5, with inverse ≈ 1/c_i, c_i = 0.75 + i/256; both pair stages
// share it, and the sum ln x = e ln2 + ln(1/inverse) + ln(1 + r) of FinishLog.
struct LogReduced {
    int e;
    int i;
    Ext2 r;
};

[[gnu::always_inline]] inline LogReduced ReduceLog(Extended x) {
    LogReduced reduced;
    Extended m = std::frexp(x, &reduced.e);
    if (m < 0.75L) {
        m *= 2;
        --reduced.e;
    }
    reduced.i = static_cast<int>(ToInteger(NearestInteger((m - 0.75L) * 256)));
    const Ext2 p = TwoProduct(m, tables::kLogInverse[reduced.i]);
    reduced.r = TwoSum(p.hi - 1, p.lo);  // p.hi − 1 is exact: p.hi is near 1
    return reduced;
}

// e ln2 + ln(1/inverse) + (lnHi + lnLo), lnHi + lnLo = ln(1 + r): e·A is exact (48-bit part,
// |e| < 2^15).
[[gnu::always_inline]] inline Ext2 FinishLog(const LogReduced& reduced, Extended lnHi,
                                             Extended lnLo) {
    const Ext2& L = tables::kMinusLogOfInverse[reduced.i];
    const Ext2 big = TwoSum(reduced.e * tables::kLn2A, L.hi);
    const Ext2 y = TwoSum(big.hi, lnHi);
    return FastTwoSum(y.hi, y.lo + ((big.lo + (reduced.e * tables::kLn2B + L.lo)) + lnLo));
}

// The first pair stage, the fast path: the reduction of ReduceLog, with r² as an exact product
// (next to x = 1 the result is about r, and r²/2 is 2^-9.5 of it); r³/3 − r⁴/4 + …, below 2^-18.5
// of the result, is left to Extended, and its roundings stay below 2^-79 of the result. The
// series runs to r^9/9: the remainder is below 2^-79.5 of the result.
[[gnu::always_inline]] inline Ext2 FirstPairLog(Extended x) {
    const LogReduced reduced = ReduceLog(x);
    const Ext2& r = reduced.r;
    const Extended h = r.hi;
    const Ext2 h2 = TwoProduct(h, h);
    const Extended tail =
        h * h2.hi *
        (1.0L / 3 +
         h * (-0.25L +
              h * (1.0L / 5 + h * (-1.0 / 6 + h * (1.0 / 7 + h * (-1.0 / 8 + h * (1.0 / 9)))))));
    // r.lo enters through the derivative 1 − r of the first two terms.
    const Ext2 s = FastTwoSum(h, -0.5L * h2.hi);
    return FinishLog(reduced, s.hi, s.lo + (((r.lo - h * r.lo) - 0.5L * h2.lo) + tail));
}

// The accurate path, the second pair stage.
[[gnu::always_inline]] inline Ext2 SecondPairLog(Extended x) {
    const LogReduced reduced = ReduceLog(x);
    const Ext2& r = reduced.r;
    // ln(1 + r) = r − r²/2 + r³/3 + tail, the tail −r⁴/4 + … + r^13/13 (below 2^-36) in Extended;
    // the remainder is below 2^-115.
    const Extended h = r.hi;
    const Ext2 h2 = TwoProduct(h, h);
    const Ext2 cube = TwoProduct(h2.hi, h);
    const Ext2 third = Multiply(Ext2{cube.hi, cube.lo + h2.lo * h}, tables::kOneThird);
    const Extended tail =
        h2.hi * h2.hi *
        (-0.25L +
         h * (1.0L / 5 +
              h * (-1.0 / 6 +
                   h * (1.0 / 7 +
                        h * (-1.0 / 8 +
                             h * (1.0 / 9 +
                                  h * (-1.0 / 10 +
                                       h * (1.0 / 11 + h * (-1.0 / 12 + h * (1.0 / 13))))))))));
    // r.lo enters through the derivative 1 − r + r² of the first three terms.
    const Ext2 s = FastTwoSum(h, -0.5L * h2.hi);
    const Ext2 u = TwoSum(s.hi, third.hi);
    const Extended lo =
        (s.lo + u.lo) + (((r.lo - h * r.lo + h2.hi * r.lo) - 0.5L * h2.lo) + (third.lo + tail));
    return FinishLog(reduced, u.hi, lo);
}

}  // namespace

// The stages apart, for the tests: the same inlined code as ExtendedLog's.
Ext2 first_pair::Log(Extended x) {
    return FirstPairLog(x);
}

Ext2 second_pair::Log(Extended x) {
    return SecondPairLog(x);
}

namespace {

// Kept out of line so that the fast path stays small.
[[gnu::noinline]] Extended LogBeyondFirstPair(Extended x) {
    const Ext2 y = SecondPairLog(x);
    return second_pair::Rounds(y) ? y.hi : interval::Log(x);
}

}  // namespace

Extended ExtendedLog(Extended x) {
    if (std::isnan(x) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return -kInfinity;
    }
    if (x == kInfinity || x == 1) {
        return x == 1 ? 0 : x;  // ln 1 = 0 is the one exact case
    }
    const Ext2 y = FirstPairLog(x);
    return first_pair::Rounds(y) ? y.hi : LogBeyondFirstPair(x);
}

}  // namespace prunik::elementary::present
