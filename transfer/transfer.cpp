/*
 * Turns a session's callbacks into message boxes: steps, failures, questions and confirmations
 * share one attribute, while progress counts become the row under the box.
 */
#include "transfer/transfer.h"


#include <cstdio>

void show_transfer(const char* text, int mode)
{
    message_box(TRANSFER_ATTR, text, mode, nullptr);
}

void show_progress_row(const LinkProgress& progress)
{
    if (progress.done == 0)
        return;
    char text[48];
    // Any step other than writing is counted as characters read; snprintf cuts text that outgrows
    // the buffer.
    std::snprintf(text, sizeof text, "%d of %d %s", progress.done, progress.total,
                  progress.step == LinkStep::writing ? "records sent" : "characters read");
    message_box_progress(text);
}

bool ask_yes_no(const char* question)
{
    show_transfer(question, BOX_BUSY);
    return read_yes_no();
}

const SessionView& box_view()
{
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const SessionView view = {
        .step = [](const char* text) { show_transfer(text, BOX_BUSY); },
        .progress = show_progress_row,
        .failure = [](const char* text,
                      const char* detail) { message_box(TRANSFER_ATTR, text, BOX_WAIT, detail); },
        .ask = ask_yes_no,
        .confirmed = [](const char* text) { message_box_brief(TRANSFER_ATTR, text); },
    };
    return view;
}
