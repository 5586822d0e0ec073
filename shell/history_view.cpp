// The History utility (F4 of the utility keys): the last radio transfers of
// a personality file, from the machine's history database, and the switch
// that makes the writer keep the radio's image before each write.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "history/history_text.h"
#include "shell/shell.h"
#include "ui/form_parts.h"

namespace {

constexpr int EVENT_ROWS = 8;
constexpr int LINE_WIDTH = 74;
constexpr int NAME_FIELD = 2;
constexpr int FIELD_COUNT = 4 + EVENT_ROWS;

const char* const HISTORY_LABELS[10] = {" Show ", "Backup", nullptr,  nullptr,  nullptr,
                                        nullptr,  nullptr,  nullptr,  " Help ", " Back "};

// The labels are given these buffers once, in build_fields; later changes are made in place, so
// the buffers must live as long as the form.
char event_lines[EVENT_ROWS][LINE_WIDTH + 1];
char backup_line[LINE_WIDTH + 1];

std::array<FormField, FIELD_COUNT> history_table()
{
    std::array<FormField, FIELD_COUNT> f;
    f[0] = label(1, 31, "Radio History");
    f[1] = label(3, 3, "Personality file:");
    f[NAME_FIELD] = input(FIELD_UPPER | FIELD_TRIM | FIELD_NAME, 3, 21, 8, nullptr,
                          "hist_win.hlp", nullptr, nullptr);
    for (int i = 0; i < EVENT_ROWS; ++i)
        f[3 + i] = name_label(static_cast<uint8_t>(5 + i), 2, event_lines[i]);
    f[3 + EVENT_ROWS] = label(14, 2, backup_line);
    return f;
}

FieldTable history_fields(history_table());
Form history_form = {
    .top = 5, .left = 1, .bottom = 19, .right = 78,
    .field_count = history_fields.count,
    .key_labels = HISTORY_LABELS,
    .keys = YES_NO_KEYS,   // F1 Show, F2 Backup
    .fields = history_fields.order,
    .help_file = "hist_win.hlp",
};

// QVR_BACKUP=1: the writers this qvr runs read the radio's image first.
bool backup_on()
{
    const char* value = std::getenv("QVR_BACKUP");
    // Only the exact value "1" means on; an unset variable or another text means off.
    return value && std::strcmp(value, "1") == 0;
}

void set_line(char* line, const std::string& text)
{
    // Pads with blanks and cuts to exactly LINE_WIDTH characters, so that a short text wipes out
    // the whole of a longer one shown before it.
    std::snprintf(line, LINE_WIDTH + 1, "%-*.*s", LINE_WIDTH, LINE_WIDTH, text.c_str());
}

// The newest events of the file name (with the listed extension) into the
// rows; a message in the first row when there are none or no database.
void list_events(const char* name, const char* extension)
{
    for (char* line : event_lines)
        set_line(line, "");
    std::string file = std::string(name) + "." + extension;
    std::vector<HistoryEntry> entries;
    HistoryStatus listed = history_list({.file_name = file, .limit = EVENT_ROWS}, entries);
    if (listed.kind != HistoryStatus::ok || entries.empty()) {
        set_line(event_lines[0], listed.kind == HistoryStatus::ok
                                     ? "No radio transfers recorded for " + file + "."
                                     : listed.text);
        return;
    }
    // The shop's server could not be reached: the bench's own events follow.
    size_t row = listed.text.empty() ? 0 : 1;
    if (row == 1)
        set_line(event_lines[0], "History server not reached: this bench's own events.");
    for (size_t i = 0; i < entries.size() && row < static_cast<size_t>(EVENT_ROWS); ++i, ++row) {
        const HistoryEvent& e = entries[i].event;
        std::string line = history_local_time(e.started_ms).substr(0, 16) + "  " + e.program +
                           " " + e.mode + "  " +
                           history_radio_text(e.fingerprint, entries[i].label) + "  " + outcome_name(e.outcome);
        set_line(event_lines[row], line);
    }
}

void show_backup_setting()
{
    set_line(backup_line, std::string("Backup of the radio before writing (F2): ") +
                              (backup_on() ? "On" : "Off"));
}

}  // namespace

int history_utility(char* buffer, int, Form* form, int)
{
    const char* extension = directory_of(form).state.extension;
    show_title("History", "L2-L");
    if (form_open(&history_form)) {
        set_slot_text(history_fields[NAME_FIELD].buffer, buffer ? buffer : "");
        list_events(history_fields[NAME_FIELD].buffer, extension);
        show_backup_setting();
        form_draw(&history_form);
        for (;;) {
            int code = form_run(&history_form, NAME_FIELD);
            if (code == K_YES) {
                list_events(history_fields[NAME_FIELD].buffer, extension);
            } else if (code == K_NO) {
                if (backup_on())
                    ::unsetenv("QVR_BACKUP");
                else
                    ::setenv("QVR_BACKUP", "1", 1);
                show_backup_setting();
            } else {
                break;
            }
            form_draw(&history_form);
        }
        form_close(&history_form);
    }
    show_title("Utility", "L1-C");
    form_draw(form);
    return 1;
}
