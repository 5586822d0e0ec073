// Shared by the fuzz targets: their checks, and a private scratch folder
// for the files a target writes, made once per process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

namespace fuzz {

// A property of the code under test that failed: a finding.
inline void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The process's scratch folder, for a few small files; removed when the
// process ends normally.
inline const std::string& scratch_dir()
{
    static const std::string dir = [] {
        // In memory where the system offers it: the targets write a file
        // for every input.
        char name[] = "/dev/shm/qvr-fuzz-XXXXXX";
        char fallback[] = "/tmp/qvr-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        if (!made)
            made = ::mkdtemp(fallback);
        if (!made)
            std::abort();
        static std::string path = made;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        });
        return path;
    }();
    return dir;
}

// Replaces a scratch file with the given bytes (no flush to disk: the file
// only has to be read back by this process); its path.
inline std::string scratch_file(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = scratch_dir() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    ::close(fd);
    return path;
}

}  // namespace fuzz
