// The Linux layer: files with the case rule, atomic saves, text reading,
// directory listings, the program directory, the date and the centisecond
// clock. No other folder calls the operating system for these services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// --- Names and paths -------------------------------------------------------

// The name to use for an existing file: the path itself when it exists as
// typed, else the one entry of its directory whose name matches it ignoring
// case. When there is no such entry (or more than one) the path is returned
// unchanged, so a new file gets the name exactly as it was built.
std::string resolve_path(const std::string& path);

// Directory part of a path ("." when there is none) and the name part.
std::string path_dir(const std::string& path);
std::string path_name(const std::string& path);

// Case-insensitive match of a name against a pattern with '*' and '?'.
bool name_matches(const std::string& pattern, const std::string& name);

// --- Files -----------------------------------------------------------------

bool file_exists(const std::string& path);
long file_length(const std::string& path);   // -1 when the file cannot be found
bool file_delete(const std::string& path);
bool is_directory(const std::string& path);

// fopen through the case rule ("rb", "r+b", "wb", ...). A file opened for
// writing that does not exist yet is created under the name as given.
FILE* file_open(const std::string& path, const char* mode);

// Reads at most max_bytes of a regular file as raw bytes. Returns false when
// the file cannot be opened or read, or is no regular file (a directory,
// pipe or device; errno EISDIR or EINVAL): opening never waits. `length`
// receives the file's full length.
bool file_read(const std::string& path, std::vector<uint8_t>& out, size_t max_bytes,
               long* length = nullptr);

// Replaces the file at path with the given bytes atomically: the bytes go to
// a new file ".NAME.NNNNNN.new" in the same directory (created exclusively),
// are flushed to disk, then renamed over the target (its existing name under
// the case rule). A symbolic link is followed to the file it names, which is
// replaced in its own directory; the link stays. A file that may not be
// written (file_read_only) is refused with errno EACCES, a device or pipe
// with EINVAL, a directory with EISDIR. On any failure the
// new file is removed, the old one is untouched and errno tells why. The new
// file is removed too when a signal ends the program, and new files of this
// name left by killed programs are removed by the next save.
bool file_save_atomic(const std::string& path, const void* data, size_t size);

// Writes an output file such as a printout. A regular file, or one that does
// not exist yet, is replaced atomically (file_save_atomic), also through a
// link; an existing device or pipe (a printer, /dev/stdout) is written in
// place. On failure errno tells why.
bool file_write_output(const std::string& path, const void* data, size_t size);

// Opens a log (a line trace) to append to it, through its links as a save
// follows them. A file that does not exist is created; an existing regular
// file is taken only when it is empty or begins with `header`, else refused
// with errno EEXIST; a pipe is opened without waiting for a reader (none:
// ENXIO), a device as it is. nullptr with errno on failure.
FILE* file_open_log(const std::string& path, const std::string& header);

// Creates a file that did not exist, exclusively and never through a link,
// with mode (less the umask). Returns the open descriptor or -1.
int file_create_exclusive(const std::string& path, mode_t mode = 0644);

// Writes all of data to a descriptor of file_create_exclusive or
// file_create_unique and closes it; false with errno when a byte did not
// get to the file (a full disk).
bool file_write_and_close(int fd, const void* data, size_t size);

// Creates a unique new file in dir whose name starts with prefix and ends
// with suffix, with mode; returns its descriptor and sets path, or -1.
int file_create_unique(const std::string& dir, const std::string& prefix,
                       const std::string& suffix, std::string& path, mode_t mode = 0644);

// Marks path as a temporary file of this program until temp_file_release:
// when a signal ends the program, the file is removed (see terminate.h).
void temp_file_hold(const std::string& path);
void temp_file_release(const std::string& path);

// --- Text ------------------------------------------------------------------

// Converts bytes read from a text file: a carriage return before a line feed
// is dropped and the text ends at the first Ctrl-Z byte.
std::string text_from_bytes(const std::string& bytes);

// Reads a whole file as text (see text_from_bytes). False if it cannot be read.
bool text_read(const std::string& path, std::string& text);

// --- Directories -----------------------------------------------------------

struct DirEntry {
    std::string name;
    bool is_directory;
    bool hidden;   // name begins with a period: not shown, but counts as a position
};

// Entries of dir whose names match pattern (ignoring case), in the order the
// directory returns them. "." and ".." are included as hidden entries only
// when they match. Returns false when the directory cannot be read.
bool directory_list(const std::string& dir, const std::string& pattern,
                    std::vector<DirEntry>& entries);

std::string current_directory();
// path as a full path: a relative one under the current directory; "" stays
// "".
std::string full_path(const std::string& path);
bool change_directory(const std::string& path);

// Creates one directory (its parent must exist). False when it cannot, also
// when it exists already.
bool make_directory(const std::string& path);

// Directory of the running executable, without a trailing "/".
std::string program_directory();

// --- Protection ------------------------------------------------------------

// True when the file exists and may not be written: it has no write
// permission bit at all (the read-only mark, honoured even for the
// superuser) or the system refuses write access to it.
bool file_read_only(const std::string& path);

// --- Time ------------------------------------------------------------------

// Today's date as "MM/DD/YY".
std::string today_mmddyy();

// Centiseconds of the monotonic clock.
long now_cs();

// Sleeps for n centiseconds (nothing for n <= 0).
void delay_cs(long n);
