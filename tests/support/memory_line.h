// MemoryLine: a Line in memory, for running the radio link without a device,
// a terminal or a second process (the link's tests, the fuzzed radio).
//
// The radio is a scripted peer: a function called with every byte the link
// sends, which answers by queuing bytes with answer(); a radio that decides
// only when the link waits for it (the fuzzed one) also takes its turn then.
// Time is virtual: a pause or a receive that finds nothing advances the
// clock instead of sleeping, so a silent radio costs no time. hang_up()
// makes every later send fail, as a device that went away does.
#pragma once

#include "radiolink/line.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class MemoryLine : public Line {
public:
    using Peer = std::function<void(MemoryLine& line, uint8_t byte)>;
    // The radio's turn when the link waits up to timeout_cs and nothing is
    // queued: it may answer() and hang_up(); returns the centiseconds that
    // passed (all of timeout_cs when nothing came).
    using Turn = std::function<long(MemoryLine& line, long timeout_cs)>;

    explicit MemoryLine(Peer peer = {}, Turn turn = {})
        : peer_(std::move(peer)), turn_(std::move(turn))
    {
    }

    bool send(uint8_t byte) override
    {
        if (hung_up_)
            return false;
        sent_ += static_cast<char>(byte);
        if (peer_)
            peer_(*this, byte);
        return true;
    }
    int receive(long timeout_cs) override
    {
        if (incoming_.empty()) {
            if (!turn_ || hung_up_ || timeout_cs <= 0) {
                now_cs_ += timeout_cs;
                return -1;
            }
            now_cs_ += turn_(*this, timeout_cs);
            if (incoming_.empty())
                return -1;
        }
        int byte = incoming_.front();
        incoming_.pop_front();
        return byte;
    }
    void discard_input() override { incoming_.clear(); }
    void set_baud(int baud) override { baud_ = baud; }
    void pause(long cs) override { now_cs_ += cs; }

    // Queues what the radio sends; it is received in order.
    void answer(std::string_view bytes)
    {
        for (char c : bytes)
            incoming_.push_back(static_cast<uint8_t>(c));
    }
    void hang_up() { hung_up_ = true; }

    // Everything the link sent, in order.
    const std::string& sent() const { return sent_; }
    // Virtual time passed, in centiseconds.
    long now_cs() const { return now_cs_; }
    int baud() const { return baud_; }

private:
    Peer peer_;
    Turn turn_;
    std::deque<uint8_t> incoming_;
    std::string sent_;
    long now_cs_ = 0;
    int baud_ = 1200;
    bool hung_up_ = false;
};
