// Threads, one lock and conditions over it, for the engine that computes many cases (the
// batch's jobs, compute_many). POSIX threads on POSIX; on Windows KERNEL32 itself, since the
// win32 thread model of mingw-w64's GCC has no std::thread and the program may import only the
// system's own DLLs. A thread started here computes Extended as the thread that starts it does
// (on Windows it takes its x87 control word).
#pragma once

#include <cstddef>
#include <memory>

namespace prunik::platform {

// The machine's hardware threads, or 0 when the system doesn't say.
unsigned PlatformHardwareThreads();

// A lock over what threads share.
struct PlatformLock {
    PlatformLock();
    ~PlatformLock();
    PlatformLock(const PlatformLock&) = delete;
    PlatformLock& operator=(const PlatformLock&) = delete;
    void Take();
    void Give();

    struct State;
    std::unique_ptr<State> state;
};

// The lock taken for as long as it lives.
struct PlatformHeld {
    PlatformLock& lock;
    explicit PlatformHeld(PlatformLock& l) : lock(l) { lock.Take(); }
    ~PlatformHeld() { lock.Give(); }
    PlatformHeld(const PlatformHeld&) = delete;
    PlatformHeld& operator=(const PlatformHeld&) = delete;
};

// A condition that threads wait for with the lock taken, which Wait gives while it waits.
struct PlatformCondition {
    PlatformCondition();
    ~PlatformCondition();
    PlatformCondition(const PlatformCondition&) = delete;
    PlatformCondition& operator=(const PlatformCondition&) = delete;
    void Wait(PlatformLock& lock);
    // The same, but back after about milliseconds at most, woken or not.
    void WaitAtMost(PlatformLock& lock, unsigned milliseconds);
    void WakeOne();
    void WakeAll();

    struct State;
    std::unique_ptr<State> state;
};

// A thread of the program.
struct PlatformThread {
    PlatformThread();
    ~PlatformThread();
    PlatformThread(PlatformThread&&) noexcept;
    PlatformThread& operator=(PlatformThread&&) noexcept;
    // Starts run(context) on a new thread, whose stack holds stackBytes (the system's default
    // for 0, which on POSIX is often 8 MiB of address space a thread); false when the system
    // gives none.
    bool Start(void (*run)(void*), void* context, std::size_t stackBytes = 0);
    // Waits for the end of a thread that was started.
    void Join();

    struct State;
    std::unique_ptr<State> state;
};

}  // namespace prunik::platform
