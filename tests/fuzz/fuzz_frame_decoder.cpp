// Frame search of the serial terminal's memory-map mode over arbitrary
// received bytes. The input gives the head and end marks, then chunks, each
// led by its length byte.

#include "serial/frame_decoder.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<uint8_t> take(const uint8_t*& p, const uint8_t* end, size_t n) {
    n = std::min<size_t>(n, static_cast<size_t>(end - p));
    std::vector<uint8_t> out(p, p + n);
    p += n;
    return out;
}

bool contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* const end = data + size;
    if (size < 2)
        return 0;
    const size_t headLength = 1 + p[0] % kMaxMarkLength;
    const size_t endLength = 1 + p[1] % kMaxMarkLength;
    p += 2;

    AnalysisSettings settings;
    settings.dataMode = DataMode::MemoryMap;
    settings.headMark = take(p, end, headLength);
    settings.endMark = take(p, end, endLength);
    if (settings.headMark.size() != headLength || settings.endMark.size() != endLength)
        return 0;

    FrameDecoder decoder;
    std::vector<uint8_t> received;
    while (p < end) {
        const size_t length = static_cast<size_t>(*p++) * 16 + 1;
        const std::vector<uint8_t> chunk = take(p, end, length);
        received.insert(received.end(), chunk.begin(), chunk.end());
        for (const ReceivedBlock& block : decoder.receive(chunk, settings, false)) {
            if (!block.frame)
                continue;
            // A frame is what lay between a head and an end mark on the line.
            std::vector<uint8_t> framed = settings.headMark;
            framed.insert(framed.end(), block.bytes.begin(), block.bytes.end());
            framed.insert(framed.end(), settings.endMark.begin(), settings.endMark.end());
            FUZZ_CHECK(contains(received, framed));
        }
        FUZZ_CHECK(decoder.buffer().size() <= FrameBuffer::kCapacity);
    }
    return 0;
}
