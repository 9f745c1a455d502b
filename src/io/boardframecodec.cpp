/*
 * Builds and parses the IO board's fixed-size serial frames. The static encoders write host and
 * board frames that end in a byte-sum checksum and a trailer. The receive side works on one fixed
 * buffer: append copies bytes in at m_fill, and next scans from m_pos for valid 8-byte frames.
 * compact slides the unparsed bytes to the front, so the room that append sees includes the bytes
 * next has already consumed.
 */
#include "boardframecodec.h"

#include <cstring>

uint8_t BoardFrameCodec::checksum(const uint8_t *data, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += data[i];
    // Only the low byte of the running sum is kept; for example 5F 01 34 12 sums to 166, giving
    // 0xA6.
    return static_cast<uint8_t>(sum & 0xFF);
}

void BoardFrameCodec::encodeHostFrame(uint8_t command, uint16_t value, uint8_t *out)
{
    out[0] = kHead;
    out[1] = command;
    // The value goes out low byte first: 0x1234 becomes 34 then 12.
    out[2] = static_cast<uint8_t>(value & 0xFF);
    out[3] = static_cast<uint8_t>(value >> 8);
    out[4] = checksum(out, 4);
    out[5] = kTail;
}

void BoardFrameCodec::encodeBoardFrame(uint8_t type, const uint8_t payload[4], uint8_t *out)
{
    out[0] = kHead;
    out[1] = type;
    std::memcpy(out + 2, payload, 4);
    out[6] = checksum(out, 6);
    out[7] = kTail;
}

void BoardFrameCodec::compact()
{
    if (m_pos == 0)
        return;
    const int rest = m_fill - m_pos;
    if (rest > 0)
        std::memmove(m_buf, m_buf + m_pos, static_cast<size_t>(rest));
    m_fill = rest;
    m_pos = 0;
}

int BoardFrameCodec::append(const uint8_t *data, int n)
{
    if (n <= 0 || !data)
        return 0;
    // Compacting first reclaims the bytes that next has already parsed before the free room is
    // measured.
    compact();
    const int room = kBufferSize - m_fill;
    const int kept = n < room ? n : room;
    if (kept > 0)
        std::memcpy(m_buf + m_fill, data, static_cast<size_t>(kept));
    m_fill += kept;
    // Whatever does not fit is counted here and never buffered, so a flood loses its newest bytes,
    // not the older ones.
    m_dropped += static_cast<uint64_t>(n - kept);
    return kept;
}

bool BoardFrameCodec::next(BoardFrame &frame)
{
    while (m_fill - m_pos >= kBoardFrameSize) {
        const uint8_t *p = m_buf + m_pos;
        // On any mismatch the scan moves on by one byte only, so a real frame that starts inside
        // the rejected eight bytes is still found.
        if (p[0] != kHead || p[6] != checksum(p, 6) || p[7] != kTail) {
            ++m_pos;
            ++m_skipped;
            continue;
        }
        frame.type = p[1];
        std::memcpy(frame.payload, p + 2, 4);
        m_pos += kBoardFrameSize;
        return true;
    }
    // Fewer than 8 bytes remain; they move to the front and wait for the next append.
    compact();
    return false;
}

void BoardFrameCodec::clear()
{
    m_fill = 0;
    m_pos = 0;
}
