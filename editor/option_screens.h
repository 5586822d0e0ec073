// The editor's option screens: the Type-K7 tone tables (F6 of the channel
// data screen) and the radio options (F7), from which the scan options (F6),
// the ANI, emergency and home options (F7) and the automatic dialing table
// (F8) are reached. All of them edit the personality being edited in place.
#pragma once

#include "screen/form.h"

// Function-key handlers of the channel data screen.
int tone_screen(char* buffer, int key, Form* form, int field_index);
int options_screen(char* buffer, int key, Form* form, int field_index);

// Function-key handlers of the radio options screen.
int scan_screen(char* buffer, int key, Form* form, int field_index);
int ani_screen(char* buffer, int key, Form* form, int field_index);
int dial_screen(char* buffer, int key, Form* form, int field_index);
