// A units file of any content for qvrtool fleet, read with the batch's
// rules (with and without --save-units): either refused with its problems
// or taken, and then every radio holds the template with just its own ANI
// code (and text), within the ANI screen's range, the problems name what
// they quote through the text rule, and the name rule leaves only names
// that make a file DIR/UNIT.QVR.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "qvrtool/fleet_units.h"

namespace {

// Text that reaches a terminal as it is: no control byte, valid UTF-8.
bool trusted(const std::string& text)
{
    return shown_utf8(text) == text;
}

bool only_ani_and_text_differ(const Personality& templ, const Personality& p)
{
    Personality expected = templ;
    expected.ani_code = p.ani_code;
    std::memcpy(expected.radio_text[0], p.radio_text[0], sizeof expected.radio_text[0]);
    return std::memcmp(&expected, &p, sizeof p) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Personality templ = [] {
        Personality p;
        personality_new(p, 1);
        set_slot_text(p.radio_text[0], "TEMPLATE");
        return p;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool saving : {false, true}) {
        std::vector<Unit> units;
        std::vector<std::string> problems;
        bool with_text = false;
        units_from_text(text, "units.csv", templ, saving, units, problems, with_text);
        fuzz::check(!problems.empty() || !units.empty());
        for (const std::string& problem : problems)
            fuzz::check(trusted(problem));
        for (const Unit& u : units) {
            fuzz::check(!u.unit.empty());
            fuzz::check(u.personality.ani_code <= 16383);
            fuzz::check(only_ani_and_text_differ(templ, u.personality));
            // The rule gives the same radio again from the values it took.
            Personality again = templ;
            fuzz::check(apply_unit_values(again, u.ani, with_text ? &u.text : nullptr) == nullptr);
            fuzz::check(std::memcmp(&again, &u.personality, sizeof again) == 0);
        }
        std::vector<std::string> names;
        refuse_unit_names(units, names);
        for (const std::string& problem : names)
            fuzz::check(trusted(problem));
        if (names.empty())
            for (const Unit& u : units)
                fuzz::check(u.unit.size() <= 8 && u.unit.find_first_of("/.") == std::string::npos);
    }
    return 0;
}
