// A row of the shop's history server as the suite reads it back: the
// input's lines are the values of one row (a line "\N" is SQL NULL), put in
// a result as libpq would hand it over. A row taken must hold what the
// tools rely on (images of at most 512 bytes, hashes of at most 64
// characters), and its chain check and event line must come out of it.
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_chain.h"
#include "history/history_pg.h"
#include "history/history_store.h"
#include "history/history_text.h"
#include "image/radio_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> values;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        values.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    if (values.size() > HISTORY_SERVER_ROW_COLUMNS + 2)
        values.resize(HISTORY_SERVER_ROW_COLUMNS + 2);
    PGresult* r = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    std::vector<PGresAttDesc> columns(values.size());
    std::vector<std::string> names(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        names[i] = "c" + std::to_string(i);
        columns[i] = {const_cast<char*>(names[i].c_str()), 0, 0, 0, 25, -1, 0};
    }
    PQsetResultAttrs(r, static_cast<int>(columns.size()), columns.data());
    for (size_t i = 0; i < values.size(); ++i) {
        bool null = values[i] == "\\N";
        std::string& v = values[i];
        PQsetvalue(r, 0, static_cast<int>(i), null ? nullptr : v.data(),
                   null ? -1 : static_cast<int>(v.size()));
    }
    HistoryEntry entry;
    EventStamp stamp;
    if (history_server_row(r, 0, entry, stamp)) {
        const HistoryEvent& e = entry.event;
        for (const auto* image : {&e.image_before, &e.image_written, &e.image_read})
            if (image->size() > IMAGE_SIZE)
                __builtin_trap();
        if (stamp.hash.size() > 64 || stamp.prev_hash.size() > 64 || stamp.uuid.size() > 36 ||
            e.radio_type < -1 || e.radio_type > 255)
            __builtin_trap();
        ChainRow row{entry.id, e, history_image_hashes(e), stamp};
        history_chain_problems({row});
        history_event_line(entry);
    }
    PQclear(r);
    return 0;
}
