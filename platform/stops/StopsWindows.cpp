// The stops on Windows: the console's Ctrl+C, Ctrl+Break and closing events, noted by a handler
// that the system runs on a thread of its own, which also makes a read that waits on the reading
// thread return: it cancels a read of a pipe, and puts an Enter into the console's input. The
// console ends the program when the handler of its closing returns: that handler waits until the
// program has written what it read.
#include <windows.h>

#include "platform/stops/Stops.h"

namespace prunik::platform {

namespace {

// The longest the handler of the console's closing holds the program open, below the five
// seconds after which the system ends it anyway.
constexpr DWORD kClosingWaitMilliseconds = 4000;

// The state of the stops: written by the handler's thread, read by the reading thread.
struct StopState {
    volatile LONG caught = 0;  // 1 + the console event that came, 0 before one
    HANDLE reader = nullptr;   // the thread that reads input, whose read a stop cancels
    HANDLE written = nullptr;  // set once the program has written what it read
};

StopState Stops;

// A read that waits for a line typed at the console returns once the console has one: an Enter
// put into its input, for a console whose waiting read the cancel leaves alone.
void WakeConsoleRead() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode) == 0)
        return;
    INPUT_RECORD enter[2] = {};
    for (int k = 0; k < 2; ++k) {
        enter[k].EventType = KEY_EVENT;
        enter[k].Event.KeyEvent.bKeyDown = k == 0;
        enter[k].Event.KeyEvent.wRepeatCount = 1;
        enter[k].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        enter[k].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    WriteConsoleInputW(input, enter, 2, &written);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    InterlockedCompareExchange(&Stops.caught, static_cast<LONG>(event) + 1, 0);
    CancelSynchronousIo(Stops.reader);
    WakeConsoleRead();
    if (event == CTRL_CLOSE_EVENT)
        WaitForSingleObject(Stops.written, kClosingWaitMilliseconds);
    return TRUE;
}

}  // namespace

void PlatformCatchStops() {
    if (Stops.reader != nullptr)
        return;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &Stops.reader, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    Stops.written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool PlatformStopCaught() {
    return Stops.caught != 0;
}

const char* PlatformStopName() {
    switch (Stops.caught - 1) {
        case CTRL_C_EVENT:
            return "Ctrl+C";
        case CTRL_BREAK_EVENT:
            return "Ctrl+Break";
        case CTRL_CLOSE_EVENT:
            return "the console's closing";
        default:
            return "no stop";
    }
}

void PlatformEndByStop() {
    if (Stops.written != nullptr)
        SetEvent(Stops.written);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace prunik::platform
