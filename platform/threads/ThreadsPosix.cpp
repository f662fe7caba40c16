// Threads on POSIX: pthreads, whose threads compute Extended as every other thread of the program
// does, and whose stack size can be chosen (std::thread's can't); the lock and the conditions
// are the C++ library's.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/threads/Threads.h"

namespace prunik::platform {

unsigned PlatformHardwareThreads() {
    return std::thread::hardware_concurrency();
}

struct PlatformLock::State {
    std::mutex mutex;
};

PlatformLock::PlatformLock() : state(std::make_unique<State>()) {}
PlatformLock::~PlatformLock() = default;

void PlatformLock::Take() {
    state->mutex.lock();
}

void PlatformLock::Give() {
    state->mutex.unlock();
}

// std::condition_variable over the lock's own std::mutex: no mutex of its own beside it, as
// std::condition_variable_any has, to take on every wait and wake.
struct PlatformCondition::State {
    std::condition_variable variable;
};

PlatformCondition::PlatformCondition() : state(std::make_unique<State>()) {}
PlatformCondition::~PlatformCondition() = default;

void PlatformCondition::Wait(PlatformLock& lock) {
    std::unique_lock<std::mutex> held(lock.state->mutex, std::adopt_lock);
    state->variable.wait(held);
    held.release();
}

void PlatformCondition::WaitAtMost(PlatformLock& lock, unsigned milliseconds) {
    std::unique_lock<std::mutex> held(lock.state->mutex, std::adopt_lock);
    state->variable.wait_for(held, std::chrono::milliseconds(milliseconds));
    held.release();
}

void PlatformCondition::WakeOne() {
    state->variable.notify_one();
}

void PlatformCondition::WakeAll() {
    state->variable.notify_all();
}

struct PlatformThread::State {
    pthread_t thread{};
    void (*run)(void*) = nullptr;
    void* context = nullptr;
};

PlatformThread::PlatformThread() = default;
PlatformThread::~PlatformThread() = default;
PlatformThread::PlatformThread(PlatformThread&&) noexcept = default;
PlatformThread& PlatformThread::operator=(PlatformThread&&) noexcept = default;

bool PlatformThread::Start(void (*run)(void*), void* context, std::size_t stackBytes) {
    state = std::unique_ptr<State>(new (std::nothrow) State{{}, run, context});
    if (state == nullptr)
        return false;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    // A size the system refuses (below its minimum, say) leaves its default.
    if (stackBytes != 0)
        ::pthread_attr_setstacksize(&attributes, stackBytes);
    const int started = ::pthread_create(
        &state->thread, &attributes,
        [](void* argument) -> void* {
            const State& thread = *static_cast<const State*>(argument);
            thread.run(thread.context);
            return nullptr;
        },
        state.get());
    ::pthread_attr_destroy(&attributes);
    if (started != 0)
        state.reset();
    return started == 0;
}

void PlatformThread::Join() {
    ::pthread_join(state->thread, nullptr);
}

}  // namespace prunik::platform
