#include "tests/radiolink/message_stub.h"

#include "screen/screen.h"

// Defined here, the test's message_box is the one the link calls: the
// screen library's object holding the real one is then never linked in.

std::vector<ShownMessage> shown_messages;

int message_box(int attr, const char* text, int mode, const char* second_line)
{
    shown_messages.push_back({attr, text ? text : "", mode, second_line != nullptr,
                              second_line ? second_line : ""});
    return 1;
}

std::vector<std::string> shown_progress;

void message_box_progress(const char* text)
{
    shown_progress.push_back(text);
}

std::vector<std::string> shown_texts()
{
    std::vector<std::string> texts;
    for (const ShownMessage& m : shown_messages)
        texts.push_back(m.text);
    return texts;
}

void message_box_brief(int attr, const char* text)
{
    message_box(attr, text, BOX_BUSY, nullptr);   // recorded like a busy box
}

bool read_yes_no()
{
    return true;
}
