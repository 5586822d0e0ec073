/*
 * Carries a printout from the printer program to a port or a CUPS queue without touching the
 * screen. printout_temp_create reserves a file, run_printer has it filled, copy_printout or
 * queue_printout sends it, and printout_temp_remove deletes it. Problems come back as message
 * texts for the caller to show, with nullptr for success.
 */
#include "shell/printing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/printer_port.h"
#include "common/text.h"
#include "ui/tool_run.h"

const char* printer_status_problem(uint8_t status)
{
    if ((status & PRINTER_NOT_BUSY) && (status & PRINTER_SELECTED))
        return nullptr;
    if ((status & PRINTER_SELECTED) && !(status & PRINTER_IO_ERROR))
        return "Printer not on line.";
    if (status & PRINTER_OUT_OF_PAPER)
        return "Out of paper.";
    if (status & PRINTER_TIMED_OUT)
        return "Printer timed out.";
    // Reached only with the I/O error bit set as well, since a selected printer without it was
    // answered above. It must stay ahead of the test for that bit alone.
    if (status & PRINTER_SELECTED)
        return "Printer busy.";
    if (status == PRINTER_ABSENT)
        return "Device not present.";
    if (status & PRINTER_IO_ERROR)
        return "Printer off line.";
    return "Printer error - printer not on line.";
}

int printer_number(const char* text)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    int n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Stops before a long run of digits can overflow: "123456" ends at 12345. Other text ends
        // the number too, so "3x" gives 3.
        if (n > 9999)
            break;   // far outside 1..4 already
    }
    return n;
}

std::string printout_temp_name(long pid, int candidate)
{
    char digits[8];
    // The remainder keeps six digits, which fit the buffer with their end mark: 42 gives "000042",
    // and candidate 2 turns that into "b00042".
    std::snprintf(digits, sizeof digits, "%06ld", (pid < 0 ? -pid : pid) % 1000000);
    if (candidate > 0)
        digits[0] = static_cast<char>('a' + candidate - 1);
    return std::string("\x9C\xEC") + digits;
}

bool printout_temp_create(const std::string& dir, std::string& path)
{
    if (!is_directory(dir))
        make_directory(dir);
    for (int candidate = 0; candidate <= 26; ++candidate) {
        std::string p = dir + "/" + printout_temp_name(::getpid(), candidate);
        int fd = file_create_exclusive(p);
        if (fd >= 0) {
            ::close(fd);
            path = p;
            temp_file_hold(p);
            return true;
        }
        // Only a name already taken is worth another try; other errors would most likely meet the
        // next name as well.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void printout_temp_remove(const std::string& path)
{
    // Deleted before it is released; the other way round, a signal in between would leave the file
    // behind.
    file_delete(path);
    temp_file_release(path);
}

const char* free_space_problem(const std::string& dir)
{
    long long bytes = free_space(dir);
    if (bytes < 0)
        return "Invalid Drive Specification";
    if (bytes < 10000)
        return "Insufficient Space on Specified Drive.";
    return nullptr;
}

std::string printer_device(PortName port)
{
    std::string device = port_device(port);
    struct stat st;
    // A device that differs from the default is kept even when it does not exist.
    if (device == ports_default().device[port] && ::stat(device.c_str(), &st) != 0 &&
        queue_default_exists())
        return QUEUE_PREFIX;
    return device;
}

uint8_t printer_status(const std::string& device)
{
    std::string queue;
    return device_is_queue(device, queue) ? queue_status_byte(queue) : printer_status_byte(device);
}

std::string printer_queue_line(const std::string& device)
{
    std::string queue;
    if (!device_is_queue(device, queue))
        return "";
    return queue.empty() ? "CUPS default queue" : "CUPS queue " + shown_utf8(queue);
}

bool printout_for_printer(const std::string& text_path, std::string& text)
{
    std::string lines;
    if (!file_exists(text_path) || is_directory(text_path) || !text_read(text_path, lines))
        return false;
    // Cleared only after a successful read, so on failure the caller's text is unchanged.
    text.clear();
    for (char c : lines) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return true;
}

const char* copy_printout(const std::string& text_path, const std::string& device)
{
    std::string text;
    // The text is complete before the device is opened, so an unreadable file never touches the
    // port.
    if (!printout_for_printer(text_path, text))
        return "Could not open temporary file.";
    FILE* out = device_open_output(device);
    if (!out)
        return "Could not open port.";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return nullptr;
}

const char* queue_printout(const std::string& text_path, const std::string& queue,
                           const std::string& title, QueueJob& job)
{
    std::string text;
    if (!printout_for_printer(text_path, text))
        return "Could not open temporary file.";
    job = queue_print(queue, title, text);
    // An id of 0 means that the queue did not take the job.
    return job.id ? nullptr : "Could not open port.";
}

int run_printer(const std::string& tool_path, const std::string& personality_path,
                const std::string& output_path)
{
    return run_tool_with(tool_path, {personality_path, output_path}, nullptr);
}
