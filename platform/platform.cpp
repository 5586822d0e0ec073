/*
 * Wraps the Linux calls for files, directories and time. Lookups by name go through resolve_path,
 * which accepts a name in another case when exactly one directory entry fits. A save runs from
 * follow_links, which finds the real file, to save_atomic_at, which writes a locked temporary
 * beside it, syncs it and renames it over the target. The table pending_temps is shared with the
 * termination handler, so temp_file_hold and temp_file_release change it with signals blocked.
 */
#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/terminate.h"

namespace {

// Uses lstat, so a symbolic link counts as existing even when the file it names does not.
bool exists_exact(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Compares byte by byte. The casts to unsigned char are needed because tolower is undefined for
// negative values other than EOF, which a plain char above 127 can be.
bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Walks pattern and name together and recurses at a star. For "*.c" against "a.b.c" the star first
// takes nothing, then "a", where ".c" fails against ".b.c", and finally "a.b", where the rest
// matches.
bool match_from(const char* p, const char* n)
{
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            // A run of stars means the same as one; collapsing it avoids needless levels of
            // recursion.
            while (p[1] == '*')
                ++p;
            // Tries each possible end of the star, including the end of the name, so that a
            // trailing star also matches nothing.
            for (const char* rest = n;; ++rest) {
                if (match_from(p + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*n)
            return false;
        if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) !=
                             std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    // The pattern is used up here, so it matches only if the name is used up too.
    return *n == '\0';
}

// A single write may take only part of the data, so this continues from where the last one
// stopped. An interrupted call is repeated; on another error errno is left for the caller.
bool write_all(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The new files of atomic saves and the temporary files a program holds
// while it runs: a signal that ends the program removes them.
constexpr int temp_slots = 4;
// Fixed storage, so that the handler needs no allocation. An empty first byte marks a free slot.
char pending_temps[temp_slots][4096];

// Restricted to reading the table and calling unlink, which may be called from a signal handler.
void remove_pending_temps()
{
    for (char* p : pending_temps)
        if (p[0])
            ::unlink(p);
}

// Blocks the signals of the termination handler while a temporary file and
// its slot change together.
struct SignalsHeld {
    // The mask found on entry is put back, not an empty one. Instances can therefore nest: the end
    // of the inner one in temp_file_hold leaves the signals blocked for save_atomic_at.
    sigset_t old;
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Where a save to path lands: the path under the case rule, and through
// every symbolic link to the file it names (which need not exist yet).
// `in_place` is set when a link lies in /proc (/dev/stdout, /dev/fd/N): it
// names a file this program has open, which is written where it is. Empty
// (errno ELOOP) for a loop of links.
std::string follow_links(const std::string& path, bool& in_place)
{
    in_place = false;
    // The case rule is applied to the path as given; the text of each link is then taken
    // literally.
    std::string target = resolve_path(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        // A name that does not exist ends the search as well, since it is where a new file will be
        // created.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        struct statfs fs;
        if (::statfs(path_dir(target).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            in_place = true;
            return target;
        }
        char buf[4096];
        ssize_t n = ::readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return target;
        buf[n] = '\0';
        std::string next = buf;
        // A relative link counts from the directory of the link itself: "logs/cur" naming "a.log"
        // becomes "logs/a.log". When target has no slash, the link text is already relative to the
        // current directory.
        if (next[0] != '/' && target.find('/') != std::string::npos)
            next = path_dir(target) + "/" + next;
        target = next;
    }
    errno = ELOOP;
    return std::string();
}

// A new file of an atomic save: ".NAME.NNNNNN.new".
bool is_save_temp_of(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    // The 6 is for the digits and the 4 for ".new". For "a.txt" the prefix ".a.txt." has 7
    // characters, so only entries of 17 characters qualify. The length test also keeps the later
    // index and compare positions in range.
    if (entry.size() != prefix.size() + 6 + 4 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - 4, 4, ".new") != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + 6; ++i)
        if (entry[i] < '0' || entry[i] > '9')
            return false;
    return true;
}

// Removes the new files that earlier saves of name left behind when they
// were killed. A save in progress holds a lock on its new file, so that only
// the files of ended programs are taken.
void remove_stale_temps(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent* e = ::readdir(d)) {
        if (!is_save_temp_of(e->d_name, name))
            continue;
        std::string stale = dir + "/" + e->d_name;
        // O_NOFOLLOW refuses a link that bears such a name, and O_NONBLOCK keeps a pipe of that
        // name from stalling the save.
        int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // The kernel drops a lock when its holder ends, so getting it without waiting shows that
        // no running save holds this file.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

}  // namespace

void temp_file_hold(const std::string& path)
{
    SignalsHeld held;
    at_termination(remove_pending_temps);
    // Takes the first free slot. With no slot free, or a path that does not fit with its
    // terminator, nothing is registered and the caller is not told.
    for (char* p : pending_temps)
        if (!p[0] && path.size() < sizeof pending_temps[0]) {
            std::snprintf(p, sizeof pending_temps[0], "%s", path.c_str());
            return;
        }
}

void temp_file_release(const std::string& path)
{
    SignalsHeld held;
    for (char* p : pending_temps)
        if (path == p)
            p[0] = '\0';
}

// Splits at the last slash: "a/b" gives "a", "/b" gives "/" and "b" gives ".", so the result can
// always be opened as a directory name.
std::string path_dir(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string path_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool name_matches(const std::string& pattern, const std::string& name)
{
    return match_from(pattern.c_str(), name.c_str());
}

// An exact match wins without reading the directory. Otherwise only the last component is compared
// ignoring case; the directory part must be spelled correctly. With "data.txt" on disk, "DATA.TXT"
// finds it, but if "Data.txt" is there too the choice is ambiguous and the path stays as typed.
std::string resolve_path(const std::string& path)
{
    if (path.empty() || exists_exact(path))
        return path;
    std::string dir = path_dir(path);
    std::string name = path_name(path);
    // A path ending in a slash has no name part to look up.
    if (name.empty())
        return path;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return path;
    std::string found;
    int matches = 0;
    while (struct dirent* e = ::readdir(d)) {
        if (equal_ignoring_case(e->d_name, name)) {
            found = e->d_name;
            ++matches;
        }
    }
    ::closedir(d);
    if (matches != 1)
        return path;
    // Keeps the directory part as typed instead of using dir, so that a bare name does not turn
    // into "./name".
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(resolve_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

long file_length(const std::string& path)
{
    struct stat st;
    // Anything but a regular file gives -1, just like a missing one.
    if (::stat(resolve_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size > LONG_MAX ? LONG_MAX : static_cast<long>(st.st_size);
}

bool file_delete(const std::string& path)
{
    return ::unlink(resolve_path(path).c_str()) == 0;
}

bool is_directory(const std::string& path)
{
    struct stat st;
    return ::stat(resolve_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* file_open(const std::string& path, const char* mode)
{
    return std::fopen(resolve_path(path).c_str(), mode);
}

bool file_read(const std::string& path, std::vector<uint8_t>& out, size_t max_bytes, long* length)
{
    out.clear();
    // Non-blocking, so that opening a pipe never waits for a writer.
    int fd = ::open(resolve_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A directory opens on Linux but is no file to read.
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = err;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe or device is no file of data: it could give bytes without
        // end, or none until someone writes.
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    if (length)
        *length = st.st_size > LONG_MAX ? LONG_MAX : static_cast<long>(st.st_size);
    // Sized to the limit first and cut to the bytes received at the end, so max_bytes is allocated
    // even for a small file. A longer file is cut off without an error; a caller can notice by
    // comparing length with the size of out.
    out.resize(max_bytes);
    size_t got = 0;
    while (got < max_bytes) {
        ssize_t n = ::read(fd, out.data() + got, max_bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved because close may change errno.
            int err = errno;
            ::close(fd);
            out.clear();
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return true;
}

int file_create_exclusive(const std::string& path, mode_t mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int file_create_unique(const std::string& dir, const std::string& prefix,
                       const std::string& suffix, std::string& path, mode_t mode)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Mixes process, call count and clock so that collisions are rare, while O_EXCL is what
        // makes the name unique. With process 100, counter 0 and clock 5000 the tag is 791900 +
        // 5000 = 796900; unsigned overflow merely wraps. The remainder keeps it to the six digits
        // that is_save_temp_of expects.
        unsigned tag = (static_cast<unsigned>(::getpid()) * 7919u + counter++ * 104729u +
                        static_cast<unsigned>(now_cs())) % 1000000u;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%06u", tag);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + prefix + buf + suffix;
        int fd = file_create_exclusive(candidate, mode);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        // Only a name already taken is worth another try; a missing directory or a lack of
        // permission would fail each time.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

namespace {

// The atomic save of the file target names (no link, case already applied).
bool save_atomic_at(const std::string& target, const void* data, size_t size)
{
    // follow_links returned a loop of links and has already set errno.
    if (target.empty())
        return false;
    // Only a regular file is replaced: a device or pipe is never swapped for
    // a file (nor a folder), whatever the permissions of its folder.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The rename needs write permission on the directory, not on the file, so without this test a
    // read-only file would be replaced.
    if (file_read_only(target)) {
        errno = EACCES;
        return false;
    }
    const std::string dir = path_dir(target);
    const std::string name = path_name(target);
    remove_stale_temps(dir, name);
    std::string tmp;
    int fd;
    {
        // Creating, locking and registering form one step for the handler: a signal in between
        // would leave a file that no slot names.
        SignalsHeld held;
        fd = file_create_unique(dir, "." + name + ".", ".new", tmp);
        if (fd < 0)
            return false;
        ::flock(fd, LOCK_EX | LOCK_NB);   // marks it as in progress (see remove_stale_temps)
        temp_file_hold(tmp);
    }
    // Keep the permissions of the file being replaced.
    if (::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    int err = 0;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (!write_all(fd, data, size) || ::fsync(fd) != 0)
        err = errno;
    {
        // The temporary is renamed or removed and its slot cleared before a signal can run the
        // handler. The descriptor is still open, so the lock keeps remove_stale_temps of another
        // save away until the rename is done.
        SignalsHeld held;
        if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0)
            err = errno;
        if (err != 0)
            ::unlink(tmp.c_str());
        temp_file_release(tmp);
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        errno = err;
        return false;
    }
    // Syncing the directory makes the rename itself durable. Its result does not count, because
    // the new contents are already in place.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

bool file_save_atomic(const std::string& path, const void* data, size_t size)
{
    bool in_place = false;
    return save_atomic_at(follow_links(path, in_place), data, size);
}

bool file_write_output(const std::string& path, const void* data, size_t size)
{
    bool in_place = false;
    std::string target = follow_links(path, in_place);
    if (target.empty())
        return false;
    struct stat st;
    // A target that does not exist yet also takes the atomic way. A link in /proc does not, since
    // a rename there could not reach the open file behind it.
    if (!in_place && (::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)))
        return save_atomic_at(target, data, size);
    // A device or pipe (a printer, /dev/stdout) is written where it is.
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    int err = write_all(fd, data, size) ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    errno = err;
    return err == 0;
}

// The bytes "a", CR, LF, "b", Ctrl-Z, "c" give "a", LF, "b". A carriage return without a line feed
// after it is kept.
std::string text_from_bytes(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == 0x1A)
            break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += c;
    }
    return text;
}

bool text_read(const std::string& path, std::string& text)
{
    FILE* f = file_open(path, "rb");
    if (!f)
        return false;
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    // Set even after a read error, so on false text may hold the part that was read; if the open
    // fails it is left unchanged.
    text = text_from_bytes(bytes);
    return ok;
}

bool directory_list(const std::string& dir, const std::string& pattern,
                    std::vector<DirEntry>& entries)
{
    entries.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!name_matches(pattern, name))
            continue;
        bool dir_entry;
        // The type in the entry saves a stat call. Some file systems report it as unknown, and a
        // link must be judged by what it names, so these two cases ask is_directory.
        if (e->d_type == DT_DIR)
            dir_entry = true;
        else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            dir_entry = is_directory((dir.empty() ? std::string(".") : dir) + "/" + name);
        else
            dir_entry = false;
        entries.push_back({name, dir_entry, name[0] == '.'});
    }
    ::closedir(d);
    return true;
}

std::string current_directory()
{
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf))
        return ".";
    return buf;
}

bool change_directory(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

bool make_directory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool file_read_only(const std::string& path)
{
    std::string real = resolve_path(path);
    struct stat st;
    // A missing file is not read-only, so save_atomic_at can go on to create it.
    if (::stat(real.c_str(), &st) != 0)
        return false;
    // access lets the superuser write regardless of the permission bits, hence the separate test
    // of the mode.
    return (st.st_mode & 0222) == 0 || ::access(real.c_str(), W_OK) != 0;
}

std::string program_directory()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    return path_dir(buf);
}

std::string today_mmddyy()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    // tm_mon counts from 0 and tm_year from 1900, so year 124 prints as 24. The remainders hold
    // each field to two digits.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100,
                  tm.tm_year % 100);
    return buf;
}

// 2 s and 350000000 ns give 200 + 35 = 235. The clock has an arbitrary start, so only differences
// between two values mean anything.
long now_cs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 100 + ts.tv_nsec / 10000000;
}

void delay_cs(long n)
{
    if (n <= 0)
        return;
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computes an absolute end time, with the nanoseconds carried into seconds. For n = 150 at
    // 700000000 ns the sum is 2200000000, which adds 2 s and leaves 200000000 ns.
    long long ns = static_cast<long long>(ts.tv_nsec) + static_cast<long long>(n) * 10000000LL;
    ts.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
    // Since the end time is absolute, a sleep cut short by a signal resumes without growing
    // longer.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::string full_path(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    std::string dir = current_directory();
    // The root directory already ends in a slash, so "/" and "x" give "/x" rather than "//x".
    return dir.empty() ? path : dir + (dir.back() == '/' ? "" : "/") + path;
}

FILE* file_open_log(const std::string& path, const std::string& header)
{
    bool in_place = false;
    std::string target = follow_links(path, in_place);
    if (target.empty())
        return nullptr;
    // Trying an exclusive creation first shows whether the file is new; only an existing one needs
    // the checks below.
    int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        struct stat st;
        if (::stat(target.c_str(), &st) != 0)
            return nullptr;
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        // A regular file is opened for reading too, because its start is compared with header. A
        // pipe is opened for writing only: with O_NONBLOCK that fails when there is no reader,
        // whereas O_RDWR would succeed.
        fd = ::open(target.c_str(), (S_ISREG(st.st_mode) ? O_RDWR : O_WRONLY) | O_APPEND |
                                        O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            std::string begins(header.size(), '\0');
            ssize_t n = ::pread(fd, begins.data(), begins.size(), 0);
            // A file shorter than header gives a short count and is refused like one with a
            // different start.
            if (n != static_cast<ssize_t>(header.size()) || begins != header) {
                ::close(fd);
                errno = EEXIST;
                return nullptr;
            }
        }
    }
    if (fd < 0)
        return nullptr;
    // From here the stream owns the descriptor; it is closed by hand only when fdopen fails.
    FILE* f = ::fdopen(fd, "a");
    if (!f)
        ::close(fd);
    return f;
}

bool file_write_and_close(int fd, const void* data, size_t size)
{
    // The descriptor is closed on failure as well, so the caller must not use it again. The first
    // error is the one reported, and a failing close counts because some file systems report write
    // errors only then.
    int err = write_all(fd, data, size) ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    errno = err;
    return err == 0;
}
