// The standard streams and files as plain bytes: the one write of every stream, reads that wait
// only until some bytes are there, and the files the batch reads. Error codes here are errno
// values, the C library's numbering on every system, which std::strerror names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace prunik::platform {

enum class StandardStream { Input, Output, Error };

// Writes all length bytes to standard output or standard error unless the stream fails: then
// false, with the error code. Async-signal-safe on POSIX, where a signal handler may write.
bool PlatformWrite(StandardStream stream, const char* data, std::size_t length,
                   std::uint32_t& errorCode);

// As PlatformWrite to standard output, and written says how many bytes went out: all length of
// them, or those before the failure.
bool PlatformWriteOutput(const char* data, std::size_t length, std::size_t& written,
                         std::uint32_t& errorCode);

// Takes the last count bytes written to standard output back out of it, where it is a regular file
// that ends with them: the part of a record that a failed write (a full disk, the file size
// limit) left, so that the file ends with its last whole record. True once the file ends before
// them; false for an output that can't give back what it was given (a pipe, a terminal, a device)
// or a file that goes on past them.
bool PlatformTakeBackOutput(std::uint64_t count);

// From now on, a write past the file size limit (ulimit -f) fails with EFBIG ("File too large")
// as other write errors fail, where the system would end the program by SIGXFSZ. Nothing on
// Windows, which has no such limit.
void PlatformFileSizeLimitAsWriteError();

// True when the stream is a terminal (a console), where a progress line may be shown.
bool PlatformIsTerminal(StandardStream stream);

// The keys that end the input typed at a terminal, for messages: "Ctrl+D" on POSIX, "Ctrl+Z and
// Enter" on Windows.
const char* PlatformEndOfInputKeys();

// True for the error code of a write whose reader has gone away (a pipe closed at its end).
bool PlatformIsBrokenPipe(std::uint32_t errorCode);

// For a program that uses no console: standard input and output as plain byte streams (binary
// mode where the system has a text mode, so that output lines end in LF alone).
void PlatformSetBinaryStreams();

// A file read as bytes: one opened by its path, or standard input.
struct PlatformFile {
    std::FILE* stream;   // the C library's stream behind it, read past its buffer
    bool opened;         // opened by PlatformOpenFile, so PlatformCloseFile closes it
    std::uint64_t size;  // the bytes of a regular file; 0 for any other (a pipe, a terminal)
};

// Opens the file at path for reading. False, with the error code, when it can't be: EISDIR for
// a directory, which a read would refuse only later or not at all.
bool PlatformOpenFile(const std::string& path, PlatformFile& file, std::uint32_t& errorCode);

// Standard input as a file.
PlatformFile PlatformStandardInput();

// Reads at most size bytes of the file into buffer, waiting only until some are there (a line
// typed at a terminal, what a pipe holds): the count, 0 at its end, or −1 with the error code;
// −1 also once a stop has come (Stops.h), while the stops are caught.
std::ptrdiff_t PlatformReadSome(PlatformFile& file, char* buffer, std::size_t size,
                                std::uint32_t& errorCode);

// Lets the writer of a pipe run ahead of the file's reader by as much as the system grants
// (kPipeAheadBytes at most): a read from a pipe takes what its buffer holds, by default 64 KiB
// on Linux, and waits for the writer once it has taken that, so that at ten jobs or more a
// pipe's reader fell behind the threads that compute what it reads. Any other file is as it was.
inline constexpr std::size_t kPipeAheadBytes = 1 << 20;
void PlatformReadAhead(PlatformFile& file);

// Closes a file that PlatformOpenFile opened; standard input stays open.
void PlatformCloseFile(PlatformFile& file);

}  // namespace prunik::platform
