// The engine that computes many cases on threads, under compute_many (prunik.h) and the batch's
// pipeline (batch/BatchPipeline.h): the work cut into blocks of consecutive cases, numbered in
// their order, which the threads take one after another, each the next as soon as it is done
// with its last, and which are handed on in their order as soon as a block and all before it are
// done, by the thread that completes the first of them. A slow block (a hard case, a thread that
// loses its core to another program) delays the handing on of the blocks after it, never their
// computing: the other threads go on with later blocks as far as a window of slots, the blocks
// in flight, which bounds the memory whatever the input.
//
// A block lives in a slot from its start (filled, or known by its number alone) to its handing
// on; the caller keeps each slot's buffers, and the engine reuses the slots it freed last first,
// so that only as many slots' buffers are ever touched as blocks have been in flight at once.
//
// Two ways to run: over a known number of blocks (compute_many: the threads take each block by
// its number, and the caller's thread polls for a stop meanwhile), or over blocks that a
// producer fills as its input comes (the batch: the caller's thread reads the lines, fills a
// slot and submits it; threads are started as blocks wait for them, up to the shape's).
//
// Every wait of a run is one of its threads waiting for another: should all of them wait at once
// (a fault of the engine or of its caller, which would otherwise hang), the run ends at once as
// Deadlocked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/threads/Threads.h"

namespace prunik::engine {

// What a run does with its blocks; each function is given context.
struct Work {
    void* context;
    // Computes the block in slot (its input and its output are the caller's, in the slot), on
    // any thread of the run, the caller's too.
    void (*compute)(void* context, unsigned slot, std::uint64_t block);
    // Hands on the block in slot, in the blocks' order, on one thread at a time; false ends the
    // run (the blocks done after it are dropped).
    bool (*deliver)(void* context, unsigned slot, std::uint64_t block);
};

// The threads and the slots of a run.
struct Shape {
    unsigned threads;  // the threads started at most, besides the caller's: 0 computes on it
    unsigned slots;    // the blocks in flight at most
};

// The blocks of a run whose producer fills them as its input comes.
inline constexpr std::uint64_t kUnknownBlocks = UINT64_MAX;

// The slots a thread may have in flight. A block of the batch's is a quarter of a millisecond of
// work (compute_many's about as much), so that a thread that loses its core for a scheduler's
// time slice, a few milliseconds, leaves the others this many blocks each to go on with; each
// slot's buffers are tens of kilobytes, so that even a full window is a few megabytes a thread.
inline constexpr unsigned kSlotsPerThread = 32;

// The blocks a producer fills ahead of the threads, for each thread: enough that a producer that
// loses its core for a couple of milliseconds leaves them blocks to go on with, few enough that
// the slots in use stay a small part of the window while nothing stalls.
inline constexpr unsigned kReadyPerThread = 8;

// The stack of a thread of the engine: a case's computing takes less than 16 KiB of it (the
// batch's hardest cases run on threads of 16 KiB), far below the system's default (often 8 MiB of
// address space a thread), with room for the sanitizers' larger frames.
inline constexpr std::size_t kThreadStackBytes = 1 << 20;

// The shape of a run of jobs (1 to prunik::max_jobs) over blocks (or kUnknownBlocks): no more
// threads than the machine's hardware threads, which are all that can compute at once, less the
// producer's own where blocks are streamed (on a machine of more than two), nor than the blocks;
// jobs 1, or a single block, computes on the caller's thread alone.
Shape ShapeOf(unsigned jobs, std::uint64_t blocks);

// How a run ended.
enum class End {
    Done,        // every block handed on
    Stopped,     // Stop, the stop hook or a deliver said so; the blocks handed on were in order
    Deadlocked,  // every thread of the run waited for another (a fault)
};

// Where a thread of a run waits until another releases it: a condition of its own, so that each
// release wakes the one thread it means, and the run knows at every moment how many of its
// threads wait for another.
struct Spot {
    platform::PlatformCondition wake;
    bool released = false;
};

struct Run;

// What a thread of the run is started with.
struct ThreadStart {
    Run* run;
    unsigned self;
};

// A run's state, shared by its threads under lock.
struct Run {
    enum class SlotState : std::uint8_t { Free, Ready, Working, Done };

    Work work{};
    Shape shape{};
    bool counted = false;              // over a known number of blocks
    std::uint64_t blocks = 0;          // counted: how many
    std::vector<SlotState> slotState;  // shape.slots of them
    std::vector<unsigned> freeSlots;   // the free slots, the last freed last
    std::vector<unsigned> slotOf;      // the slot of block b at b % shape.slots, while in flight
    std::uint64_t submitted = 0;       // blocks numbered: submitted, or taken when counted
    std::uint64_t taken = 0;           // blocks a thread has taken to compute
    std::uint64_t delivered = 0;       // blocks handed on: the next one's number
    bool delivering = false;           // a thread is handing blocks on
    bool closed = false;               // streamed: the producer submits no more
    bool deadlocked = false;
    std::atomic<bool> stopping{false};
    unsigned readyLimit = 0;  // streamed: the blocks the producer fills ahead of the threads
    // The stop hook, polled on the caller's thread; on it alone (no thread started), KeepGoing
    // polls it every few cases, pollCount counting them, lastPoll when it last did.
    bool (*stop)(void*) = nullptr;
    void* stopContext = nullptr;
    bool pollsInBlocks = false;
    unsigned pollCount = 0;
    std::int64_t lastPoll = 0;
    // The threads: started, parked for want of a block (idle, the last parked last), and the
    // participants, the threads that may wait for another (the producer's too), of which waiting
    // wait now.
    std::vector<platform::PlatformThread> threads;
    std::vector<ThreadStart> starts;
    std::unique_ptr<Spot[]> spots;  // one a thread
    Spot producerSpot;
    bool producerParked = false;
    std::vector<unsigned> idle;
    // The spots released under the lock, woken once it is given: a thread woken while its waker
    // still holds the lock would only wait for it again.
    std::vector<Spot*> wakes;
    bool wakeDrained = false;
    unsigned started = 0;
    unsigned participants = 0;
    unsigned waiting = 0;
    bool startFailed = false;  // the system gave no more threads
    platform::PlatformLock lock;
    platform::PlatformCondition drained;  // counted: every block handed on, or the run stopped
};

// Makes run ready for blocks (or kUnknownBlocks for a producer's), with work and shape; false
// when memory runs out.
bool Open(Run& run, const Work& work, Shape shape, std::uint64_t blocks);

// Counted: computes and hands on every block, and ends the threads. stop, when not null, is
// polled on the caller's thread at least every kPollMilliseconds while it waits for the threads
// (on the caller's thread alone, compute polls it through KeepGoing).
inline constexpr unsigned kPollMilliseconds = 50;
End RunBlocks(Run& run, bool (*stop)(void*), void* stopContext);

// Streamed: the next slot to fill, waiting for one to be free; −1 once the run is stopping.
int Acquire(Run& run);
// Streamed: the slot filled by the producer, as the next block.
void Submit(Run& run, unsigned slot);
// Streamed: no more blocks; waits for the last to be handed on, and ends the threads.
End Close(Run& run);

// Ends the run early: the blocks being computed are finished, no other is started, and none is
// handed on from now. From any thread, compute and deliver too.
void Stop(Run& run);

// Whether the run is stopping (Stop, the stop hook or a deliver said so): a producer reads no
// more.
bool Stopped(const Run& run);

// Whether a block's computing should go on with its next case: false once the run is stopping.
// On the caller's thread alone, it also polls the stop hook every kPollMilliseconds or so.
bool KeepGoing(Run& run);

}  // namespace prunik::engine
