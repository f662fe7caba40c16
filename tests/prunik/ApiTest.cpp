// The library's API over the case: the same doubles as the case's own path (ComputeCase and
// ListReportedPoints, which the batch writes), from a library built as the installed one is
// (shared with -DBUILD_SHARED_LIBS=ON), the causes and their texts, the non-finite values, many
// threads at once, and the version. That the numbers are the batch's CSV is tests/python's
// test_same_as_batch, through the C++ API and the Python module.
#include <gtest/gtest.h>
#include <prunik/prunik.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "case/Case.h"
#include "case/Refusal.h"
#include "case/ReportedPoints.h"
#include "platform/threads/Threads.h"

using namespace prunik::cases;
using namespace prunik::platform;

namespace {

// The worked example: F1 = (2, 0, 7), F2 = (4, 0, 7), a = 8, u = (1, 0, −1), fi = 60, ag = 6, bg
// = 5.
constexpr prunik::Case kWorkedExample{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 6, 5};

static_assert(noexcept(prunik::compute(kWorkedExample)));
static_assert(std::is_aggregate_v<prunik::Case> && std::is_trivially_copyable_v<prunik::Result>);

// A case of each kind: points, none, each refusal's cause, out of range, and the fallback's.
struct Row {
    prunik::Case c;
    prunik::Status status;
    prunik::Refusal refusal;
    int points;
};
const Row kRows[] = {
    {kWorkedExample, prunik::Status::computed, prunik::Refusal::none, 2},
    {{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 1000, 1000},
     prunik::Status::computed,
     prunik::Refusal::none,
     0},
    {{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 9, 4},
     prunik::Status::computed,
     prunik::Refusal::none,
     2},
    {{{2, 0, 7}, {2, 0, 7}, 8, {1, 0, -1}, 60, 6, 5},
     prunik::Status::computed,
     prunik::Refusal::none,
     2},  // coincident foci: the sphere
    {{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 6, 1e-8},
     prunik::Status::computed,
     prunik::Refusal::none,
     4},  // a flat geoid: the fallback
    {{{2, 0, 7}, {4, 0, 7}, 0.5, {1, 0, -1}, 60, 6, 5},
     prunik::Status::refused,
     prunik::Refusal::semi_axis_too_short,
     0},
    {{{2, 0, 7}, {4, 0, 7}, 8, {0, 0, 0}, 60, 6, 5},
     prunik::Status::refused,
     prunik::Refusal::zero_axis,
     0},
    {{{2, 0, 7}, {4, 0, 7}, 8, {-1, 0, 1e-11}, 60, 6, 5},
     prunik::Status::computed,
     prunik::Refusal::none,
     2},
    {{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 180, 6, 5},
     prunik::Status::refused,
     prunik::Refusal::degenerate_angle,
     0},
    {{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 0, 5},
     prunik::Status::refused,
     prunik::Refusal::zero_semi_axis,
     0},
    {{{0, 0, 0}, {1e308, 0, 0}, 1.7e308, {0, 1, 0}, 60, 1.5e308, 1.5e308},
     prunik::Status::out_of_range,
     prunik::Refusal::out_of_range,
     0},
    // A geoid thinner than the shapes computed (bg/ag = 1.7e-13).
    {{{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 6, 1e-12},
     prunik::Status::refused,
     prunik::Refusal::zero_semi_axis,
     0},
    // A sphere of 1e-160 of the case's size, below 2^-500 of it: more than the doubles hold.
    {{{0, 0, 0}, {0, 0, 0}, 1e-160, {1, 0, 0}, 60, 1, 1},
     prunik::Status::refused,
     prunik::Refusal::span,
     0},
    // The circle of the plane through the centre of a sphere of radius 5 that is the geoid: it
    // lies on the geoid all the way round, and its crossings can't be told apart.
    {{{0, 0, 0}, {0, 0, 0}, 5, {1, 2, 2}, 90, 5, 5},
     prunik::Status::refused,
     prunik::Refusal::clinging,
     0},
    // A sphere's circle touching the geoid at (0, 1, 0) and crossing it twice: the touch stands
    // twice beside the crossings.
    {{{-0.8, 0.4, 0}, {-0.8, 0.4, 0}, 1, {1, 0, 0}, 36.86989764584402, 1, 0.5},
     prunik::Status::computed,
     prunik::Refusal::none,
     4},
};

// The case's own path from the same thirteen values.
ReportedPoints CasePath(const prunik::Case& c, CaseResult& result) {
    const double values[13] = {c.F1.x, c.F1.y, c.F1.z, c.F2.x, c.F2.y, c.F2.z, c.a,
                               c.u.x,  c.u.y,  c.u.z,  c.fi,   c.ag,   c.bg};
    RunInputsRecord inputs;
    BindValues(values, inputs);
    ComputeCase(inputs, result);
    ReportedPoints list;
    ListReportedPoints(result, inputs.ag, inputs.bg, list);
    return list;
}

// A point's ten numbers, in the batch's columns.
using Numbers = std::array<double, 10>;
Numbers NumbersOf(const prunik::Point& p) {
    return {p.x, p.y, p.z, p.pf1, p.pf2, p.sum, p.angle, p.residual, p.latitude, p.longitude};
}
Numbers NumbersOf(const ReportedPoint& p) {
    return {p.x, p.y, p.z, p.PF1, p.PF2, p.sum, p.angle, p.residual, p.latitude, p.longitude};
}

bool SameBits(const Numbers& a, const Numbers& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

void ExpectSamePoint(const prunik::Point& got, const ReportedPoint& want) {
    EXPECT_EQ(got.i, want.i);
    EXPECT_EQ(got.j, want.j);
    EXPECT_TRUE(SameBits(NumbersOf(got), NumbersOf(want)));
}

bool SameResult(const prunik::Result& a, const prunik::Result& b) {
    if (a.status != b.status || a.refusal != b.refusal || a.points.size() != b.points.size())
        return false;
    for (int k = 0; k < a.points.size(); ++k) {
        const prunik::Point &p = a.points[k], &q = b.points[k];
        if (p.i != q.i || p.j != q.j || !SameBits(NumbersOf(p), NumbersOf(q)))
            return false;
    }
    return true;
}

std::string Describe(const prunik::Case& c) {
    return "F1 (" + std::to_string(c.F1.x) + ", " + std::to_string(c.F1.y) + ", " +
           std::to_string(c.F1.z) + ") a " + std::to_string(c.a) + " u (" + std::to_string(c.u.x) +
           ", " + std::to_string(c.u.y) + ", " + std::to_string(c.u.z) + ") fi " +
           std::to_string(c.fi) + " ag " + std::to_string(c.ag) + " bg " + std::to_string(c.bg);
}

TEST(Compute, GivesTheCasePathsStatusCauseAndDoubles) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(Describe(row.c));
        const prunik::Result result = prunik::compute(row.c);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.refusal, row.refusal);
        ASSERT_EQ(result.points.size(), row.points);
        CaseResult caseResult;
        const ReportedPoints list = CasePath(row.c, caseResult);
        EXPECT_EQ(prunik::message(result.refusal), CauseMessage(caseResult.refusal));
        ASSERT_EQ(list.count, result.points.size());
        for (int k = 0; k < list.count; ++k)
            ExpectSamePoint(result.points[k], list.points[k]);
    }
}

// Each cause but not_finite has the texts of one row of the case's table, every row once;
// not_finite, the library's own, has two of its own, on one row of the console like the others.
TEST(Refusal, EachCauseHasTheTextsOfOneRowOfTheCasesTable) {
    std::set<std::string_view> rows;
    for (int k = 0; k < static_cast<int>(prunik::Refusal::not_finite); ++k) {
        SCOPED_TRACE(k);
        const auto cause = static_cast<prunik::Refusal>(k);
        const CauseTexts* row =
            std::find_if(std::begin(kCauseTexts), std::end(kCauseTexts),
                         [&](const CauseTexts& r) { return r.message == prunik::message(cause); });
        ASSERT_NE(row, std::end(kCauseTexts));
        EXPECT_EQ(prunik::english(cause), row->english);
        EXPECT_EQ(row->cause == Cause::None, cause == prunik::Refusal::none);
        EXPECT_TRUE(rows.insert(row->message).second);
    }
    EXPECT_EQ(rows.size(), std::size(kCauseTexts));
    const std::string_view message = prunik::message(prunik::Refusal::not_finite);
    EXPECT_FALSE(message.empty() || prunik::english(prunik::Refusal::not_finite).empty());
    EXPECT_EQ(rows.count(message), 0u);
    EXPECT_LT(message.size(), 80u);
}

// An inf or a NaN in any of the thirteen values is bad_input, as the batch's reader has it.
TEST(Compute, RefusesANonFiniteValueWhereverItIs) {
    for (const double bad :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        for (int k = 0; k < 13; ++k) {
            SCOPED_TRACE("value " + std::to_string(k + 1) + " = " + std::to_string(bad));
            prunik::Case c = kWorkedExample;
            double* values[13] = {&c.F1.x, &c.F1.y, &c.F1.z, &c.F2.x, &c.F2.y, &c.F2.z, &c.a,
                                  &c.u.x,  &c.u.y,  &c.u.z,  &c.fi,   &c.ag,   &c.bg};
            *values[k] = bad;
            const prunik::Result result = prunik::compute(c);
            EXPECT_EQ(result.status, prunik::Status::bad_input);
            EXPECT_EQ(result.refusal, prunik::Refusal::not_finite);
            EXPECT_TRUE(result.points.empty());
        }
    }
}

// Many threads computing the same cases at once get each case's doubles as one thread does.
TEST(Compute, GivesTheSameDoublesOnManyThreadsAtOnce) {
    std::vector<prunik::Result> alone;
    for (const Row& row : kRows)
        alone.push_back(prunik::compute(row.c));
    constexpr int kThreads = 8, kRounds = 200;
    struct Work {
        const std::vector<prunik::Result>* alone;
        int differing = 0;
    };
    std::vector<Work> works(kThreads, Work{&alone});
    const auto run = [](void* context) {
        Work& work = *static_cast<Work*>(context);
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t k = 0; k < std::size(kRows); ++k) {
                const prunik::Result result = prunik::compute(kRows[k].c);
                if (!SameResult(result, (*work.alone)[k]))
                    ++work.differing;
            }
        }
    };
    std::vector<PlatformThread> threads(kThreads);
    for (int t = 0; t < kThreads; ++t)
        ASSERT_TRUE(threads[t].Start(run, &works[t]));
    for (PlatformThread& thread : threads)
        thread.Join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(works[t].differing, 0) << "thread " << t;
}

TEST(Version, IsTheProjectsInTheMacrosAndTheFunction) {
    EXPECT_EQ(prunik::version(), PRUNIK_VERSION);
    EXPECT_EQ(std::string(PRUNIK_VERSION), std::to_string(PRUNIK_VERSION_MAJOR) + "." +
                                               std::to_string(PRUNIK_VERSION_MINOR) + "." +
                                               std::to_string(PRUNIK_VERSION_PATCH));
}

}  // namespace
