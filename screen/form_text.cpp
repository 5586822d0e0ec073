// Conversion between program variables and field edit text by type letter,
// and the small text helpers of the form engine. No screen output here.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen/form.h"

namespace {

// Text to number as the fields need it: leading digits only, an empty or
// non-numeric text is 0. strtol saturates instead of overflowing.
long text_to_long(const char* text)
{
    return std::strtol(text, nullptr, 10);
}

double text_to_double(const char* text)
{
    return std::strtod(text, nullptr);
}

// The buffer text of a TOGGLE field: the first part of `text` when the bit is
// set, the second part (after the one separator character) when it is clear.
void toggle_text(const FormField* field, char* out)
{
    int width = field_width(field);
    out[0] = '\0';
    if (!field->text)
        return;
    size_t len = std::strlen(field->text);
    bool on = field->value &&
              (*static_cast<const uint8_t*>(field->value) >> (field->toggle_bit & 7)) & 1;
    size_t start = on ? 0 : static_cast<size_t>(width) + 1;
    if (start >= len)
        return;
    size_t n = len - start < static_cast<size_t>(width) ? len - start : width;
    std::memcpy(out, field->text + start, n);
    out[n] = '\0';
}

}  // namespace

void field_load(FormField* field)
{
    int width = field_width(field);
    char* out = field->buffer;
    const void* v = field->value;
    char text[400];   // the longest "%f" of a double fits
    text[0] = '\0';
    if (field->flags & FIELD_TOGGLE) {
        toggle_text(field, out);
        return;
    }
    switch (std::toupper(static_cast<unsigned char>(field->type))) {
    case 'B': {
        unsigned n = *static_cast<const uint8_t*>(v);
        if (n)
            std::snprintf(text, sizeof text, "%u", n);
        break;
    }
    case 'C': {
        const char* s = static_cast<const char*>(v);
        int n = 0;
        while (n < width && s[n])
            ++n;
        std::memcpy(out, s, n);
        out[n] = '\0';
        return;
    }
    case 'D': {
        double d = *static_cast<const double*>(v);
        if (d != 0.0)
            std::snprintf(text, sizeof text, "%-f", d);
        break;
    }
    case 'F': {
        float d = *static_cast<const float*>(v);
        if (d != 0.0f)
            std::snprintf(text, sizeof text, "%-f", static_cast<double>(d));
        break;
    }
    case 'I': {
        int n = *static_cast<const int16_t*>(v);
        if (n)
            std::snprintf(text, sizeof text, "%d", n);
        break;
    }
    case 'U': {
        unsigned n = *static_cast<const uint16_t*>(v);
        if (n)
            std::snprintf(text, sizeof text, "%u", n);
        break;
    }
    default:
        return;   // unknown letter: the buffer is left as it is
    }
    std::snprintf(out, static_cast<size_t>(width) + 1, "%s", text);
}

void form_load(Form* form)
{
    for (int i = 0; i < form->field_count; ++i) {
        FormField* field = form->fields[i];
        if (!(field->flags & FIELD_LABEL) && field->value)
            field_load(field);
    }
}

int field_store(void* value, const char* buffer, char type, int width)
{
    if (!value)
        return 1;
    switch (std::toupper(static_cast<unsigned char>(type))) {
    case 'B':
        *static_cast<uint8_t*>(value) = static_cast<uint8_t>(text_to_long(buffer) & 0xFF);
        break;
    case 'C':
        std::strncpy(static_cast<char*>(value), buffer, width);   // NUL-fills the rest
        break;
    case 'D':
        *static_cast<double*>(value) = text_to_double(buffer);
        break;
    case 'F': {
        double d = text_to_double(buffer);   // a float cannot hold every double
        *static_cast<float*>(value) = d > FLT_MAX ? HUGE_VALF : static_cast<float>(d);
        break;
    }
    case 'I':
        *static_cast<int16_t*>(value) = static_cast<int16_t>(text_to_long(buffer) & 0xFFFF);
        break;
    case 'U':
        *static_cast<uint16_t*>(value) = static_cast<uint16_t>(text_to_long(buffer) & 0xFFFF);
        break;
    default:
        break;
    }
    return 1;
}

int trim_trailing_blanks(char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
    return 1;
}

int clear_bytes(void* array, int count)
{
    std::memset(array, 0, count);
    return count;
}
