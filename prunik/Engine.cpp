#include "prunik/Engine.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/threads/Clock.h"

namespace prunik::engine {

using namespace platform;

namespace {

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               PlatformClock::now().time_since_epoch())
        .count();
}

// Released, and woken once the lock is given (Give).
void ReleaseSpot(Run& run, Spot& spot) {
    spot.released = true;
    --run.waiting;
    run.wakes.push_back(&spot);
}

// The threads released while the lock was held, woken; with the lock held still, where the
// caller is about to wait, or after it is given.
constexpr std::size_t kWakesAtOnce = 64;

void WakeHeld(Run& run) {
    for (Spot* spot : run.wakes)
        spot->wake.WakeOne();
    run.wakes.clear();
    if (run.wakeDrained)
        run.drained.WakeAll();
    run.wakeDrained = false;
}

// Gives the lock, and then wakes the threads released under it: each then finds the lock free.
void Give(Run& run) {
    Spot* wakes[kWakesAtOnce];
    const std::size_t count = run.wakes.size();
    if (count > kWakesAtOnce) {  // many threads at once, at the run's end: woken as they are
        WakeHeld(run);
        run.lock.Give();
        return;
    }
    std::copy(run.wakes.begin(), run.wakes.end(), wakes);
    run.wakes.clear();
    const bool drained = run.wakeDrained;
    run.wakeDrained = false;
    run.lock.Give();
    for (std::size_t k = 0; k < count; ++k)
        wakes[k]->wake.WakeOne();
    if (drained)
        run.drained.WakeAll();
}

// The lock, taken for as long as it lives and given by Give.
struct Holding {
    Run& run;
    explicit Holding(Run& r) : run(r) { run.lock.Take(); }
    ~Holding() { Give(run); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
};

// Releases every parked thread and the producer, to look again at a run that is ending.
void ReleaseAll(Run& run) {
    for (unsigned self : run.idle)
        ReleaseSpot(run, run.spots[self]);
    run.idle.clear();
    if (run.producerParked) {
        run.producerParked = false;
        ReleaseSpot(run, run.producerSpot);
    }
    run.wakeDrained = true;
}

void StopLocked(Run& run) {
    run.stopping.store(true, std::memory_order_relaxed);
    ReleaseAll(run);
}

void Deadlock(Run& run) {
    run.deadlocked = true;
    StopLocked(run);
}

// True, noting the deadlock, when the calling participant is the last one not parked: none would
// be left to release it.
bool LastAwake(Run& run) {
    if (run.waiting + 1 < run.participants)
        return false;
    Deadlock(run);
    return true;
}

// Parks the calling participant at spot until another releases it, the lock given meanwhile.
void Park(Run& run, Spot& spot) {
    spot.released = false;
    ++run.waiting;
    WakeHeld(run);  // the wait gives the lock itself
    while (!spot.released)
        spot.wake.Wait(run.lock);
}

// False, without parking, when the run is deadlocked.
bool ParkThread(Run& run, unsigned self) {
    if (LastAwake(run))
        return false;
    run.idle.push_back(self);
    Park(run, run.spots[self]);
    return true;
}

bool ParkProducer(Run& run) {
    if (LastAwake(run))
        return false;
    run.producerParked = true;
    Park(run, run.producerSpot);
    return true;
}

// Wakes one parked thread: the last parked, whose caches are the warmest.
void WakeThread(Run& run) {
    if (run.idle.empty())
        return;
    const unsigned self = run.idle.back();
    run.idle.pop_back();
    ReleaseSpot(run, run.spots[self]);
}

void WakeProducer(Run& run) {
    if (!run.producerParked)
        return;
    run.producerParked = false;
    ReleaseSpot(run, run.producerSpot);
}

bool Stopping(const Run& run) {
    return run.stopping.load(std::memory_order_relaxed);
}

bool CanTake(const Run& run) {
    if (run.counted)
        return !Stopping(run) && run.taken < run.blocks && !run.freeSlots.empty();
    return run.taken < run.submitted;
}

// True once a thread has nothing left to do in the run.
bool Finished(const Run& run) {
    if (run.deadlocked)
        return true;
    if (run.counted)
        return Stopping(run) || run.taken == run.blocks;
    return run.closed && run.taken == run.submitted;
}

// Every block numbered is handed on (or dropped), and no more will come.
bool Drained(const Run& run) {
    if (run.counted)
        return run.delivered == (Stopping(run) ? run.taken : run.blocks);
    return run.closed && run.delivered == run.submitted;
}

unsigned Take(Run& run, std::uint64_t& block) {
    unsigned slot = 0;
    if (run.counted) {
        slot = run.freeSlots.back();
        run.freeSlots.pop_back();
        block = run.taken++;
        run.submitted = run.taken;
        run.slotOf[block % run.shape.slots] = slot;
    } else {
        block = run.taken++;
        slot = run.slotOf[block % run.shape.slots];
        // The producer fills ahead again once the threads have taken half of what it had.
        if (run.submitted - run.taken <= run.readyLimit / 2)
            WakeProducer(run);
    }
    run.slotState[slot] = Run::SlotState::Working;
    return slot;
}

// Hands on the blocks that are done, from the next one in order; the lock is given while a block
// goes out. Once the run is stopping, they are dropped.
void DeliverInOrder(Run& run) {
    run.delivering = true;
    while (run.delivered < run.submitted) {
        const unsigned slot = run.slotOf[run.delivered % run.shape.slots];
        if (run.slotState[slot] != Run::SlotState::Done)
            break;
        if (!Stopping(run)) {
            const std::uint64_t block = run.delivered;
            Give(run);
            const bool handedOn = run.work.deliver(run.work.context, slot, block);
            run.lock.Take();
            if (!handedOn)
                StopLocked(run);
        }
        run.slotState[slot] = Run::SlotState::Free;
        run.freeSlots.push_back(slot);
        ++run.delivered;
        if (!run.counted)
            WakeProducer(run);
        else if (CanTake(run))
            WakeThread(run);
    }
    run.delivering = false;
    if (Drained(run)) {
        WakeProducer(run);
        run.wakeDrained = true;
    }
}

// The block in slot computed (or dropped, once the run is stopping), and handed on if its turn
// has come; the lock is held on entry and on return.
void ComputeAndComplete(Run& run, unsigned slot, std::uint64_t block) {
    if (!Stopping(run)) {
        Give(run);
        run.work.compute(run.work.context, slot, block);
        run.lock.Take();
    }
    run.slotState[slot] = Run::SlotState::Done;
    if (!run.delivering && block == run.delivered)
        DeliverInOrder(run);
}

void ThreadLoop(Run& run, unsigned self) {
    Holding held(run);
    for (;;) {
        if (CanTake(run)) {
            std::uint64_t block = 0;
            const unsigned slot = Take(run, block);
            // Past the last block, the parked threads have nothing left to wait for.
            if (run.counted ? run.taken == run.blocks : run.closed && run.taken == run.submitted)
                ReleaseAll(run);
            ComputeAndComplete(run, slot, block);
            continue;
        }
        if (Finished(run) || !ParkThread(run, self))
            break;
    }
    --run.participants;
    // The last thread awake that leaves leaves the others parked for good.
    if (run.participants > 0 && run.waiting == run.participants && !Drained(run))
        Deadlock(run);
}

void RunThread(void* context) {
    const ThreadStart& start = *static_cast<const ThreadStart*>(context);
    ThreadLoop(*start.run, start.self);
}

// Starts the next thread, the lock held; false when the system gives none.
bool StartThread(Run& run) {
    const unsigned self = run.started;
    ++run.started;
    ++run.participants;
    Give(run);
    const bool started = run.threads[self].Start(RunThread, &run.starts[self], kThreadStackBytes);
    run.lock.Take();
    if (!started) {
        --run.started;
        --run.participants;
        run.startFailed = true;
    }
    return started;
}

void JoinThreads(Run& run) {
    for (unsigned t = 0; t < run.started; ++t)
        run.threads[t].Join();
}

End EndOf(const Run& run) {
    if (run.deadlocked)
        return End::Deadlocked;
    return run.delivered == run.submitted && !Stopping(run) ? End::Done : End::Stopped;
}

// The caller's thread does every block itself, in order: no thread could be had, or none was
// worth starting.
End RunOnCaller(Run& run) {
    Holding held(run);
    run.pollsInBlocks = run.stop != nullptr;
    run.lastPoll = NowMilliseconds();
    while (CanTake(run)) {
        std::uint64_t block = 0;
        const unsigned slot = Take(run, block);
        ComputeAndComplete(run, slot, block);
    }
    run.pollsInBlocks = false;
    return EndOf(run);
}

}  // namespace

Shape ShapeOf(unsigned jobs, std::uint64_t blocks) {
    unsigned hardware = std::max(1u, PlatformHardwareThreads());
    // A streamed run's producer reads while the threads compute, and a thread that waits for a
    // core beside it holds up the rows after its own: one hardware thread is the producer's.
    if (blocks == kUnknownBlocks && hardware > 2)
        --hardware;
    std::uint64_t threads = std::min<std::uint64_t>({jobs, hardware, blocks});
    if (threads <= 1)
        return Shape{0, 1};
    const std::uint64_t slots = std::min<std::uint64_t>(kSlotsPerThread * threads, blocks);
    return Shape{static_cast<unsigned>(threads), static_cast<unsigned>(slots)};
}

bool Open(Run& run, const Work& work, Shape shape, std::uint64_t blocks) {
    run.work = work;
    run.shape = shape;
    run.counted = blocks != kUnknownBlocks;
    run.blocks = run.counted ? blocks : 0;
    run.readyLimit = kReadyPerThread * std::max(1u, shape.threads);
    // A producer waits for the threads as they wait for it; the caller of a counted run only
    // looks at them now and then.
    run.participants = run.counted ? 0 : 1;
    try {
        run.slotState.assign(shape.slots, Run::SlotState::Free);
        run.slotOf.assign(shape.slots, 0);
        run.freeSlots.resize(shape.slots);
        // Slot 0 on top: the fewest slots are used when the blocks are few.
        for (unsigned s = 0; s < shape.slots; ++s)
            run.freeSlots[s] = shape.slots - 1 - s;
        run.threads.resize(shape.threads);
        run.starts.resize(shape.threads);
        run.spots.reset(new Spot[shape.threads]);
        run.idle.reserve(shape.threads);
        run.wakes.reserve(shape.threads + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (unsigned t = 0; t < shape.threads; ++t)
        run.starts[t] = ThreadStart{&run, t};
    return true;
}

End RunBlocks(Run& run, bool (*stop)(void*), void* stopContext) {
    run.stop = stop;
    run.stopContext = stopContext;
    {
        Holding held(run);
        while (run.started < run.shape.threads && StartThread(run)) {
        }
    }
    if (run.started == 0)
        return RunOnCaller(run);
    {
        Holding held(run);
        while (!Drained(run)) {
            WakeHeld(run);  // the wait gives the lock itself
            run.drained.WaitAtMost(run.lock, kPollMilliseconds);
            if (stop == nullptr || Drained(run))
                continue;
            Give(run);
            const bool stopNow = stop(stopContext);
            run.lock.Take();
            if (stopNow)
                StopLocked(run);
        }
    }
    JoinThreads(run);
    return EndOf(run);
}

int Acquire(Run& run) {
    Holding held(run);
    while (!Stopping(run) &&
           (run.freeSlots.empty() || run.submitted - run.taken >= run.readyLimit)) {
        if (run.started == 0 || !ParkProducer(run))
            break;
    }
    if (Stopping(run) || run.freeSlots.empty())
        return -1;
    const unsigned slot = run.freeSlots.back();
    run.freeSlots.pop_back();
    run.slotState[slot] = Run::SlotState::Ready;
    return static_cast<int>(slot);
}

void Submit(Run& run, unsigned slot) {
    Holding held(run);
    const std::uint64_t block = run.submitted++;
    run.slotOf[block % run.shape.slots] = slot;
    run.slotState[slot] = Run::SlotState::Ready;
    if (!run.idle.empty()) {
        WakeThread(run);
        return;
    }
    // Every thread is busy: one more, while the shape has room, else the block waits for one.
    if (run.started < run.shape.threads && !run.startFailed && StartThread(run))
        return;
    if (run.started > 0)
        return;
    // No thread at all: the producer computes it.
    std::uint64_t taken = 0;
    const unsigned takenSlot = Take(run, taken);
    ComputeAndComplete(run, takenSlot, taken);
}

End Close(Run& run) {
    {
        Holding held(run);
        run.closed = true;
        // Threads parked for a block that won't come now end.
        if (run.taken == run.submitted)
            ReleaseAll(run);
        while (!Drained(run) && !run.deadlocked) {
            if (run.started == 0 || !ParkProducer(run))
                break;
        }
    }
    JoinThreads(run);
    return EndOf(run);
}

void Stop(Run& run) {
    Holding held(run);
    StopLocked(run);
}

bool Stopped(const Run& run) {
    return Stopping(run);
}

bool KeepGoing(Run& run) {
    if (Stopping(run))
        return false;
    // Every other case: a look at the clock costs a small part of one.
    if (!run.pollsInBlocks || ++run.pollCount % 2 != 0)
        return true;
    const std::int64_t now = NowMilliseconds();
    if (now - run.lastPoll < kPollMilliseconds)
        return true;
    run.lastPoll = now;
    if (!run.stop(run.stopContext))
        return true;
    run.stopping.store(true, std::memory_order_relaxed);
    return false;
}

}  // namespace prunik::engine
