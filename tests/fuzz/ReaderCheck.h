// Types arbitrary bytes at the test console and reads them back with
// ReadWholeNumber and ReadRealNumber, comparing every read with the oracle.
// Shared by the fuzzer and by the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prunik::fuzz {

// Reads the bytes three times from a fresh start: whole numbers only, real
// numbers only, and a mix of the two picked by the bits of the first byte.
// Each pass reads until the input has ended, and twice more. Returns an
// empty text when every read agreed with the oracle, else what differed first.
std::string CheckNumberReaders(const std::uint8_t* data, std::size_t size);

// The bytes in a printable form for messages: C escapes for the rest.
std::string Escaped(const std::string& bytes);

}  // namespace prunik::fuzz
