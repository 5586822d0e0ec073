/*
 * Takes a serial device for exclusive use and, when that fails, works out why from errno, the
 * node's group and what /proc shows of other processes. port_open_exclusive is the centre: it
 * turns each failure into a PortAccess, through port_access_of_error, through busy or directly.
 * port_access_check is the same open followed at once by port_release. The text functions at the
 * end format a PortAccess and do not touch the device again.
 */
#include "platform/port_access.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Holders named in a busy reason, at most.
constexpr size_t MAX_HOLDERS = 3;

// Falls back to the numeric user id when the password database has no entry, so the text built
// from it has no gap.
std::string user_name()
{
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_name : std::to_string(::getuid());
}

// Whether the group database lists this user in the group (or has it as
// the user's own group), whatever the groups of this session are.
bool user_listed_in(gid_t gid)
{
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw)
        return false;
    if (pw->pw_gid == gid)
        return true;
    // Room for 64 groups at first. When that is too few, getgrouplist fails but sets count to the
    // number needed, so a user in 100 groups gets a second call with room for 100. After success
    // count is the number filled in and bounds the search.
    int count = 64;
    std::vector<gid_t> groups(count);
    if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}

// "minicom (pid 812)", "" when the process is gone.
std::string program_of(const std::string& pid)
{
    // The process can end before this read; the open then fails, name stays empty and so does the
    // result.
    std::ifstream in("/proc/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? std::string() : name + " (pid " + pid + ")";
}

// The program that holds an advisory lock on the device, from /proc/locks:
// "1: FLOCK  ADVISORY  WRITE 812 00:05:87 0 EOF".
std::string lock_holder(const struct stat& st)
{
    std::ifstream in("/proc/locks");
    char want[64];
    // Written like the file field of /proc/locks: major and minor of the file system that holds
    // the node, in hex, then the inode in decimal. File system 0:5 and inode 87 give "00:05:87".
    // The number of the serial device itself (st_rdev) would not match.
    std::snprintf(want, sizeof want, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, file;
        fields >> id >> kind;
        if (kind == "->")   // a program waiting for the lock, not holding it
            continue;
        fields >> mode >> access >> pid >> file;
        // The lock's pid is the process that took it; it may have passed
        // the descriptor on and ended.
        if (kind == "FLOCK" && file == want && pid != "0")
            return program_of(pid);
    }
    return std::string();
}

// Programs other than this one with the device open, from /proc/PID/fd.
std::string open_holders(const std::string& device)
{
    // The links under /proc/PID/fd show resolved paths, so a device named through a symbolic link
    // has to be resolved before the comparison.
    char real[PATH_MAX];
    if (!::realpath(device.c_str(), real))
        return std::string();
    std::string self = std::to_string(::getpid());
    std::vector<std::string> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return std::string();
    while (const dirent* e = ::readdir(proc)) {
        std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::string fd_dir = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fd_dir.c_str());
        // An ordinary user usually cannot read the fd directories of other users' processes. These
        // are skipped, so an empty result does not prove that nobody has the device open.
        if (!fds)
            continue;
        while (const dirent* f = ::readdir(fds)) {
            char target[PATH_MAX];
            ssize_t n = ::readlink((fd_dir + "/" + f->d_name).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, n) == real) {
                std::string program = program_of(pid);
                if (!program.empty())
                    found.push_back(program);
                // One match is enough: a process that has the device open twice is named once.
                break;
            }
        }
        ::closedir(fds);
        if (found.size() >= MAX_HOLDERS)
            break;
    }
    ::closedir(proc);
    std::string text;
    for (const std::string& h : found)
        text += (text.empty() ? "" : ", ") + h;
    return text;
}

PortAccess problem_only(PortProblem problem)
{
    PortAccess a;
    a.problem = problem;
    return a;
}

// The lock table is asked first because it points at the process in the way. Without a lock, or
// when its taker has ended, the programs that have the device open are listed instead.
PortAccess busy(const std::string& device, bool locked)
{
    PortAccess a;
    a.problem = PORT_BUSY;
    a.locked = locked;
    struct stat st;
    if (locked && ::stat(device.c_str(), &st) == 0)
        a.holder = lock_holder(st);
    if (a.holder.empty())
        a.holder = open_holders(device);
    return a;
}

PortAccess no_permission(const std::string& device)
{
    PortAccess a;
    a.problem = PORT_NO_PERMISSION;
    struct stat st;
    // The port is opened for reading and writing, so the group is named only if it has both
    // rights. With mode 0640 membership would not help; group stays empty and port_access_fix
    // suggests nothing.
    if (::stat(device.c_str(), &st) == 0 && (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP)) {
        if (const group* g = ::getgrgid(st.st_gid)) {
            a.group = g->gr_name;
            a.member_of_group = user_listed_in(st.st_gid);
        }
    }
    return a;
}

}  // namespace

PortAccess port_access_of_error(const std::string& device, int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO:   // a device node without its hardware, a pseudo-terminal whose other side is gone
        return problem_only(PORT_MISSING);
    case EACCES:
    case EPERM:
    case EROFS:
        return no_permission(device);
    case EBUSY:
        return busy(device, false);
    default: {
        PortAccess a = problem_only(PORT_FAILED);
        a.error = std::strerror(err);
        return a;
    }
    }
}

int port_open_exclusive(const std::string& device, PortAccess& why)
{
    why = PortAccess{};
    // O_NONBLOCK keeps the open from waiting for a carrier on the line, and O_NOCTTY keeps the
    // port from becoming the controlling terminal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = port_access_of_error(device, errno);
        return -1;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        why.problem = PORT_NOT_TERMINAL;
        return -1;
    }
    // An advisory lock for programs that honour it, the terminal's exclusive
    // mode for those that do not.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        int err = errno;
        ::close(fd);
        // EWOULDBLOCK means that another open descriptor holds the lock.
        why = err == EWOULDBLOCK ? busy(device, true) : port_access_of_error(device, err);
        return -1;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        int err = errno;
        ::close(fd);
        why = port_access_of_error(device, err);
        return -1;
    }
    return fd;
}

void port_release(int fd)
{
    if (fd < 0)
        return;
    ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

PortAccess port_access_check(const std::string& device)
{
    PortAccess why;
    // A failed open gives -1, which port_release ignores, so the reason in why is returned as it
    // was filled in.
    port_release(port_open_exclusive(device, why));
    return why;
}

std::string port_access_reason(const PortAccess& a)
{
    switch (a.problem) {
    case PORT_USABLE: return "can be opened";
    case PORT_MISSING: return "no such device";
    case PORT_NO_PERMISSION: return "no permission";
    case PORT_BUSY: return "busy";
    case PORT_NOT_TERMINAL: return "not a serial port";
    case PORT_FAILED: break;
    }
    return a.error.empty() ? "cannot be opened" : a.error;
}

std::string port_access_detail(const PortAccess& a)
{
    std::string text = port_access_reason(a);
    if (a.problem == PORT_NO_PERMISSION && !a.group.empty())
        text += " (the device belongs to group " + a.group + ")";
    // A locked port reads, for example, "busy: in use by minicom (pid 812), a lock is held on it".
    if (a.problem == PORT_BUSY) {
        if (!a.holder.empty())
            text += ": in use by " + a.holder;
        text += a.locked ? ", a lock is held on it" : ", held in exclusive mode";
    }
    return text;
}

std::string port_access_fix(const PortAccess& a)
{
    if (a.problem != PORT_NO_PERMISSION || a.group.empty())
        return std::string();
    // Membership was read from the group database, while a session keeps the groups it got at
    // login. A listed user who is still refused therefore needs only a new login.
    if (a.member_of_group)
        return "log in again: " + user_name() + " is in group " + a.group +
               " but this session is not yet";
    return "usermod -aG " + a.group + " " + user_name() + ", then log in again";
}
