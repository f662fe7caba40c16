// The wrap of an 80-column console, made by the program on a wider one: the
// screens are laid out for 80 columns and rely on text that reaches the last
// column going on at the start of the next row.
#pragma once

#include <string>
#include <string_view>

namespace prunik::platform {

// How a console wraps when text reaches its last column.
enum class WrapStyle {
    // The Windows console: writing the last column moves the cursor to the
    // start of the next row at once.
    AtOnce,
    // A VT terminal: the cursor stays in the last column until the next
    // character, which then goes to the start of the next row; a line end in
    // between moves only one row down.
    Deferred,
};

// Appends text to out as a console of wrapColumn columns would show it, with
// lineEnd inserted wherever that console would wrap. column is the cursor's
// 0-based column before the text and after it; on a Deferred console it equals
// wrapColumn while a wrap is pending. A line feed or carriage return in the
// text sets it to 0.
void WrapAtColumn(std::string_view text, int wrapColumn, WrapStyle style, std::string_view lineEnd,
                  int& column, std::string& out);

}  // namespace prunik::platform
