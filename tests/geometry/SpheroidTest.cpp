// The spheroid's exact frame and the error-free sums and products under it, against exact values
// in GNU MPFR: b² = a² − c² to a rounding of b² itself for needles whose foci differ in magnitude,
// where a exceeds c by a few units in its last place; TwoSum and TwoProduct exact.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "elementary/Extended.h"
#include "geometry/ExtendedPair.h"
#include "geometry/Spheroid.h"

namespace prunik::geometry {

namespace {

constexpr mpfr_prec_t kBits = 4400;

// An exact number, freed when it leaves its scope.
class Exact {
public:
    Exact() { mpfr_init2(value_, kBits); }
    explicit Exact(long double x) : Exact() { mpfr_set_ld(value_, x, MPFR_RNDN); }
    ~Exact() { mpfr_clear(value_); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    mpfr_t& operator*() { return value_; }

private:
    mpfr_t value_;
};

// |x − exact| over |exact|.
double RelativeError(long double x, Exact& exact) {
    Exact difference(x);
    mpfr_sub(*difference, *difference, *exact, MPFR_RNDN);
    mpfr_div(*difference, *difference, *exact, MPFR_RNDN);
    return std::fabs(mpfr_get_d(*difference, MPFR_RNDN));
}

// Whether hi + lo is exactly value.
bool SumsTo(const ExtendedPair& pair, Exact& value) {
    Exact sum(pair.hi);
    Exact lo(pair.lo);
    mpfr_add(*sum, *sum, *lo, MPFR_RNDN);
    return mpfr_equal_p(*sum, *value) != 0;
}

struct NeedleRow {
    const char* what;
    double F1[3], F2[3];
    int ulps;  // a is this many units in the last place above c, or the given a when 0
    double a;
};

const NeedleRow kNeedles[] = {
    {"the needle whose foci differ by 2^70 in magnitude",
     {1.0000000000000002, 0, 0},
     {8.470329472543003e-22, 0, 0},
     0,
     0.5000000000000001},
    {"foci of 1e8 and 1.5e-12 along x", {1e8, 3e-9, 0}, {1.5e-12, 3e-9, 0}, 1, 0},
    {"foci of 1e8 and 1.5e-12 along x, 7 ulps", {1e8, 3e-9, 0}, {1.5e-12, 3e-9, 0}, 7, 0},
    {"foci unlike in every coordinate",
     {-7.25, 1e-20, 3.0000000000000004},
     {7.2499999999999991, -6e-17, -2.9999999999999996},
     2,
     0},
    {"a focus at the origin",
     {0, 0, 0},
     {-3.3333333333333335, 2.2250738585072014e-308, 1e-300},
     1,
     0},
    // 2a is F2's z: a exceeds c by half F1's z, 2^-1240 of a, yet b is 3.4e-117.
    {"a needle 1e69 long whose near focus sits 7e-304 up its axis",
     {5.438674629420442e-320, 0, 7.0632744564452601e-304},
     {2.6704362979989525e-306, 3.5072946300157024e-292, 3.2681798877449433e+69},
     0,
     1.6340899438724717e+69},
};

TEST(SpheroidFrame, HoldsTheMinorSemiAxisOfANeedleToItsOwnRounding) {
    for (const NeedleRow& row : kNeedles) {
        SCOPED_TRACE(row.what);
        // c exactly, and a as the row gives it.
        Exact c2;
        mpfr_set_zero(*c2, 1);
        Exact half[3];
        for (int k = 0; k < 3; ++k) {
            Exact f1(row.F1[k]);
            mpfr_sub_d(*half[k], *f1, row.F2[k], MPFR_RNDN);
            mpfr_div_2ui(*half[k], *half[k], 1, MPFR_RNDN);
            Exact square;
            mpfr_sqr(*square, *half[k], MPFR_RNDN);
            mpfr_add(*c2, *c2, *square, MPFR_RNDN);
        }
        Exact c;
        mpfr_sqrt(*c, *c2, MPFR_RNDN);
        double a = row.a;
        if (row.ulps > 0) {
            a = mpfr_get_d(*c, MPFR_RNDU);
            for (int k = 1; k < row.ulps; ++k)
                a = std::nextafter(a, INFINITY);
        }
        Exact b2(a);
        mpfr_sqr(*b2, *b2, MPFR_RNDN);
        mpfr_sub(*b2, *b2, *c2, MPFR_RNDN);
        ASSERT_GT(mpfr_sgn(*b2), 0);

        SpheroidFrame frame;
        FormSpheroidFrame(Vec4{.w = 1, .x = row.F1[0], .y = row.F1[1], .z = row.F1[2]},
                          Vec4{.w = 1, .x = row.F2[0], .y = row.F2[1], .z = row.F2[2]}, a, frame);
        EXPECT_LE(RelativeError(frame.b2, b2), 0x1p-60);
        EXPECT_LE(RelativeError(frame.c, c), 0x1p-62);
        for (int k = 0; k < 3; ++k) {
            // The centre and the axis, each within a few roundings of the foci's size.
            Exact S(row.F1[k]);
            mpfr_add_d(*S, *S, row.F2[k], MPFR_RNDN);
            mpfr_div_2ui(*S, *S, 1, MPFR_RNDN);
            Exact axis;
            mpfr_div(*axis, *half[k], *c, MPFR_RNDN);
            const double size = std::fmax(std::fabs(row.F1[k]), std::fabs(row.F2[k]));
            EXPECT_LE(std::fabs(static_cast<double>(frame.S[k]) - mpfr_get_d(*S, MPFR_RNDN)),
                      0x1p-63 * size);
            EXPECT_LE(std::fabs(static_cast<double>(frame.axis[k]) - mpfr_get_d(*axis, MPFR_RNDN)),
                      0x1p-62);
        }
    }
}

struct PairRow {
    const char* what;
    long double x, y;
};

const PairRow kPairs[] = {
    {"1 and 2^-70", 1, 0x1p-70L},
    {"unlike in magnitude and sign", 3.0000000000000000002L, -1.1e-19L},
    {"full significands", 1.2345678901234567891L, 9.8765432109876543211e-5L},
    {"1 + 2^-63 and 1 - 2^-63", 1 + 0x1p-63L, 1 - 0x1p-63L},
    {"a needle's half chord and a", 0.50000000000000011102L, 4.2351647362715016953e-22L},
    {"large and small", 1e300L, -7.123456789012345678e-280L},
};

TEST(ExtendedPair, TwoSumAndTwoProductAreExact) {
    for (const PairRow& row : kPairs) {
        SCOPED_TRACE(row.what);
        Exact sum(row.x);
        Exact y(row.y);
        mpfr_add(*sum, *sum, *y, MPFR_RNDN);
        const ExtendedPair s = TwoSum(row.x, row.y);
        EXPECT_TRUE(SumsTo(s, sum));
        EXPECT_EQ(s.hi, row.x + row.y);
        Exact product(row.x);
        mpfr_mul(*product, *product, *y, MPFR_RNDN);
        const ExtendedPair p = TwoProduct(row.x, row.y);
        EXPECT_TRUE(SumsTo(p, product));
        EXPECT_EQ(p.hi, row.x * row.y);
    }
}

// ExactSum of the parts of a few exact products and sums that cancel to far below any pair's
// reach, in every order, against the exact sum rounded once.
TEST(ExtendedPair, ExactSumHoldsWhatCancelsToItsOwnRounding) {
    for (const PairRow& row : kPairs) {
        SCOPED_TRACE(row.what);
        const ExtendedPair square = TwoProduct(row.x, row.x);
        const ExtendedPair product = TwoProduct(row.x, row.y);
        // The large parts cancel exactly: what is left is square.lo − product.lo + y·2^-40.
        Extended terms[7] = {square.hi,  square.lo,  -product.hi,     -product.lo,
                             -square.hi, product.hi, row.y * 0x1p-40L};
        Exact exact;
        mpfr_set_zero(*exact, 1);
        for (const Extended term : terms) {
            Exact t(term);
            mpfr_add(*exact, *exact, *t, MPFR_RNDN);
        }
        std::sort(std::begin(terms), std::end(terms));
        do {
            const Extended total = ExactSum(terms);
            if (mpfr_zero_p(*exact)) {
                EXPECT_EQ(total, 0);
            } else {
                EXPECT_LE(RelativeError(total, exact), 0x1p-62);
            }
        } while (std::next_permutation(std::begin(terms), std::end(terms)));
    }
}

}  // namespace

}  // namespace prunik::geometry
