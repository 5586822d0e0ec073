// The screen image a radio tool gets from qvr, of any bytes: the check
// either refuses it or gives an image whose every cell may be drawn and
// which writes back to the very same bytes.
#include <cstdint>
#include <string_view>

#include "screen/handed_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HandedScreen image;
    if (!handed_screen_read(bytes, image))
        return 0;
    if (image.cells.size() != static_cast<size_t>(image.rows) * static_cast<size_t>(image.cols))
        __builtin_trap();
    for (const ScreenCell& cell : image.cells)
        if (!screen_cell_valid(cell))
            __builtin_trap();
    if (handed_screen_bytes(image) != bytes)
        __builtin_trap();
    return 0;
}
