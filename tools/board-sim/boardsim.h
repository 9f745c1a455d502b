#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// The IO board as seen from the monitor, for tests, the demo and the bench: it answers polls
// with status frames (inputs and the outputs it drives), applies set-outputs frames, answers
// the auxiliary requests, and can misbehave on request. Every host frame it receives is
// printed with a time stamp. The framing is written here on its own, independent of the
// monitor's codec, so the two check each other.
class BoardSim {
public:
    struct Event {
        double atSeconds = 0;
        std::string command;  // as typed on stdin, e.g. "in 0x001"
    };

    BoardSim(int fd, FILE *log, bool absoluteClock, bool verbose);

    // Bytes from the host.
    void receive(const uint8_t *data, size_t n);
    // One command line ("in 0x005", "corrupt 3", "drop 2", "mute", "unmute", "garbage 40",
    // "stuck 0x001", "unstuck", "split 1", "aux 0x12345678", "late 400", "garble-every 2",
    // "state", "quit").
    // Returns false for "quit".
    bool command(const std::string &line);

    // "t=0 in=0x001; t=500ms in=0x000; t=2s mute" -> events; false on a syntax error.
    static bool parseScript(const std::string &text, std::vector<Event> &events, std::string &error);

    double now() const;  // seconds on the printed clock

    // Replies held back by "late": sends those that are due; the milliseconds until the next
    // one is due (-1: none held).
    void sendDue();
    int msUntilDue() const;

    int inputs() const { return m_inputs; }
    int outputs() const { return m_outputs; }

private:
    void handleFrame(uint8_t command, uint16_t value);
    void reply(uint8_t type, const uint8_t payload[4]);
    void writeAll(const uint8_t *data, size_t n);
    void print(const char *fmt, ...);

    int m_fd;
    FILE *m_log;
    bool m_absolute;
    bool m_verbose;
    double m_start;

    std::vector<uint8_t> m_rx;
    int m_inputs = 0;
    int m_outputs = 0;
    int m_lastInputsSent = -1;
    int m_lastOutputsSent = -1;
    int m_stuckOutputs = -1;     // >= 0: the board reports this instead of what it was told
    uint32_t m_auxBase = 0x12345678;
    int m_corrupt = 0;           // replies still to send with a wrong checksum
    int m_drop = 0;              // replies still to swallow
    int m_split = 0;             // replies still to send in two pieces
    bool m_mute = false;
    int m_lateMs = 0;            // every reply goes out this late
    int m_garbleEvery = 0;       // every this many replies one carries a wrong checksum
    uint64_t m_replies = 0;
    struct Held {
        double dueSeconds;
        std::vector<uint8_t> bytes;
    };
    std::deque<Held> m_held;
    uint32_t m_random = 0x2545F491;
};
