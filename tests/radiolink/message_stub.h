// Test stand-in for the screen layer's message box: it records each box
// shown and each progress row, so that tests can check the texts and modes.
#pragma once

#include <string>
#include <vector>

struct ShownMessage {
    int attr;
    std::string text;
    int mode;
    bool has_second;
    std::string second;
};

extern std::vector<ShownMessage> shown_messages;
// The progress rows shown under the boxes, in order.
extern std::vector<std::string> shown_progress;

// The texts shown, in order.
std::vector<std::string> shown_texts();
