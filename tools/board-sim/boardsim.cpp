/*
 * Plays the board side of a framed serial protocol over a file descriptor: receive buffers host
 * bytes, resynchronises on 6-byte frames and hands each one to handleFrame, which either stores
 * new outputs or builds a 4-byte payload for reply. reply wraps the payload in an 8-byte frame and
 * applies whatever misbehaviour the console commands have armed: mute, dropping, a bad checksum,
 * holding it back or writing it in two pieces. Held frames wait in m_held until the caller invokes
 * sendDue, and msUntilDue tells the caller how long it may wait. command parses console lines, and
 * parseScript turns a timed script into events that the caller later feeds through command.
 */
#include "boardsim.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {
constexpr uint8_t kHead = 0x5F;
constexpr uint8_t kTail = 0xF5;

// Adds the bytes modulo 256; for example 0x5F + 0x02 + 0x00 + 0x00 gives 0x61. Both incoming and
// outgoing frames use this as their checksum.
uint8_t sum(const uint8_t *p, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return static_cast<uint8_t>(s);
}

double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Base 0 lets strtol read "0x1F" as hex, "017" as octal and "42" as decimal. Empty text, any
// trailing character or an out-of-range value makes it fail.
bool parseNumber(const std::string &text, long &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

std::string trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
} // namespace

BoardSim::BoardSim(int fd, FILE *log, bool absoluteClock, bool verbose)
    : m_fd(fd), m_log(log), m_absolute(absoluteClock), m_verbose(verbose), m_start(monotonicSeconds())
{
}

// With the absolute clock the stamp is raw CLOCK_MONOTONIC seconds; otherwise it is seconds since
// this object was built.
double BoardSim::now() const
{
    return m_absolute ? monotonicSeconds() : monotonicSeconds() - m_start;
}

void BoardSim::print(const char *fmt, ...)
{
    std::fprintf(m_log, "%.6f ", now());
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(m_log, fmt, ap);
    va_end(ap);
    std::fputc('\n', m_log);
    // Flushed after each line so a process reading the log through a pipe sees every line as soon
    // as it is written.
    std::fflush(m_log);
}

// Loops over partial writes. EINTR and EAGAIN are retried after 200 µs; any other error abandons
// the rest of the data without a message.
void BoardSim::writeAll(const uint8_t *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(m_fd, data, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            return;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// Incoming frames are 6 bytes: head, command, value low byte, value high byte, checksum of the
// first four, and tail. Anything that doesn't match is skipped one byte at a time. Fewer than 6
// leftover bytes stay in m_rx for the next call.
void BoardSim::receive(const uint8_t *data, size_t n)
{
    m_rx.insert(m_rx.end(), data, data + n);
    size_t pos = 0;
    size_t skipped = 0;
    while (m_rx.size() - pos >= 6) {
        const uint8_t *p = m_rx.data() + pos;
        if (p[0] != kHead || p[4] != sum(p, 4) || p[5] != kTail) {
            ++pos;
            ++skipped;
            continue;
        }
        // The skipped count is reported just before the frame that ends the run of junk, so the
        // log shows where resynchronisation happened.
        if (skipped) {
            print("rx skipped %zu bytes", skipped);
            skipped = 0;
        }
        // The value is little-endian: bytes 0x05, 0x01 give 0x105.
        handleFrame(p[1], static_cast<uint16_t>(p[2] | p[3] << 8));
        pos += 6;
    }
    if (skipped)
        print("rx skipped %zu bytes", skipped);
    m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<long>(pos));
    if (m_rx.size() > 4096)  // a host that never frames: keep memory bounded
        m_rx.erase(m_rx.begin(), m_rx.end() - 5);
}

// Command 1 only stores the outputs and is never answered. Command 2 gets a status, 3 and 4 get
// the auxiliary word, and any other command is logged and ignored.
void BoardSim::handleFrame(uint8_t command, uint16_t value)
{
    uint8_t payload[4] = {0, 0, 0, 0};
    switch (command) {
    case 1:
        print("rx set-outputs 0x%03x", value & 0x3FF);
        m_outputs = value & 0x3FF;
        return;  // applied; the next status shows it
    case 2:
        print("rx poll");
        break;
    case 3:
    case 4:
        print("rx aux-%c", command == 3 ? 'a' : 'b');
        break;
    default:
        print("rx command %d value 0x%04x", command, value);
        return;
    }
    if (command == 2) {
        const int out = m_stuckOutputs >= 0 ? m_stuckOutputs : m_outputs;
        // Inputs and outputs are 10-bit words sent as a low byte and a 2-bit high byte; for
        // example in=0x2A5 gives 0xA5 and 0x02.
        payload[0] = static_cast<uint8_t>(m_inputs & 0xFF);
        payload[1] = static_cast<uint8_t>((m_inputs >> 8) & 0x03);
        payload[2] = static_cast<uint8_t>(out & 0xFF);
        payload[3] = static_cast<uint8_t>((out >> 8) & 0x03);
        // The status is logged only when it differs from the last one sent, or always in verbose
        // mode. A muted reply leaves the last-sent values alone, so the first status after unmute
        // is logged as a change.
        const bool changed = m_inputs != m_lastInputsSent || out != m_lastOutputsSent;
        if (!m_mute && m_drop == 0 && (changed || m_verbose))
            print("tx status in=0x%03x out=0x%03x", m_inputs, out);
        reply(2, payload);
        if (!m_mute) {
            m_lastInputsSent = m_inputs;
            m_lastOutputsSent = out;
        }
    } else {
        // Command 4 adds 0x100 to the base, sent little-endian: base 0x12345678 gives 78 56 34 12
        // for command 3 and 78 57 34 12 for command 4.
        const uint32_t w = m_auxBase + (command == 4 ? 0x100u : 0u);
        for (int i = 0; i < 4; ++i)
            payload[i] = static_cast<uint8_t>(w >> (8 * i));
        reply(command, payload);
    }
}

// Outgoing frames are 8 bytes: head, type, four payload bytes, checksum of the first six, and
// tail.
void BoardSim::reply(uint8_t type, const uint8_t payload[4])
{
    if (m_mute)
        return;
    if (m_drop > 0) {
        --m_drop;
        print("tx dropped");
        return;
    }
    uint8_t f[8] = {kHead, type, payload[0], payload[1], payload[2], payload[3], 0, kTail};
    f[6] = sum(f, 6);
    // Counts only replies that got past mute and drop, so "garble-every 2" corrupts the 2nd, 4th
    // and later replies actually built.
    ++m_replies;
    if (m_corrupt > 0 || (m_garbleEvery > 0 && m_replies % static_cast<uint64_t>(m_garbleEvery) == 0)) {
        if (m_corrupt > 0)
            --m_corrupt;
        // XOR with a non-zero constant always changes the checksum. When a pending corrupt and the
        // garble period coincide, the frame uses up one corrupt.
        f[6] ^= 0x5A;
        print("tx corrupt checksum");
    }
    // A late reply is queued whole, after any corruption, and is never split.
    if (m_lateMs > 0) {
        m_held.push_back({now() + m_lateMs / 1000.0, std::vector<uint8_t>(f, f + sizeof f)});
        return;
    }
    // Writing 3 bytes, pausing 2 ms and then writing the other 5 makes the host see one frame
    // spread over two reads.
    if (m_split > 0) {
        --m_split;
        writeAll(f, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        writeAll(f + 3, 5);
        return;
    }
    writeAll(f, sizeof f);
}

void BoardSim::sendDue()
{
    // Works from the front of the queue and stops at the first frame not yet due.
    while (!m_held.empty() && m_held.front().dueSeconds <= now()) {
        writeAll(m_held.front().bytes.data(), m_held.front().bytes.size());
        m_held.pop_front();
    }
}

int BoardSim::msUntilDue() const
{
    if (m_held.empty())
        return -1;
    const double ms = (m_held.front().dueSeconds - now()) * 1000.0;
    // Rounds up by one millisecond, so 12.3 ms left gives 13; a poll with this timeout then
    // doesn't wake just before the due time and find nothing to send. An overdue frame gives 0.
    return ms <= 0 ? 0 : static_cast<int>(ms) + 1;
}

bool BoardSim::command(const std::string &rawLine)
{
    // Only the first two words count. Verbs that need a number (in, stuck, aux) fall through to
    // "unknown command" without a readable one, while corrupt, drop and split default to 1.
    const std::string line = trim(rawLine);
    if (line.empty() || line[0] == '#')
        return true;
    std::istringstream in(line);
    std::string verb, arg;
    in >> verb >> arg;
    long v = 0;
    const bool hasNumber = parseNumber(arg, v);
    if (verb == "quit" || verb == "exit") {
        print("quit");
        return false;
    } else if (verb == "in" && hasNumber) {
        m_inputs = static_cast<int>(v) & 0x3FF;
        print("set inputs 0x%03x", m_inputs);
    } else if (verb == "corrupt") {
        m_corrupt = hasNumber ? static_cast<int>(v) : 1;
    } else if (verb == "drop") {
        m_drop = hasNumber ? static_cast<int>(v) : 1;
    } else if (verb == "split") {
        m_split = hasNumber ? static_cast<int>(v) : 1;
    } else if (verb == "late") {
        // A missing, zero or negative number switches late replies off.
        m_lateMs = hasNumber && v > 0 ? static_cast<int>(v) : 0;
        print("replies %d ms late", m_lateMs);
    } else if (verb == "garble-every") {
        m_garbleEvery = hasNumber && v > 0 ? static_cast<int>(v) : 0;
        print("every %d. reply garbled", m_garbleEvery);
    } else if (verb == "mute") {
        m_mute = true;
        print("mute");
    } else if (verb == "unmute") {
        m_mute = false;
        print("unmute");
    } else if (verb == "stuck" && hasNumber) {
        m_stuckOutputs = static_cast<int>(v) & 0x3FF;
        print("outputs stuck at 0x%03x", m_stuckOutputs);
    } else if (verb == "unstuck") {
        m_stuckOutputs = -1;
        print("outputs follow the host");
    } else if (verb == "aux" && hasNumber) {
        m_auxBase = static_cast<uint32_t>(v);
    } else if (verb == "garbage") {
        // Without a number, or with one outside 1 to 65536, 64 bytes are sent.
        const int n = hasNumber && v > 0 && v <= 65536 ? static_cast<int>(v) : 64;
        std::vector<uint8_t> junk(static_cast<size_t>(n));
        for (auto &b : junk) {
            // Xorshift steps on m_random. The state carries over between calls, so successive
            // garbage commands send different bytes.
            m_random ^= m_random << 13;
            m_random ^= m_random >> 17;
            m_random ^= m_random << 5;
            b = static_cast<uint8_t>(m_random);
        }
        writeAll(junk.data(), junk.size());
        print("tx garbage %d bytes", n);
    } else if (verb == "state") {
        print("state in=0x%03x out=0x%03x mute=%d", m_inputs, m_outputs, m_mute ? 1 : 0);
    } else {
        print("unknown command: %s", line.c_str());
    }
    return true;
}

bool BoardSim::parseScript(const std::string &text, std::vector<Event> &events, std::string &error)
{
    std::istringstream all(text);
    std::string item;
    // Items are separated by ';', each written as "t=<time> <command>". Events are appended in
    // script order.
    while (std::getline(all, item, ';')) {
        item = trim(item);
        if (item.empty())
            continue;
        if (item.compare(0, 2, "t=") != 0) {
            error = "expected t=<time> in '" + item + "'";
            return false;
        }
        const size_t sp = item.find(' ');
        std::string t = item.substr(2, sp == std::string::npos ? std::string::npos : sp - 2);
        // "500ms" and "500" both give 0.5 s, and "2s" gives 2 s. A bare "ms" fails: only its 's'
        // is stripped, leaving "m".
        double scale = 0.001;  // plain numbers are milliseconds
        if (t.size() > 2 && t.compare(t.size() - 2, 2, "ms") == 0) {
            t.resize(t.size() - 2);
        } else if (!t.empty() && t.back() == 's') {
            t.pop_back();
            scale = 1.0;
        }
        char *end = nullptr;
        const double at = std::strtod(t.c_str(), &end);
        if (t.empty() || !end || *end != '\0' || at < 0) {
            error = "bad time in '" + item + "'";
            return false;
        }
        std::string cmd = sp == std::string::npos ? std::string() : trim(item.substr(sp + 1));
        const size_t eq = cmd.find('=');  // "in=0x001" is "in 0x001"
        // Only a command without a space is rewritten, so "in=0x001" becomes "in 0x001" while
        // anything already spaced stays as written.
        if (eq != std::string::npos && cmd.find(' ') == std::string::npos)
            cmd[eq] = ' ';
        if (cmd.empty()) {
            error = "no command in '" + item + "'";
            return false;
        }
        events.push_back({at * scale, cmd});
    }
    return true;
}
