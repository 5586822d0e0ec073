// The screen image a radio tool gets from qvr. Any bytes as a file, with
// their own SHA-256 as qvr would hand it: the check either refuses them or
// gives an image whose every cell may be drawn
// and which writes back to the very same bytes. Any bytes as cells: the
// image qvr writes of them reads back, each cell as it was or, when it may
// not be drawn, as '?'.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/sha256.h"
#include "screen/handed_screen.h"

namespace {

void check_file(std::string_view bytes)
{
    HandedScreen image;
    if (!handed_screen_read(bytes, sha256_hex(bytes.data(), bytes.size()), image))
        return;
    if (image.cells.size() != static_cast<size_t>(image.rows) * static_cast<size_t>(image.cols))
        __builtin_trap();
    for (const ScreenCell& cell : image.cells)
        if (!screen_cell_valid(cell))
            __builtin_trap();
    if (handed_screen_bytes(image) != bytes)
        __builtin_trap();
}

void check_cells(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    HandedScreen image{1 + data[0] % 30, 1 + data[1] % 100, {}};
    image.cells.resize(static_cast<size_t>(image.rows) * image.cols);
    for (size_t i = 0, at = 2; i < image.cells.size() && at + 7 <= size; ++i, at += 7) {
        ScreenCell& cell = image.cells[i];
        cell.ch = static_cast<char32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                        static_cast<uint32_t>(data[at + 3]) << 24);
        cell.attrs = static_cast<uint16_t>(data[at + 4] | data[at + 5] << 8);
        cell.pair = data[at + 6];
    }
    HandedScreen read;
    std::string written = handed_screen_bytes(image);
    if (!handed_screen_read(written, sha256_hex(written.data(), written.size()), read) ||
        read.rows != image.rows ||
        read.cols != image.cols)
        __builtin_trap();
    for (size_t i = 0; i < image.cells.size(); ++i) {
        const ScreenCell& was = image.cells[i];
        const ScreenCell& got = read.cells[i];
        bool kept = got.ch == was.ch && got.attrs == was.attrs && got.pair == was.pair;
        bool placeholder = got.ch == U'?' && got.attrs == 0 && got.pair == 0;
        if (screen_cell_valid(was) ? !kept : !placeholder)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check_file({reinterpret_cast<const char*>(data), size});
    check_cells(data, size);
    return 0;
}
