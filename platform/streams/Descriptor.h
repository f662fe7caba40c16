// The C library's descriptor of a standard stream, for the platform layer's own sources: 0, 1
// and 2 on POSIX, where they never change and a signal handler may ask; on Windows the
// runtime's, negative for a stream with nothing behind it (a program without a console).
#pragma once

#include "platform/streams/Streams.h"

#ifdef _WIN32
#include <stdio.h>

namespace prunik::platform {

inline int Descriptor(StandardStream stream) {
    std::FILE* const files[] = {stdin, stdout, stderr};
    return _fileno(files[static_cast<int>(stream)]);
}

}  // namespace prunik::platform
#else
#include <unistd.h>

namespace prunik::platform {

constexpr int Descriptor(StandardStream stream) {
    constexpr int kDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return kDescriptors[static_cast<int>(stream)];
}

}  // namespace prunik::platform
#endif
