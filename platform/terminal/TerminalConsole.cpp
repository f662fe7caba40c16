// The console services on a POSIX terminal: the buffer query that starts the layer, the
// drawing, the writes and reads of the standard streams, each on the layer's state.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/console/Console.h"
#include "platform/console/TerminalSize.h"
#include "platform/streams/Descriptor.h"
#include "platform/terminal/Terminal.h"
#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalEnds.h"
#include "platform/terminal/TerminalLineEditor.h"
#include "platform/terminal/TerminalOutput.h"
#include "platform/terminal/TerminalScreen.h"

namespace prunik::platform {

namespace {

Display TheDisplay() {
    return Display{Terminal.screen, Terminal.output, Terminal.control};
}

// True where the cells from (x, y) are on the screen, which is a terminal's.
bool OnScreen(std::int16_t x, std::int16_t y) {
    // The layer's state starts zeroed, so before a buffer query has started the screen every
    // position is refused and the drawing calls do nothing. On an 80 by 25 screen, (79, 24) passes
    // while (80, 0) and (0, 25) don't.
    return Terminal.screen.isTerminal && x >= 0 && y >= 0 && x < Terminal.screen.width &&
           y < Terminal.screen.height;
}

}  // namespace

bool PlatformQueryBuffer(PlatformHandle handle, PlatformBufferInfo& info,
                         std::uint32_t& errorCode) {
    winsize size{};
    // This fails with ENOTTY where the handle is a pipe or a file. Returning before any state is
    // touched leaves the layer unstarted, and PlatformWriteOutput then writes plainly.
    if (::ioctl(static_cast<int>(handle), TIOCGWINSZ, &size) != 0) {
        errorCode = static_cast<std::uint32_t>(errno);
        return false;
    }
    StartScreen(Terminal.screen, TerminalCells(size.ws_col, kDefaultWidth),
                TerminalCells(size.ws_row, kDefaultHeight));
    // Zero when started in the background: OnSuspend then has no screen to leave, and the line
    // input takes the terminal later.
    Terminal.control.taken = InForeground() ? 1 : 0;
    OpenTerminalOutput(Terminal.output);
    StartLineInput(Terminal.input, Terminal.control);
    // Last, since the handlers work on the state prepared above, and control.edited decides
    // whether SIGTSTP is caught.
    CatchSignals();
    info = PlatformBufferInfo{Terminal.screen.width, Terminal.screen.height, Terminal.screen.height,
                              kInitialAttribute};
    return true;
}

void PlatformSetAttribute(PlatformHandle, std::uint8_t attribute) {
    if (Terminal.screen.isTerminal)
        SetAttribute(TheDisplay(), attribute);
}

void PlatformSetCursor(PlatformHandle, std::int16_t x, std::int16_t y) {
    if (OnScreen(x, y))
        SetCursor(TheDisplay(), x, y);
}

void PlatformFillCharacter(PlatformHandle, char character, std::uint32_t count, std::int16_t x,
                           std::int16_t y) {
    // Only the first cell is checked here; count goes on to FillCharacter as given.
    if (OnScreen(x, y))
        FillCharacter(TheDisplay(), character, count, x, y);
}

void PlatformFillAttribute(PlatformHandle, std::uint8_t attribute, std::uint32_t count,
                           std::int16_t x, std::int16_t y) {
    if (OnScreen(x, y))
        FillAttribute(TheDisplay(), attribute, count, x, y);
}

bool PlatformOpen(StandardStream stream, std::uint32_t& errorCode) {
    // Reading the descriptor's flags changes nothing and fails with EBADF when the stream was
    // closed before the program started.
    if (::fcntl(Descriptor(stream), F_GETFD) != -1)
        return true;
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
}

PlatformHandle PlatformOutputHandle() {
    return Descriptor(StandardStream::Output);
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    if (!Terminal.screen.isTerminal) {
        // No terminal to hold a screen for: the text goes out as it is.
        return PlatformWrite(StandardStream::Output, text, length, errorCode);
    }
    PutText(TheDisplay(), std::string_view(text, length));
    // The text may still be held at this point, so true doesn't mean that the terminal has it yet;
    // PlatformFlushOutput sends what is held.
    return !TakeWriteError(Terminal.output, errorCode);
}

bool PlatformFlushOutput(std::uint32_t& errorCode) {
    WriteScreen(TheDisplay());
    return !TakeWriteError(Terminal.output, errorCode);
}

bool PlatformInputIsTaken() {
    return InputIsTaken(Terminal.input, Terminal.control);
}

int PlatformReadInput() {
    return ReadInput(Terminal.input, TheDisplay());
}

// Goes straight to standard error, past the held output, so a caller that needs the two in order
// flushes first. A failure is dropped.
void PlatformWriteError(const char* text, std::size_t length) {
    std::uint32_t ignored = 0;
    PlatformWrite(StandardStream::Error, text, length, ignored);
}

const char* PlatformErrorText(std::uint32_t errorCode) {
    // The text may be overwritten by a later strerror call, so use or copy it before then.
    return std::strerror(static_cast<int>(errorCode));
}

}  // namespace prunik::platform
