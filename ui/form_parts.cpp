/*
 * Draws the shared title bar and holds the ten key labels, whose slots line up with the codes in
 * YES_NO_KEYS.
 */
#include "ui/form_parts.h"

namespace {

constexpr const char* VENDOR_LINE = " QVR radio shop programming suite ";

}  // namespace

void show_title(const char* name, const char* level)
{
    draw_title(title_window, VENDOR_LINE, PROGRAM_TITLE, name, level);
}

const char* const YES_NO_LABELS[10] = {" Yes  ", "  No  ", nullptr,  nullptr,  nullptr,
                                       nullptr,  nullptr,  nullptr,  " Help ", " Back "};
