// libFuzzer target for the board frame codec: the input is cut into reads of varying size and
// fed to the codec; every frame it returns, what it keeps and what it drops are compared with
// a plain reference model of the same rules. Any difference or a broken bound aborts.
#include "io/boardframecodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Frame {
    uint8_t bytes[8];
};

// The rules written the simplest way: a byte vector of at most 1024 bytes.
class Reference {
public:
    void append(const uint8_t *d, size_t n, std::vector<Frame> &out)
    {
        const size_t room = 1024 - buf.size();
        const size_t kept = n < room ? n : room;
        dropped += n - kept;
        buf.insert(buf.end(), d, d + kept);
        size_t pos = 0;
        while (buf.size() - pos >= 8) {
            const uint8_t *p = buf.data() + pos;
            unsigned s = 0;
            for (int i = 0; i < 6; ++i)
                s += p[i];
            if (p[0] == 0x5F && p[6] == (s & 0xFF) && p[7] == 0xF5) {
                Frame f;
                std::memcpy(f.bytes, p, 8);
                out.push_back(f);
                pos += 8;
            } else {
                ++pos;
            }
        }
        buf.erase(buf.begin(), buf.begin() + static_cast<long>(pos));
    }
    std::vector<uint8_t> buf;
    uint64_t dropped = 0;
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the read sizes; the rest is the line.
    uint32_t seed = data[0] | uint32_t(data[1]) << 8 | 0x10000u;
    data += 2;
    size -= 2;

    BoardFrameCodec codec;
    Reference ref;
    size_t pos = 0;
    while (pos < size) {
        seed = seed * 1103515245u + 12345u;
        size_t n = (seed >> 16) % 1100 + 1;  // sometimes more than the buffer holds
        if (n > size - pos)
            n = size - pos;
        std::vector<Frame> expected;
        ref.append(data + pos, n, expected);

        const int kept = codec.append(data + pos, static_cast<int>(n));
        check(kept >= 0 && static_cast<size_t>(kept) <= n);
        std::vector<Frame> got;
        BoardFrameCodec::BoardFrame f;
        while (codec.next(f)) {
            Frame g;
            BoardFrameCodec::encodeBoardFrame(f.type, f.payload, g.bytes);
            got.push_back(g);
            check(f.inputs() <= BoardFrameCodec::kWordMask && f.outputs() <= BoardFrameCodec::kWordMask);
        }
        check(got.size() == expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            check(std::memcmp(got[i].bytes, expected[i].bytes, 8) == 0);
        check(codec.pending() >= 0 && codec.pending() < BoardFrameCodec::kBoardFrameSize);
        check(static_cast<size_t>(codec.pending()) == ref.buf.size());
        check(codec.droppedBytes() == ref.dropped);
        pos += n;
    }
    return 0;
}
