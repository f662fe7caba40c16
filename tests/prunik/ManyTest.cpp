// compute_many: the points of compute case by case, to the bit and in the cases' order, on every
// number of jobs, through the sink (over cases and over rows of values) and gathered; its jobs
// checked as the batch's --jobs; a sink that refuses a block and the stop hook each end the call
// with a prefix of the blocks handed on; a ManyResults used again keeps its memory.
#include <gtest/gtest.h>
#include <prunik/prunik.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/threads/Threads.h"

// Every allocation of the program counted, for the test of a ManyResults used again.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The memory of the operator new above, which GCC takes for another allocator's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Cases of every kind, seeded: small ones with points or none, geoids from discs to needles,
// cases scaled far from 1, each refusal the inputs can name, and values that are not finite.
std::vector<prunik::Case> MixedCases(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    std::vector<prunik::Case> cases;
    cases.push_back({{2, 0, 7}, {4, 0, 7}, 8, {1, 0, -1}, 60, 6, 5});
    while (cases.size() < count) {
        prunik::Case c{{uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)},
                       {uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)},
                       0,
                       {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                       uniform(1, 179),
                       uniform(1, 10),
                       uniform(1, 10)};
        const double focal = std::hypot(c.F2.x - c.F1.x, c.F2.y - c.F1.y, c.F2.z - c.F1.z);
        c.a = focal / 2 * uniform(0.9, 3);  // below 1: refused, a too short
        switch (random() % 8) {
            case 0:
                c.bg = c.ag * std::pow(10.0, uniform(-12, 12));
                break;
            case 1: {
                const double scale = std::pow(10.0, uniform(-150, 150));
                for (double* v :
                     {&c.F1.x, &c.F1.y, &c.F1.z, &c.F2.x, &c.F2.y, &c.F2.z, &c.a, &c.ag, &c.bg})
                    *v *= scale;
                break;
            }
            case 2:
                c.u = {0, 0, 0};
                break;
            case 3:
                c.fi = 180;
                break;
            case 4:
                c.bg = random() % 2 ? std::numeric_limits<double>::quiet_NaN()
                                    : std::numeric_limits<double>::infinity();
                break;
            default:
                break;
        }
        cases.push_back(c);
    }
    cases.resize(count);
    return cases;
}

bool SameDoubles(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SamePoint(const prunik::Point& p, const prunik::Point& q) {
    const double a[] = {p.x,   p.y,     p.z,        p.pf1,      p.pf2,
                        p.sum, p.angle, p.residual, p.latitude, p.longitude};
    const double b[] = {q.x,   q.y,     q.z,        q.pf1,      q.pf2,
                        q.sum, q.angle, q.residual, q.latitude, q.longitude};
    for (int k = 0; k < 10; ++k)
        if (!SameDoubles(a[k], b[k]))
            return false;
    return p.i == q.i && p.j == q.j;
}

// The gathered results against compute case by case.
void ExpectSameAsCompute(const std::vector<prunik::Case>& cases, const prunik::ManyResults& many) {
    ASSERT_EQ(many.status.size(), cases.size());
    ASSERT_EQ(many.refusal.size(), cases.size());
    ASSERT_EQ(many.points.size(), many.point_case.size());
    std::size_t at = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const prunik::Result one = prunik::compute(cases[k]);
        ASSERT_EQ(many.status[k], one.status) << "case " << k;
        ASSERT_EQ(many.refusal[k], one.refusal) << "case " << k;
        for (const prunik::Point& p : one.points) {
            ASSERT_LT(at, many.points.size()) << "case " << k;
            ASSERT_EQ(many.point_case[at], k) << "point " << at;
            ASSERT_TRUE(SamePoint(many.points[at], p)) << "case " << k << ", point " << at;
            ++at;
        }
    }
    EXPECT_EQ(at, many.points.size());
}

struct Row {
    unsigned jobs;
    std::size_t count;
};
const Row kRows[] = {{1, 0},
                     {1, 1},
                     {1, 300},
                     {2, 1},
                     {2, 128},
                     {2, 129},
                     {3, 1000},
                     {8, 3000},
                     {15, 3000},
                     {prunik::max_jobs, 3000},
                     {prunik::max_jobs, 5}};

TEST(ComputeMany, GivesComputesPointsCaseByCaseOnEveryNumberOfJobs) {
    const std::vector<prunik::Case> all = MixedCases(3000, 4051);
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::to_string(row.jobs) + " jobs, " + std::to_string(row.count) + " cases");
        const std::vector<prunik::Case> cases(all.begin(), all.begin() + row.count);
        prunik::ManyResults many;
        prunik::ManyOptions options;
        options.jobs = row.jobs;
        ASSERT_EQ(prunik::compute_many(cases.data(), cases.size(), many, options),
                  prunik::ManyEnd::done);
        ExpectSameAsCompute(cases, many);
    }
}

// A sink that checks the blocks come whole and in order, and gathers them.
struct Checking {
    std::size_t next = 0;  // the first case of the next block
    prunik::ManyResults results;
    int blocks = 0;
    int refuseAt = -1;  // the block whose sink says false
    bool outOfOrder = false;
};

bool Check(void* context, const prunik::ResultsBlock& block) {
    Checking& c = *static_cast<Checking*>(context);
    if (block.first != c.next || block.count == 0)
        c.outOfOrder = true;
    c.next = block.first + block.count;
    for (std::size_t k = 0; k < block.count; ++k) {
        c.results.status.push_back(block.status[k]);
        c.results.refusal.push_back(block.refusal[k]);
    }
    for (std::size_t k = 0; k < block.point_count; ++k) {
        if (block.point_case[k] < block.first || block.point_case[k] >= c.next)
            c.outOfOrder = true;
        c.results.points.push_back(block.points[k]);
        c.results.point_case.push_back(block.point_case[k]);
    }
    return c.blocks++ != c.refuseAt;
}

TEST(ComputeMany, HandsOnWholeBlocksInOrderOverCasesAndOverRowsOfValues) {
    const std::vector<prunik::Case> cases = MixedCases(2500, 7);
    std::vector<double> values;
    for (const prunik::Case& c : cases)
        for (double v : {c.F1.x, c.F1.y, c.F1.z, c.F2.x, c.F2.y, c.F2.z, c.a, c.u.x, c.u.y, c.u.z,
                         c.fi, c.ag, c.bg})
            values.push_back(v);
    for (unsigned jobs : {1u, 4u}) {
        for (bool rows : {false, true}) {
            SCOPED_TRACE(std::to_string(jobs) + " jobs" + (rows ? ", rows of values" : ""));
            Checking checking;
            prunik::ManyOptions options;
            options.jobs = jobs;
            const prunik::ManyEnd end =
                rows ? prunik::compute_many(values.data(), cases.size(), Check, &checking, options)
                     : prunik::compute_many(cases.data(), cases.size(), Check, &checking, options);
            ASSERT_EQ(end, prunik::ManyEnd::done);
            EXPECT_FALSE(checking.outOfOrder);
            EXPECT_EQ(checking.next, cases.size());
            ExpectSameAsCompute(cases, checking.results);
        }
    }
}

TEST(ComputeMany, TakesJobsFromOneToTheBatchsBound) {
    const std::vector<prunik::Case> cases = MixedCases(10, 1);
    for (unsigned jobs : {0u, prunik::max_jobs + 1, 4096u, std::numeric_limits<unsigned>::max()}) {
        Checking checking;
        prunik::ManyOptions options;
        options.jobs = jobs;
        EXPECT_EQ(prunik::compute_many(cases.data(), cases.size(), Check, &checking, options),
                  prunik::ManyEnd::bad_jobs)
            << jobs;
        EXPECT_EQ(checking.blocks, 0) << jobs;
    }
    static_assert(prunik::max_jobs == 1024);
}

TEST(ComputeMany, ASinkThatRefusesABlockEndsTheCallThere) {
    const std::vector<prunik::Case> cases = MixedCases(3000, 9);
    for (unsigned jobs : {1u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        Checking checking;
        checking.refuseAt = 4;
        prunik::ManyOptions options;
        options.jobs = jobs;
        EXPECT_EQ(prunik::compute_many(cases.data(), cases.size(), Check, &checking, options),
                  prunik::ManyEnd::stopped);
        EXPECT_EQ(checking.blocks, 5);
        EXPECT_FALSE(checking.outOfOrder);
        const std::vector<prunik::Case> prefix(cases.begin(), cases.begin() + checking.next);
        ExpectSameAsCompute(prefix, checking.results);
    }
}

// The stop hook, polled while the threads compute: here the first block's sink waits for its
// poll, which stops the call, so that it ends with that block alone.
struct Stopping {
    std::atomic<int> polls{0};
    int blocks = 0;
    bool waitedTooLong = false;
};

bool StopWhenPolled(void* context) {
    ++static_cast<Stopping*>(context)->polls;
    return true;
}

bool WaitForThePoll(void* context, const prunik::ResultsBlock&) {
    Stopping& s = *static_cast<Stopping*>(context);
    ++s.blocks;
    // A hang guard, far beyond the poll's tenth of a second.
    const auto start = std::chrono::steady_clock::now();
    while (s.polls.load() == 0)
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
            s.waitedTooLong = true;
            break;
        }
    return true;
}

TEST(ComputeMany, TheStopHookEndsTheCallWhileItsThreadsCompute) {
    if (prunik::platform::PlatformHardwareThreads() < 2) {
        GTEST_SKIP() << "SKIPPED: ComputeMany.TheStopHookEndsTheCallWhileItsThreadsCompute: one "
                        "hardware thread computes on the caller's alone";
    }
    const std::vector<prunik::Case> cases = MixedCases(20000, 11);
    for (unsigned jobs : {2u, 8u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        Stopping stopping;
        prunik::ManyOptions options;
        options.jobs = jobs;
        options.stop = StopWhenPolled;
        options.stop_context = &stopping;
        const prunik::ManyEnd end =
            prunik::compute_many(cases.data(), cases.size(), WaitForThePoll, &stopping, options);
        EXPECT_EQ(end, prunik::ManyEnd::stopped);
        EXPECT_FALSE(stopping.waitedTooLong);
        EXPECT_EQ(stopping.blocks, 1);
    }
}

bool Drop(void*, const prunik::ResultsBlock&) {
    return true;
}

// Where the first block's points lay.
bool NoteWhere(void* context, const prunik::ResultsBlock& block) {
    if (block.first == 0)
        *static_cast<const prunik::Point**>(context) = block.points;
    return true;
}

// On one job, where a call's allocations are the same every time: a ManyMemory passed again
// keeps the blocks' arrays, so that the call allocates its engine's run alone, and a ManyResults
// used again, which keeps one, allocates nothing beside that either.
TEST(ComputeMany, AManyMemoryAndAManyResultsUsedAgainKeepTheirMemory) {
    const std::vector<prunik::Case> cases = MixedCases(3000, 13);
    prunik::ManyOptions options;
    options.memory = prunik::make_many_memory();
    ASSERT_NE(options.memory, nullptr);
    const prunik::Point* first = nullptr;
    const prunik::Point* again = nullptr;
    ASSERT_EQ(prunik::compute_many(cases.data(), cases.size(), NoteWhere, &first, options),
              prunik::ManyEnd::done);
    long before = allocations.load();
    ASSERT_EQ(prunik::compute_many(cases.data(), cases.size(), NoteWhere, &again, options),
              prunik::ManyEnd::done);
    const long run = allocations.load() - before;
    EXPECT_EQ(again, first);  // the same block's arrays
    before = allocations.load();
    ASSERT_EQ(prunik::compute_many(cases.data(), cases.size(), Drop, nullptr),
              prunik::ManyEnd::done);
    EXPECT_GT(allocations.load() - before, run);  // the blocks' arrays, made afresh
    prunik::free_many_memory(options.memory);

    prunik::ManyResults many;
    before = allocations.load();
    ASSERT_EQ(prunik::compute_many(cases.data(), cases.size(), many), prunik::ManyEnd::done);
    EXPECT_GT(allocations.load() - before, run);  // the vectors grew, the memory was made
    before = allocations.load();
    ASSERT_EQ(prunik::compute_many(cases.data(), cases.size(), many), prunik::ManyEnd::done);
    EXPECT_EQ(allocations.load() - before, run);
    ExpectSameAsCompute(cases, many);
}

}  // namespace
