// The shortest decimal text of a double that reads back as the same double, laid out byte for
// byte as std::to_chars lays it out, only faster: the digits from Dragonbox, put down in pairs.
// The batch writes every number of its rows with it.
#pragma once

namespace prunik::digits {

// The shortest text that reads back as v, laid out as std::to_chars(at, end, v) lays it out,
// at at; returns its end. end − at must be at least 24.
char* ShortestDigits(double v, char* at, char* end);

}  // namespace prunik::digits
