// Reading a radio's tracking values onto the tracking data screen, and
// writing a tracking file's values into a radio.
#include <cstdio>
#include <cstring>

#include "common/tool_config.h"
#include "maintenance/maintenance.h"
#include "platform/platform.h"
#include "ui/checks.h"
#include "ui/form_parts.h"
#include "transfer/transfer.h"

namespace {

// The job of a tracking transfer: the port is the tools' rule on qvr.ovr,
// kept apart from the main program's own configuration.
SessionJob tracking_job(const char* mode, const std::string& file)
{
    return SessionJob{.program = "qvr", .mode = mode, .port_index = read_port_config(),
                      .file_name = file, .file_path = file};
}

// Records the transfer's event. The screen is running: a warning is one
// box, after the transfer's own.
void record(SessionResult& result)
{
    if (session_record(result).kind != HistoryStatus::ok)
        show_transfer("History not recorded.", BOX_WAIT);
}

// --- Program Tracking Data dialog ------------------------------------------------

constexpr int WRITE_NAME_FIELD = 2;
char shown_port[2] = "1";

int tracking_write_send(Form* form, char* buffer, int key, int field_index);

FieldTable write_fields({
    label(1, 10, "Program Tracking Data"),
    label(3, 4, "Selected Filename:"),
    input(FIELD_UPPER | FIELD_TRIM | FIELD_NAME, 3, 24, 8, nullptr, "mntprog.hlp", nullptr,
          tracking_write_send),
    label(5, 4, "Are you sure:  Yes - Press F1"),
    label(6, 19, "No  - Press F2"),
    label(8, 2, "Please be sure the radio is connected"),
    label(9, 2, "to COMM"),
    label(9, 11, "and that the radio is turned"),
    input(FIELD_SKIP, 9, 9, 1, shown_port, nullptr, nullptr, nullptr),
    label(10, 2, "on before pressing F1 'Yes'"),
});
Form write_form = {
    .top = 9, .left = 20, .bottom = 19, .right = 60,
    .field_count = write_fields.count,
    .key_labels = YES_NO_LABELS,
    .keys = YES_NO_KEYS,
    .fields = write_fields.order,
    .help_file = "prog_win.hlp",
};

// Validator of the dialog's name field: on Yes loads the file and writes
// its values into the radio; accepts when all of them went out.
int tracking_write_send(Form* form, char* buffer, int key, int)
{
    if (!is_yes(key))
        return 1;
    MaintenanceState& maint = maintenance_of(form);
    std::snprintf(maint.name, sizeof maint.name, "%.8s", buffer);
    if (!tracking_load(maint, maint.name))
        return 0;
    SessionJob job =
        tracking_job("tracking write", make_tracking_path(maint.dir, maint.name, maint.ext));
    RecordWriteRequest request{.first = "Writing tracking data.",
                               .purpose = "Writing radio tracking data.",
                               .failed_text = "Error. Tracking data not written",
                               .records = tracking_write_records,
                               .change = [&maint](RadioImage& image) {
                                   tracking_to_image(maint.record, image);
                                   maint.image = image;
                               }};
    SessionResult result = session_write_records(job, request, box_view());
    record(result);
    if (result.outcome != TransferOutcome::done)
        return 0;
    message_box_brief(TRANSFER_ATTR, "Tracking data written.");
    return 1;
}

}  // namespace

int tracking_write(char* buffer, int, Form* form, int)
{
    if (!form_open(&write_form))
        return 1;
    write_form.context = form->context;
    shown_port[0] = static_cast<char>('0' + (maintenance_of(form).comm_port == 2 ? 2 : 1));
    form_clear(&write_form);
    std::snprintf(write_fields[WRITE_NAME_FIELD].buffer,
                  sizeof write_fields[WRITE_NAME_FIELD].buffer, "%.8s", buffer ? buffer : "");
    form_load(&write_form);
    form_draw(&write_form);
    int code;
    do
        code = form_run(&write_form, WRITE_NAME_FIELD);
    while (code != K_YES && code != K_NO && code != K_BACK);
    form_close(&write_form);
    return 1;
}

int tracking_read(char*, int, Form* form, int)
{
    MaintenanceState& maint = maintenance_of(form);
    maint.name[0] = '\0';
    ReadRequest request{.types = RADIO_TYPES_MAIN_PROGRAM,
                        .purpose = "Reading radio tracking data.",
                        .taken = [&](const RadioImage& image, const RadioIdentity&) {
                            maint.image = image;
                            tracking_from_image(maint.image, maint.record);
                            tracking_edit_loop(maint, form);
                            return static_cast<const char*>(nullptr);
                        }};
    SessionResult result = session_read(tracking_job("tracking read", ""), request, box_view());
    record(result);
    return 1;
}
