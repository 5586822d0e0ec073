// Text of any bytes as the programs print it: the code page decoded and
// names kept must give valid UTF-8 with no control character, the same
// again when shown twice, and a JSON string whose only raw bytes are
// printable.
#include <cstdint>
#include <string>

#include "common/text.h"

namespace {

// Valid UTF-8 without C0, DEL or C1: what shown_utf8 leaves as it is.
bool clean(const std::string& text)
{
    return shown_utf8(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string cp437 = shown_cp437(bytes);
    std::string name = shown_utf8(bytes);
    std::string json = json_string(cp437_to_utf8(bytes));
    if (!clean(cp437) || !clean(name) || json.size() < 2 || json.front() != '"' ||
        json.back() != '"' || !clean(json))
        __builtin_trap();
    return 0;
}
