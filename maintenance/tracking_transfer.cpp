// Reading a radio's tracking values onto the tracking data screen, and
// writing a tracking file's values into a radio.
#include <cstdio>
#include <cstring>

#include "common/tool_config.h"
#include "history/transfer_event.h"
#include "maintenance/maintenance.h"
#include "platform/platform.h"
#include "radiolink/line_trace.h"
#include "radiolink/radio_link.h"
#include "ui/checks.h"
#include "ui/form_parts.h"
#include "transfer/transfer.h"

// Together the records cover exactly the twenty tracking bytes of the image.
const TrackingWriteRecord tracking_write_records[TRACKING_WRITE_RECORDS] = {
    {288, 3}, {301, 2}, {314, 6}, {333, 1}, {362, 4}, {394, 4},
};

namespace {

// The port of the tracking transfers: the tools' rule on qvr.ovr, kept apart
// from the main program's own configuration.
int tracking_port_index()
{
    return read_port_config();
}

// The transfer's event, recorded once the radio has left programming mode.
// The screen is running: a warning is one box, after the transfer's own.
void finish(HistoryEvent& event)
{
    std::string waited = take_transfer_failures();
    if (!waited.empty())
        event.message = event.message.empty() ? waited : event.message + " / " + waited;
    std::string warning = history_finish(event, false);
    if (!warning.empty())
        show_transfer("History not recorded.", BOX_WAIT);
    take_transfer_failures();
}

// Opens the port of a tracking transfer. One that cannot be opened ends the
// event (its box said which port and why).
bool open_port(int port, HistoryEvent& event)
{
    take_transfer_failures();
    if (comm_open_checked(port + 1))
        return true;
    event.outcome = HISTORY_PORT_NOT_OPENED;
    finish(event);
    return false;
}

// The start of both transfers: the radio's whole image read into
// maint.image, under the box first and then the read's own box of purpose.
// The event gets the outcome and, once read, the radio's level and
// fingerprint.
LinkResult read_radio_image(MaintenanceState& maint, Line& line, const char* first,
                            const char* purpose, HistoryEvent& event)
{
    show_transfer(first, BOX_BUSY);
    RadioIdentity radio;
    LinkResult read = begin_read_shown(line, maint.image.bytes, IMAGE_SIZE,
                                       RADIO_TYPES_MAIN_PROGRAM, purpose, radio);
    event.outcome = history_outcome(read);
    if (read == LinkResult::done) {
        event.radio_type = radio.type;
        event.radio_level = std::to_string(radio.level);
        event.fingerprint = history_fingerprint(maint.image.bytes);
    }
    return read;
}

// --- Program Tracking Data dialog ------------------------------------------------

constexpr int WRITE_NAME_FIELD = 2;
char shown_port[2] = "1";

int tracking_write_send(Form* form, char* buffer, int key, int field_index);

FieldTable write_fields({
    label(1, 10, "Program Tracking Data"),
    label(3, 4, "Selected Filename:"),
    input(FIELD_UPPER | FIELD_TRIM, 3, 24, 8, nullptr, "mntprog.hlp", nullptr,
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
    image_clear(maint.image);
    int port = tracking_port_index();
    std::string file = make_tracking_path(maint.dir, maint.name, maint.ext);
    HistoryEvent event = history_start("qvr", "tracking write", file);
    event.file_sha256 = history_file_sha256(file);
    if (!open_port(port, event))
        return 0;
    SerialLine serial(port);
    TracedLine line(serial, port);
    LinkResult read = read_radio_image(maint, line, "Writing tracking data.",
                                       "Writing radio tracking data.", event);
    if (read != LinkResult::done) {
        comm_close_checked(port + 1);
        finish(event);
        return 0;
    }
    // The radio's image before and after: the tracking bytes are part of
    // its alignment areas, so the write gives it a new fingerprint.
    event.image_before.assign(maint.image.bytes, maint.image.bytes + IMAGE_SIZE);
    tracking_to_image(maint.record, maint.image);
    event.image_written.assign(maint.image.bytes, maint.image.bytes + IMAGE_SIZE);
    event.new_fingerprint = history_fingerprint(maint.image.bytes);
    bool complete = true;
    for (const TrackingWriteRecord& rec : tracking_write_records) {
        LinkResult sent =
            link_write_record(line, maint.image.bytes + rec.address, rec.count, rec.address);
        if (sent != LinkResult::done) {
            complete = false;
            event.outcome = history_outcome(sent);
            event.message = "Error. Tracking data not written";
            break;
        }
        delay_cs(2);
    }
    if (!complete)
        show_transfer("Error. Tracking data not written", BOX_BUSY);
    link_end(line);
    delay_cs(75);
    comm_close_checked(port + 1);
    finish(event);
    if (complete)
        message_box_brief(TRANSFER_ATTR, "Tracking data written.");
    return complete ? 1 : 0;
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
    image_clear(maint.image);
    int port = tracking_port_index();
    maint.name[0] = '\0';
    HistoryEvent event = history_start("qvr", "tracking read", "");
    if (!open_port(port, event))
        return 1;
    SerialLine serial(port);
    TracedLine line(serial, port);
    LinkResult read = read_radio_image(maint, line, "Beginning radio handshake sequence.",
                                       "Reading radio tracking data.", event);
    if (read == LinkResult::done) {
        event.image_read.assign(maint.image.bytes, maint.image.bytes + IMAGE_SIZE);
        event.message = take_transfer_failures();
        tracking_from_image(maint.image, maint.record);
        tracking_edit_loop(maint, form);
    } else {
        show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
    }
    delay_cs(50);
    link_end(line);
    comm_close_checked(port + 1);
    // Boxes of the tracking data screen and its save are not the read's.
    if (read == LinkResult::done)
        take_transfer_failures();
    finish(event);
    return 1;
}
