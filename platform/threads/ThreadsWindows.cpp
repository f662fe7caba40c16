// Threads on Windows, from KERNEL32 itself: a slim reader/writer lock taken exclusively,
// condition variables over it, and CreateThread.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <new>

#include "platform/threads/Threads.h"

namespace prunik::platform {

unsigned PlatformHardwareThreads() {
    return static_cast<unsigned>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

struct PlatformLock::State {
    SRWLOCK lock = SRWLOCK_INIT;
};

PlatformLock::PlatformLock() : state(std::make_unique<State>()) {}
PlatformLock::~PlatformLock() = default;

void PlatformLock::Take() {
    AcquireSRWLockExclusive(&state->lock);
}

void PlatformLock::Give() {
    ReleaseSRWLockExclusive(&state->lock);
}

struct PlatformCondition::State {
    CONDITION_VARIABLE variable = CONDITION_VARIABLE_INIT;
};

PlatformCondition::PlatformCondition() : state(std::make_unique<State>()) {}
PlatformCondition::~PlatformCondition() = default;

void PlatformCondition::Wait(PlatformLock& lock) {
    SleepConditionVariableSRW(&state->variable, &lock.state->lock, INFINITE, 0);
}

void PlatformCondition::WaitAtMost(PlatformLock& lock, unsigned milliseconds) {
    SleepConditionVariableSRW(&state->variable, &lock.state->lock, milliseconds, 0);
}

void PlatformCondition::WakeOne() {
    WakeConditionVariable(&state->variable);
}

void PlatformCondition::WakeAll() {
    WakeAllConditionVariable(&state->variable);
}

// A thread that Windows starts has the x87 unit round to 53 bits, where the program's own
// thread rounds to 64: each takes the control word of the thread that starts it, so that
// Extended is the same type of arithmetic on every thread.
struct PlatformThread::State {
    HANDLE handle = nullptr;
    std::uint16_t controlWord = 0;  // the starter's x87 control word
    void (*run)(void*) = nullptr;
    void* context = nullptr;
};

PlatformThread::PlatformThread() = default;
PlatformThread::~PlatformThread() = default;
PlatformThread::PlatformThread(PlatformThread&&) noexcept = default;
PlatformThread& PlatformThread::operator=(PlatformThread&&) noexcept = default;

bool PlatformThread::Start(void (*run)(void*), void* context, std::size_t stackBytes) {
    // Without memory for its state there is no thread, as without one from the system. (Not
    // new (std::nothrow): its reference to std::nothrow would be a name of the library's own.)
    try {
        state.reset(new State);
    } catch (const std::bad_alloc&) {
        return false;
    }
    __asm__ __volatile__("fnstcw %0" : "=m"(state->controlWord));
    state->run = run;
    state->context = context;
    // The stack's size as the address space it reserves, as POSIX has it.
    state->handle = CreateThread(
        nullptr, stackBytes,
        [](void* argument) -> DWORD {
            State& thread = *static_cast<State*>(argument);
            __asm__ __volatile__("fldcw %0" : : "m"(thread.controlWord));
            thread.run(thread.context);
            return 0;
        },
        state.get(), stackBytes != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
    return state->handle != nullptr;
}

void PlatformThread::Join() {
    WaitForSingleObject(state->handle, INFINITE);
    CloseHandle(state->handle);
}

}  // namespace prunik::platform
