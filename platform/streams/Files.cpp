// The files the batch reads, opened through the C library and asked after with stat, which
// POSIX and the Windows runtime both have.
#include <sys/stat.h>

#include <cerrno>

#include "platform/streams/Streams.h"

namespace prunik::platform {

bool PlatformOpenFile(const std::string& path, PlatformFile& file, std::uint32_t& errorCode) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errorCode = EISDIR;
        return false;
    }
    file = PlatformFile{std::fopen(path.c_str(), "rb"), true, 0};
    if (file.stream == nullptr) {
        errorCode = static_cast<std::uint32_t>(errno);
        return false;
    }
    if (S_ISREG(status.st_mode))
        file.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

// Standard input redirected from a regular file has a size too.
PlatformFile PlatformStandardInput() {
    PlatformFile file{stdin, false, 0};
    struct stat status {};
    if (::fstat(::fileno(stdin), &status) == 0 && S_ISREG(status.st_mode))
        file.size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

void PlatformCloseFile(PlatformFile& file) {
    if (file.opened)
        std::fclose(file.stream);
    file = PlatformFile{nullptr, false, 0};
}

}  // namespace prunik::platform
