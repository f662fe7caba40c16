// The engine under compute_many and the batch's pipeline: every block computed once and handed on
// once, in order, on every shape, counted or streamed; a block that stalls leaves the other
// threads computing past it; a stop, from the hook, from a sink or from a block, ends the run
// with a prefix of the blocks handed on; the threads bounded by the jobs, the hardware and the
// blocks; and a run whose threads all wait for one another ends at once as deadlocked rather
// than hanging. The tests wait on what they observe (a counter, a flag), never on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/threads/Threads.h"
#include "prunik/Engine.h"

namespace prunik::engine {

namespace {

// The most jobs its callers give it (compute_many's and --jobs's bound).
constexpr unsigned kMostJobs = 1024;

// A hang guard for the waits of a test on what another thread does: far beyond what the work
// takes on a loaded machine, so that a fault fails the test instead of hanging it.
constexpr auto kHangGuard = std::chrono::seconds(20);

// Waits until done() holds; false when the hang guard runs out first.
template <typename Done>
bool WaitUntil(Done done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done())
        if (std::chrono::steady_clock::now() - start > kHangGuard)
            return false;
    return true;
}

// A run's record of what it was asked to do: each block's computings and where it was handed on
// in the order of the handing on, the slots' blocks while computed, and the threads seen.
struct Record {
    engine::Run* run = nullptr;
    std::vector<std::atomic<int>> computed;            // per block
    std::vector<std::uint64_t> deliveredOrder;         // written by one thread at a time
    std::vector<std::atomic<std::int64_t>> slotBlock;  // per slot: the block computed in it, or −1
    std::atomic<int> slotClashes{0};                   // a slot given to two blocks at once
    std::atomic<int> busy{0}, mostBusy{0};             // blocks computing at once
    // This block waits in compute until every other thread of the run waits for it (the
    // window's other blocks computed); othersAtRelease is how many blocks had been computed then.
    std::uint64_t stallBlock = UINT64_MAX;
    std::atomic<int> othersComputed{0};
    int othersAtRelease = -1;
    bool stalledTooLong = false;
    std::uint64_t failDelivery = UINT64_MAX;   // deliver says false for this block
    std::uint64_t stopInCompute = UINT64_MAX;  // compute calls Stop for this block

    Record(std::uint64_t blocks, unsigned slots) : computed(blocks), slotBlock(slots) {
        for (auto& s : slotBlock)
            s = -1;
    }
};

void Compute(void* context, unsigned slot, std::uint64_t block) {
    Record& r = *static_cast<Record*>(context);
    std::int64_t none = -1;
    if (!r.slotBlock[slot].compare_exchange_strong(none, static_cast<std::int64_t>(block)))
        ++r.slotClashes;
    const int now = ++r.busy;
    int most = r.mostBusy.load();
    while (now > most && !r.mostBusy.compare_exchange_weak(most, now)) {
    }
    if (block == r.stallBlock) {
        // Every thread started (the others may not be yet) and waiting.
        if (!WaitUntil([&] {
                platform::PlatformHeld held(r.run->lock);
                return r.run->started == r.run->shape.threads &&
                       r.run->waiting + 1 == r.run->participants;
            }))
            r.stalledTooLong = true;
        r.othersAtRelease = r.othersComputed.load();
    } else {
        ++r.othersComputed;
    }
    if (block == r.stopInCompute)
        Stop(*r.run);
    ++r.computed[block];
    --r.busy;
    r.slotBlock[slot] = -1;
}

bool Deliver(void* context, unsigned, std::uint64_t block) {
    Record& r = *static_cast<Record*>(context);
    r.deliveredOrder.push_back(block);
    return block != r.failDelivery;
}

// The blocks handed on are 0, 1, 2, ..., each once.
void ExpectInOrder(const std::vector<std::uint64_t>& order) {
    for (std::size_t k = 0; k < order.size(); ++k)
        ASSERT_EQ(order[k], k) << "the " << k << "-th block handed on";
}

struct CountedRow {
    unsigned jobs;
    std::uint64_t blocks;
};

TEST(Engine, CountedRunsComputeAndHandOnEveryBlockOnceInOrder) {
    const CountedRow rows[] = {{1, 0},  {1, 1},   {1, 50},    {2, 1},     {2, 2},    {2, 300},
                               {3, 97}, {8, 500}, {15, 2000}, {64, 3000}, {1024, 40}};
    for (const CountedRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.jobs) + " jobs, " + std::to_string(row.blocks) + " blocks");
        const Shape shape = ShapeOf(row.jobs, row.blocks);
        engine::Run run;
        Record record(row.blocks, shape.slots);
        record.run = &run;
        ASSERT_TRUE(Open(run, Work{&record, Compute, Deliver}, shape, row.blocks));
        EXPECT_EQ(RunBlocks(run, nullptr, nullptr), End::Done);
        ASSERT_EQ(record.deliveredOrder.size(), row.blocks);
        ExpectInOrder(record.deliveredOrder);
        for (std::uint64_t b = 0; b < row.blocks; ++b)
            EXPECT_EQ(record.computed[b].load(), 1) << "block " << b;
        EXPECT_EQ(record.slotClashes.load(), 0);
        EXPECT_LE(record.mostBusy.load(), static_cast<int>(std::max(1u, shape.threads)));
        EXPECT_LE(run.started, shape.threads);
    }
}

TEST(Engine, ThreadsAreBoundedByTheJobsTheHardwareAndTheBlocks) {
    const unsigned hardware = std::max(1u, platform::PlatformHardwareThreads());
    struct Row {
        unsigned jobs;
        std::uint64_t blocks;
        unsigned threads;  // 0: on the caller's thread alone
    };
    const Row rows[] = {
        {1, 1000, 0},
        {2, 1, 0},
        {2, 2, hardware >= 2 ? 2u : 0u},
        {kMostJobs, 3, std::min(hardware, 3u) >= 2 ? std::min(hardware, 3u) : 0u},
        // A streamed run leaves its producer a hardware thread where there are more than two.
        {kMostJobs, kUnknownBlocks, hardware > 2 ? hardware - 1 : hardware == 2 ? 2u : 0u},
        {kMostJobs, 1000000, hardware >= 2 ? hardware : 0u},
    };
    for (const Row& row : rows) {
        const Shape shape = ShapeOf(row.jobs, row.blocks);
        EXPECT_EQ(shape.threads, row.threads) << row.jobs << " jobs, " << row.blocks << " blocks";
        // Room for every thread's share of blocks in flight, and for one block at least.
        EXPECT_GE(shape.slots, 1u);
        if (row.blocks != kUnknownBlocks) {
            EXPECT_LE(shape.slots, row.blocks);
        }
        EXPECT_LE(shape.slots, kSlotsPerThread * std::max(1u, shape.threads));
    }
}

// One block that stalls until many after it are computed: the other threads go on past it, and
// the blocks still come out in order once it is done.
TEST(Engine, AStalledBlockLeavesTheOtherThreadsComputingPastIt) {
    if (platform::PlatformHardwareThreads() < 2) {
        GTEST_SKIP() << "SKIPPED: Engine.AStalledBlockLeavesTheOtherThreadsComputingPastIt: one "
                        "hardware thread runs no block beside another";
    }
    for (unsigned jobs : {2u, 4u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        const std::uint64_t blocks = 400;
        const Shape shape = ShapeOf(jobs, blocks);
        engine::Run run;
        Record record(blocks, shape.slots);
        record.run = &run;
        record.stallBlock = 3;
        ASSERT_TRUE(Open(run, Work{&record, Compute, Deliver}, shape, blocks));
        EXPECT_EQ(RunBlocks(run, nullptr, nullptr), End::Done);
        EXPECT_FALSE(record.stalledTooLong);
        // The blocks before it, and every other block the window holds.
        EXPECT_EQ(record.othersAtRelease, static_cast<int>(record.stallBlock + shape.slots - 1));
        ASSERT_EQ(record.deliveredOrder.size(), blocks);
        ExpectInOrder(record.deliveredOrder);
    }
}

// The producer's side: blocks submitted as they are filled, on every shape, the same way.
struct Streamed {
    engine::Run run;
    Record record;
    Streamed(std::uint64_t blocks, unsigned slots) : record(blocks, slots) { record.run = &run; }
};

TEST(Engine, StreamedRunsComputeAndHandOnEveryBlockOnceInOrder) {
    for (unsigned jobs : {1u, 2u, 3u, 8u, kMostJobs}) {
        for (std::uint64_t blocks : {0ull, 1ull, 5ull, 1000ull}) {
            SCOPED_TRACE(std::to_string(jobs) + " jobs, " + std::to_string(blocks) + " blocks");
            const Shape shape = ShapeOf(jobs, kUnknownBlocks);
            Streamed s(blocks, shape.slots);
            ASSERT_TRUE(Open(s.run, Work{&s.record, Compute, Deliver}, shape, kUnknownBlocks));
            for (std::uint64_t b = 0; b < blocks; ++b) {
                const int slot = Acquire(s.run);
                ASSERT_GE(slot, 0);
                Submit(s.run, static_cast<unsigned>(slot));
            }
            EXPECT_EQ(Close(s.run), End::Done);
            ASSERT_EQ(s.record.deliveredOrder.size(), blocks);
            ExpectInOrder(s.record.deliveredOrder);
            for (std::uint64_t b = 0; b < blocks; ++b)
                EXPECT_EQ(s.record.computed[b].load(), 1) << "block " << b;
            EXPECT_EQ(s.record.slotClashes.load(), 0);
            // Threads are started as blocks wait for them: never more than the blocks.
            EXPECT_LE(s.run.started, std::min<std::uint64_t>(shape.threads, blocks));
        }
    }
}

TEST(Engine, AStalledStreamedBlockLeavesTheOtherThreadsComputingPastIt) {
    if (platform::PlatformHardwareThreads() < 2) {
        GTEST_SKIP()
            << "SKIPPED: Engine.AStalledStreamedBlockLeavesTheOtherThreadsComputingPastIt: "
               "one hardware thread runs no block beside another";
    }
    const std::uint64_t blocks = 300;
    const Shape shape = ShapeOf(2, kUnknownBlocks);
    Streamed s(blocks, shape.slots);
    s.record.stallBlock = 0;
    ASSERT_TRUE(Open(s.run, Work{&s.record, Compute, Deliver}, shape, kUnknownBlocks));
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const int slot = Acquire(s.run);
        ASSERT_GE(slot, 0);
        Submit(s.run, static_cast<unsigned>(slot));
    }
    EXPECT_EQ(Close(s.run), End::Done);
    EXPECT_FALSE(s.record.stalledTooLong);
    // Every other block the window holds was computed, and the producer waited for a free slot.
    EXPECT_EQ(s.record.othersAtRelease, static_cast<int>(shape.slots - 1));
    ASSERT_EQ(s.record.deliveredOrder.size(), blocks);
    ExpectInOrder(s.record.deliveredOrder);
}

// A stop ends the run with the blocks before it handed on, in order, and none after.
TEST(Engine, AStopFromADeliveryOrABlockEndsTheRunAfterAPrefix) {
    struct Row {
        const char* name;
        unsigned jobs;
        std::uint64_t failDelivery, stopInCompute;
        std::uint64_t mostDelivered;  // the blocks handed on at most
    };
    const Row rows[] = {
        {"a delivery fails, on the caller's thread", 1, 10, UINT64_MAX, 11},
        {"a delivery fails, on threads", 4, 10, UINT64_MAX, 11},
        {"a block stops, on the caller's thread", 1, UINT64_MAX, 7, 7},
        {"a block stops, on threads", 4, UINT64_MAX, 7, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t blocks = 1000;
        for (bool counted : {true, false}) {
            const Shape shape = ShapeOf(row.jobs, counted ? blocks : kUnknownBlocks);
            Streamed s(blocks, shape.slots);
            s.record.failDelivery = row.failDelivery;
            s.record.stopInCompute = row.stopInCompute;
            ASSERT_TRUE(Open(s.run, Work{&s.record, Compute, Deliver}, shape,
                             counted ? blocks : kUnknownBlocks));
            End end = End::Done;
            if (counted) {
                end = RunBlocks(s.run, nullptr, nullptr);
            } else {
                std::uint64_t b = 0;
                for (int slot; b < blocks && (slot = Acquire(s.run)) >= 0; ++b)
                    Submit(s.run, static_cast<unsigned>(slot));
                EXPECT_LT(b, blocks) << "the producer went on past the stop";
                end = Close(s.run);
            }
            EXPECT_EQ(end, End::Stopped) << (counted ? "counted" : "streamed");
            EXPECT_LE(s.record.deliveredOrder.size(), row.mostDelivered);
            ExpectInOrder(s.record.deliveredOrder);
        }
    }
}

// The stop hook of a counted run is polled on the caller's thread while the threads compute, and
// on the caller's thread alone by the blocks' KeepGoing: a block that waits for its poll ends.
struct Polled {
    engine::Run* run = nullptr;
    std::atomic<int> polls{0};
    std::vector<std::uint64_t> deliveredOrder;
    bool waitedTooLong = false;
};

bool StopAtOnce(void* context) {
    Polled& p = *static_cast<Polled*>(context);
    ++p.polls;
    return true;
}

void ComputeUntilPolled(void* context, unsigned, std::uint64_t block) {
    Polled& p = *static_cast<Polled*>(context);
    if (block != 5)
        return;
    // On threads the caller polls beside; on the caller's thread alone, KeepGoing does. The wait
    // is for the stop itself, not for the poll that asks for it: a block that ended between the
    // hook's answer and the stop it sets would be handed on, rightly.
    if (!WaitUntil([&] { return !KeepGoing(*p.run); }))
        p.waitedTooLong = true;
}

bool DeliverPolled(void* context, unsigned, std::uint64_t block) {
    static_cast<Polled*>(context)->deliveredOrder.push_back(block);
    return true;
}

TEST(Engine, TheStopHookEndsACountedRunOnEveryShape) {
    for (unsigned jobs : {1u, 2u, 8u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        const std::uint64_t blocks = 100000;
        engine::Run run;
        Polled polled;
        polled.run = &run;
        ASSERT_TRUE(Open(run, Work{&polled, ComputeUntilPolled, DeliverPolled},
                         ShapeOf(jobs, blocks), blocks));
        EXPECT_EQ(RunBlocks(run, StopAtOnce, &polled), End::Stopped);
        EXPECT_FALSE(polled.waitedTooLong);
        EXPECT_GE(polled.polls.load(), 1);
        // Block 5 waited for the poll, which stopped the run: it is not handed on.
        EXPECT_LE(polled.deliveredOrder.size(), 5u);
        ExpectInOrder(polled.deliveredOrder);
    }
}

// A run whose every thread waits for another ends at once as deadlocked. Here the producer takes
// every slot and submits none, and asks for one more: nothing could free one.
TEST(Engine, ARunWhoseThreadsAllWaitEndsAtOnceAsDeadlocked) {
    if (platform::PlatformHardwareThreads() < 2) {
        GTEST_SKIP() << "SKIPPED: Engine.ARunWhoseThreadsAllWaitEndsAtOnceAsDeadlocked: one "
                        "hardware thread starts no thread for the run";
    }
    const Shape shape = ShapeOf(2, kUnknownBlocks);
    Streamed s(1, shape.slots);
    ASSERT_TRUE(Open(s.run, Work{&s.record, Compute, Deliver}, shape, kUnknownBlocks));
    const int first = Acquire(s.run);
    ASSERT_GE(first, 0);
    Submit(s.run, static_cast<unsigned>(first));
    // The thread started for the block computes it, hands it on and waits for another.
    ASSERT_TRUE(WaitUntil([&] {
        platform::PlatformHeld held(s.run.lock);
        return s.run.delivered == 1 && s.run.waiting == s.run.started;
    }));
    for (unsigned k = 0; k < shape.slots; ++k)
        ASSERT_GE(Acquire(s.run), 0) << "slot " << k;
    EXPECT_EQ(Acquire(s.run), -1);
    EXPECT_TRUE(s.run.deadlocked);
    EXPECT_EQ(Close(s.run), End::Deadlocked);
}

}  // namespace

}  // namespace prunik::engine
