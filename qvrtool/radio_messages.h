// The writer's and reader's messages for what a radio transfer came to, as
// the subcommands that talk to a radio print them on standard error.
#pragma once

#include "radiolink/radio_link.h"

// "" for done; the tools' box text for every other result.
inline const char* radio_result_message(LinkResult r)
{
    switch (r) {
    case LinkResult::done:
        return "";
    case LinkResult::wrong_radio_type:
        return "Incorrect radio type.";
    case LinkResult::read_failed:
        return "Read failed. Check Connection.";
    case LinkResult::verify_differs:
        return "Error in verify.";
    case LinkResult::no_answer:
    case LinkResult::port_lost:
        break;
    }
    return "Error - Check Connections. Recycle power on radio.";
}
