// Conversion between program variables and field edit text by their type,
// and the small text helpers of the form engine. No screen output here.
#include <algorithm>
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
    const uint8_t* byte = field->value.byte;
    bool on = byte && (*byte >> (field->toggle_bit & 7)) & 1;
    size_t start = on ? 0 : static_cast<size_t>(width) + 1;
    if (start >= len)
        return;
    size_t n = len - start < static_cast<size_t>(width) ? len - start : width;
    std::memcpy(out, field->text + start, n);
    out[n] = '\0';
}

// The characters of a text value a field of this width takes: never beyond
// the array.
size_t text_room(const FieldValue& value, int width)
{
    return std::min(static_cast<size_t>(width), value.size);
}

}  // namespace

void field_load(FormField* field)
{
    int width = field_width(field);
    char* out = field->buffer;
    const FieldValue& v = field->value;
    char text[400];   // the longest "%f" of a double fits
    text[0] = '\0';
    if (field->flags & FIELD_TOGGLE) {
        toggle_text(field, out);
        return;
    }
    switch (v.type) {
    case FieldValue::BYTE:
        if (*v.byte)
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(*v.byte));
        break;
    case FieldValue::TEXT: {
        size_t n = 0;
        while (n < text_room(v, width) && v.text[n])
            ++n;
        std::memcpy(out, v.text, n);
        out[n] = '\0';
        return;
    }
    case FieldValue::DOUBLE:
        if (*v.real != 0.0)
            std::snprintf(text, sizeof text, "%-f", *v.real);
        break;
    case FieldValue::FLOAT:
        if (*v.single != 0.0f)
            std::snprintf(text, sizeof text, "%-f", static_cast<double>(*v.single));
        break;
    case FieldValue::INT16:
        if (*v.int16)
            std::snprintf(text, sizeof text, "%d", *v.int16);
        break;
    case FieldValue::UINT16:
        if (*v.uint16)
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(*v.uint16));
        break;
    case FieldValue::NONE:
        return;   // the buffer is left as it is
    }
    std::snprintf(out, static_cast<size_t>(width) + 1, "%s", text);
}

void form_load(Form* form)
{
    for (int i = 0; i < form->field_count; ++i) {
        FormField* field = form->fields[i];
        if (!(field->flags & FIELD_LABEL) && field->value.type != FieldValue::NONE)
            field_load(field);
    }
}

int field_store(const FieldValue& value, const char* buffer, int width)
{
    switch (value.type) {
    case FieldValue::BYTE:
        *value.byte = static_cast<uint8_t>(text_to_long(buffer) & 0xFF);
        break;
    case FieldValue::TEXT:
        std::strncpy(value.text, buffer, text_room(value, width));   // NUL-fills the rest
        break;
    case FieldValue::DOUBLE:
        *value.real = text_to_double(buffer);
        break;
    case FieldValue::FLOAT: {
        double d = text_to_double(buffer);   // a float cannot hold every double
        *value.single = d > FLT_MAX ? HUGE_VALF : static_cast<float>(d);
        break;
    }
    case FieldValue::INT16:
        *value.int16 = static_cast<int16_t>(text_to_long(buffer) & 0xFFFF);
        break;
    case FieldValue::UINT16:
        *value.uint16 = static_cast<uint16_t>(text_to_long(buffer) & 0xFFFF);
        break;
    case FieldValue::NONE:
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
