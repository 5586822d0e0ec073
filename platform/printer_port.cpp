/*
 * Asks a parallel printer for its status, opens output devices without hanging and measures free
 * space. The status is advisory: except for a missing device, a failed query counts as ready and
 * leaves the error to device_open_output.
 */
#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

uint8_t printer_status_from_register(int reg)
{
    // 0xDF becomes 0xD8 after the mask and 0x90 after the inversion: not busy and selected.
    return static_cast<uint8_t>((reg & 0xF8) ^ 0x48);
}

uint8_t printer_status_byte(const std::string& device)
{
    int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENXIO || errno == ENODEV || errno == ENOTDIR)
            return PRINTER_ABSENT;
        return PRINTER_NOT_BUSY | PRINTER_SELECTED;   // the open for output will tell
    }
    int reg = 0;
    int rc = ::ioctl(fd, LPGETSTATUS, &reg);
    ::close(fd);
    if (rc != 0)
        return PRINTER_NOT_BUSY | PRINTER_SELECTED;   // no printer device: ready
    return printer_status_from_register(reg);
}

FILE* device_open_output(const std::string& device)
{
    int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
        (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return nullptr;
    }
    // Non-blocking mode served only the open. Left on, a slow device could fail a write with
    // EAGAIN instead of making it wait.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    // The stream now owns fd, so fclose closes both.
    return f;
}

long long free_space(const std::string& dir)
{
    std::string at = dir;
    struct statvfs vfs;
    while (::statvfs(at.c_str(), &vfs) != 0) {
        if (errno != ENOENT)
            return -1;
        std::string up = path_dir(at);
        if (up == at)
            return -1;
        // Climbs one level at a time: "new/sub", then "new", then ".".
        at = up;
    }
    return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
}
