// The POSIX terminal's escape sequences: the cursor's place and the console's colours as SGR.
// The bottom of the terminal's layers: plain functions of their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prunik::platform {

inline constexpr char kResetAttributes[] = "\x1b[0m";
inline constexpr char kLineEnd[] = "\r\n";

// The cursor sequence for 0-based (x, y) into a buffer of at least 32 bytes; its length.
// Async-signal-safe.
std::size_t PutCursorTo(char* out, int x, int y);
std::string CursorTo(int x, int y);
// The sequence that draws in a console attribute.
std::string SgrFor(std::uint8_t attribute);

}  // namespace prunik::platform
