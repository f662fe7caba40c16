#include "platform/console/ColumnWrap.h"

namespace prunik::platform {

void WrapAtColumn(std::string_view text, int wrapColumn, WrapStyle style, std::string_view lineEnd,
                  int& column, std::string& out) {
    for (char character : text) {
        if (character == '\n' || character == '\r') {
            out += character;
            column = 0;
            continue;
        }
        // A pending wrap, or a cursor that the console's echo of typed input
        // carried beyond the wrap column: the character starts the next row.
        if (column >= wrapColumn) {
            out += lineEnd;
            column = 0;
        }
        out += character;
        ++column;
        if (style == WrapStyle::AtOnce && column == wrapColumn) {
            out += lineEnd;
            column = 0;
        }
    }
}

}  // namespace prunik::platform
