/*
 * Makes the identity and hash of history events and checks recorded events against them. An
 * event's fields are written out as one string of bytes, its images standing in by their SHA-256,
 * and that string is hashed; as it includes the hash of the bench's previous event, a bench's
 * events form a chain. The check hashes with the same function as recording does, so the two
 * cannot drift apart.
 */
#include "history/history_chain.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/sha256.h"
#include "common/text.h"

std::string history_bench()
{
    const char* named = std::getenv("QVR_BENCH");
    if (named && *named)
        return named;
    // gethostname may leave a cut-off name unterminated. It is told of one byte less than there
    // is, so the last zero stays.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

std::string history_new_uuid()
{
    uint8_t b[16] = {};
    size_t got = 0;
    while (got < sizeof b) {
        // getrandom may give fewer bytes than asked for; the next round goes on behind those
        // already there.
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);   // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);   // the RFC 4122 variant
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

namespace {

std::string image_hash(const std::vector<uint8_t>& image)
{
    return image.empty() ? "" : sha256_hex(image.data(), image.size());
}

}  // namespace

ImageHashes history_image_hashes(const HistoryEvent& e)
{
    return {image_hash(e.image_before), image_hash(e.image_written), image_hash(e.image_read)};
}

std::string history_canonical(const HistoryEvent& e, const ImageHashes& images,
                              const EventStamp& s)
{
    // Neither the hash itself nor the row's id is among the fields. Changing a name, the order or
    // a number's form makes the events already recorded show as changed.
    const std::pair<const char*, std::string> fields[] = {
        {"uuid", s.uuid},
        {"bench", s.bench},
        {"seq", std::to_string(s.seq)},
        {"prev", s.prev_hash},
        {"started_ms", std::to_string(e.started_ms)},
        {"duration_ms", std::to_string(e.duration_ms)},
        {"user", e.user},
        {"host", e.host},
        {"program", e.program},
        {"mode", e.mode},
        {"unit", e.unit},
        {"file_name", e.file_name},
        {"file_sha256", e.file_sha256},
        {"radio_type", std::to_string(e.radio_type)},
        {"radio_level", e.radio_level},
        {"fingerprint", e.fingerprint},
        {"new_fingerprint", e.new_fingerprint},
        {"image_before", images.before},
        {"image_written", images.written},
        {"image_read", images.read},
        {"outcome", outcome_name(e.outcome)},
        {"message", e.message},
    };
    std::string out;
    // The length keeps a value that holds "=" or a line break from passing for another field: the
    // user "x=1" gives "user=3:x=1".
    for (const auto& [name, value] : fields)
        out += std::string(name) + "=" + std::to_string(value.size()) + ":" + value + "\n";
    return out;
}

namespace {

std::string canonical_hash(const HistoryEvent& event, const ImageHashes& images,
                           const EventStamp& stamp)
{
    std::string bytes = history_canonical(event, images, stamp);
    return sha256_hex(bytes.data(), bytes.size());
}

}  // namespace

std::string history_chain_hash(const HistoryEvent& event, const EventStamp& stamp)
{
    return canonical_hash(event, history_image_hashes(event), stamp);
}

std::vector<std::string> history_chain_problems(std::vector<ChainRow> rows)
{
    // Brings each bench's events together in chain order. Of two with the same place the lower id
    // comes first and counts as its holder.
    std::sort(rows.begin(), rows.end(), [](const ChainRow& a, const ChainRow& b) {
        if (a.stamp.bench != b.stamp.bench)
            return a.stamp.bench < b.stamp.bench;
        return a.stamp.seq != b.stamp.seq ? a.stamp.seq < b.stamp.seq : a.id < b.id;
    });
    std::vector<std::string> problems;
    std::string bench;
    std::string prev_hash;
    int64_t next_seq = 1;
    bool first = true;
    for (const ChainRow& r : rows) {
        if (first || r.stamp.bench != bench) {
            bench = r.stamp.bench;
            prev_hash.clear();
            next_seq = 1;
            first = false;
        }
        std::string name = "event " + std::to_string(r.id) + " (" + r.stamp.uuid + ", bench " +
                           bench + " #" + std::to_string(r.stamp.seq) + ")";
        // With places 1, 2, 2, 3 the second 2 meets next_seq 3 and is reported. Skipping it leaves
        // prev_hash and next_seq alone, so 3 is still compared with the first 2.
        if (r.stamp.seq < next_seq) {
            problems.push_back(shown_utf8(name + ": put in: its place in the chain is taken"));
            continue;
        }
        // After place 1, place 4 reports "#2 to #3" and place 3 just "#2". prev_hash is not
        // compared across a gap, as the event it names is not there.
        if (r.stamp.seq > next_seq) {
            std::string missing = "#" + std::to_string(next_seq);
            if (r.stamp.seq > next_seq + 1)
                missing += " to #" + std::to_string(r.stamp.seq - 1);
            problems.push_back(shown_utf8("bench " + bench + " " + missing +
                                             ": removed (the chain goes on with " + name + ")"));
        } else if (r.stamp.prev_hash != prev_hash) {
            problems.push_back(shown_utf8(name + ": does not follow the event before it "
                                                    "(that one was changed or put in)"));
        }
        // Uses the row's image hashes, not its images, which may have been left out.
        if (canonical_hash(r.event, r.images, r.stamp) != r.stamp.hash)
            problems.push_back(shown_utf8(name + ": changed since it was recorded"));
        // The recorded hash goes on, not the recomputed one, so a changed event is reported once
        // and its successor still fits.
        prev_hash = r.stamp.hash;
        // A damaged row may hold the last place there is: none follows it.
        next_seq = r.stamp.seq < INT64_MAX ? r.stamp.seq + 1 : INT64_MAX;
    }
    return problems;
}
