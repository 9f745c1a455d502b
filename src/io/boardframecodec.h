#pragma once

#include <cstddef>
#include <cstdint>

// Frames of the serial IO board, without any I/O.
//
// Host to board, 6 bytes:  5F cmd valueLo valueHi sum F5
// Board to host, 8 bytes:  5F type p0 p1 p2 p3 sum F5
// sum = byte sum of everything before it, modulo 256.
//
// The receive side keeps a fixed 1024-byte buffer. Bytes that do not fit are dropped; the
// parser resynchronises byte by byte on 0x5F with checksum and trailer, and an incomplete
// frame waits for more bytes. Nothing is allocated per frame.
class BoardFrameCodec {
public:
    static constexpr int kHostFrameSize = 6;
    static constexpr int kBoardFrameSize = 8;
    static constexpr int kBufferSize = 1024;
    static constexpr uint8_t kHead = 0x5F;
    static constexpr uint8_t kTail = 0xF5;
    static constexpr int kWordMask = 0x3FF;  // ten inputs, ten outputs

    enum Command : uint8_t { SetOutputs = 1, Poll = 2, AuxRequestA = 3, AuxRequestB = 4 };
    enum FrameType : uint8_t { Status = 2, AuxReplyA = 3, AuxReplyB = 4 };

    struct BoardFrame {
        uint8_t type = 0;
        uint8_t payload[4] = {0, 0, 0, 0};
        // Status frames: the ten input bits and the ten output bits the board drives.
        int inputs() const { return (payload[0] | payload[1] << 8) & kWordMask; }
        int outputs() const { return (payload[2] | payload[3] << 8) & kWordMask; }
        // Auxiliary replies: one little-endian 32-bit word.
        uint32_t word() const
        {
            return uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16
                   | uint32_t(payload[3]) << 24;
        }
    };

    static uint8_t checksum(const uint8_t *data, size_t n);
    // Writes one host frame into out[0..5].
    static void encodeHostFrame(uint8_t command, uint16_t value, uint8_t *out);
    // Writes one board frame into out[0..7] (used by simulators and tests).
    static void encodeBoardFrame(uint8_t type, const uint8_t payload[4], uint8_t *out);

    // Appends received bytes; returns how many were kept (the rest did not fit and is lost).
    int append(const uint8_t *data, int n);
    // Takes the next valid frame from the buffer, skipping bytes that cannot start one.
    // Returns false when fewer than 8 bytes are left; those stay for the next append.
    bool next(BoardFrame &frame);
    void clear();

    int pending() const { return m_fill - m_pos; }
    // Counters for diagnostics: bytes skipped while resynchronising, bytes dropped on overflow.
    uint64_t skippedBytes() const { return m_skipped; }
    uint64_t droppedBytes() const { return m_dropped; }

private:
    void compact();

    uint8_t m_buf[kBufferSize];
    int m_fill = 0;  // bytes held
    int m_pos = 0;   // first unparsed byte
    uint64_t m_skipped = 0;
    uint64_t m_dropped = 0;
};
