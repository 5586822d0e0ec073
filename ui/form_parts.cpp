/*
 * Supplies the title bar, the yes/no labels and the function-key handling that dialogs share.
 * set_dialog_keys overwrites the global key_map, so a dialog calls save_function_keys before it
 * and restore_function_keys when it ends.
 */
#include "ui/form_parts.h"

#include "ui/checks.h"
#include "ui/shell_state.h"

namespace {

constexpr const char* VENDOR_LINE = " QVR radio shop programming suite ";

}  // namespace

void show_title(const char* name, const char* level)
{
    draw_title(title_window, VENDOR_LINE, PROGRAM_TITLE, name, level);
}

const char* const YES_NO_LABELS[10] = {" Yes  ", "  No  ", nullptr,  nullptr,  nullptr,
                                       nullptr,  nullptr,  nullptr,  " Help ", " Back "};

SavedKeys save_function_keys()
{
    SavedKeys s;
    for (int i = 0; i < 10; ++i)
        s.entry[i] = key_map[SCAN_F1 + i];
    return s;
}

void restore_function_keys(const SavedKeys& saved)
{
    for (int i = 0; i < 10; ++i)
        key_map[SCAN_F1 + i] = saved.entry[i];
}

void set_dialog_keys(int f2_code)
{
    // F1 to F8 first get their standard codes; the assignments to F1 and F2 below replace two of
    // them and so must come after this loop.
    for (int i = 0; i < 8; ++i)
        key_map[SCAN_F1 + i] = static_cast<uint8_t>(K_F1 + i);
    key_map[SCAN_F1 + 8] = K_FIELD_HELP;
    key_map[SCAN_F10] = K_BACK;
    key_map[SCAN_F1] = K_YES;
    key_map[SCAN_F1 + 1] = static_cast<uint8_t>(f2_code);
}

std::string personality_path(const char* name)
{
    return make_path(shell.current_dir, name, shell.extension);
}
