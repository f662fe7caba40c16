// The shortest decimal text of a double that reads back as the same double, laid out byte for
// byte as std::to_chars lays it out, only faster: the digits from Dragonbox, put down in pairs.
// The batch writes every number of its rows with it.
#pragma once

#include <cstddef>

namespace prunik::digits {

// The longest shortest text, "-2.2250738585072014e-308", which is also the room ShortestDigits
// writes in: its digits go down eight bytes at a time, so that a text of fewer than eight digits
// may have bytes after it written too, though never beyond the room.
inline constexpr std::size_t kShortestDigitsRoom = 24;

// The shortest text that reads back as v, laid out as std::to_chars(at, end, v) lays it out,
// at at; returns its end. end − at must be at least kShortestDigitsRoom; the bytes from the end
// returned to at + kShortestDigitsRoom may be written too.
char* ShortestDigits(double v, char* at, char* end);

}  // namespace prunik::digits
