// Threads on POSIX: the C++ library's, whose threads compute Extended as every other thread of
// the program does.
#include <condition_variable>
#include <mutex>
#include <system_error>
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

struct PlatformCondition::State {
    std::condition_variable_any variable;
};

PlatformCondition::PlatformCondition() : state(std::make_unique<State>()) {}
PlatformCondition::~PlatformCondition() = default;

void PlatformCondition::Wait(PlatformLock& lock) {
    state->variable.wait(lock.state->mutex);
}

void PlatformCondition::WakeOne() {
    state->variable.notify_one();
}

void PlatformCondition::WakeAll() {
    state->variable.notify_all();
}

struct PlatformThread::State {
    std::thread thread;
};

PlatformThread::PlatformThread() = default;
PlatformThread::~PlatformThread() = default;
PlatformThread::PlatformThread(PlatformThread&&) noexcept = default;
PlatformThread& PlatformThread::operator=(PlatformThread&&) noexcept = default;

bool PlatformThread::Start(void (*run)(void*), void* context) {
    state = std::make_unique<State>();
    try {
        state->thread = std::thread([run, context] { run(context); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PlatformThread::Join() {
    state->thread.join();
}

}  // namespace prunik::platform
