#pragma once

// The wire between the capture agent and its client: one end of a socket pair
// that the client made, the agent's standard input and output; requests and
// replies framed by the headers below (host byte order, both ends
// run on the same machine). The request codes and the layouts of the port
// selection, the filter and the records are the ones the port monitor page
// sends and parses.

#include <cstddef>
#include <cstdint>

namespace portmon {

// Request codes.
inline constexpr uint32_t kStartCapture = 0x83070000;
inline constexpr uint32_t kStopCapture = 0x83070004;
inline constexpr uint32_t kDiscardRecords = 0x83070008;
inline constexpr uint32_t kFetchRecords = 0x8307000F;
inline constexpr uint32_t kSetFilter = 0x83070010;
inline constexpr uint32_t kSelectSerialPorts = 0x83070028;
inline constexpr uint32_t kSelectParallelPorts = 0x8307002C;
inline constexpr uint32_t kDataFormat = 0x83070038;
inline constexpr uint32_t kDataLength = 0x83070040;

inline constexpr size_t kPortCount = 32;
inline constexpr size_t kPortNameSize = 256;
// Mask, then 32 port names, then 32 device names.
inline constexpr size_t kPortSelectionSize = 4 + 2 * kPortCount * kPortNameSize;
inline constexpr size_t kFilterTextSize = 128;
// Include text, exclude text, record-reads byte, record-writes byte.
inline constexpr size_t kFilterRecordSize = 2 * kFilterTextSize + 2;
inline constexpr size_t kFetchBufferSize = 65528;
inline constexpr uint32_t kMaxDataLength = 8192;

// Record: sequence number (4), kind byte (1), UTC file time (8), text + NUL.
inline constexpr size_t kRecordHeaderSize = 13;
// Where the record after one with a text of textLength characters starts.
constexpr size_t recordStride(size_t textLength) {
    return kRecordHeaderSize + ((textLength + 4) & ~size_t{3});
}

// The byte at offset 4 of a record.
enum RecordKind : uint8_t { kRecordRequest = 0, kRecordCompletion = 1, kRecordNotice = 2 };

inline constexpr uint32_t kRequestMagic = 0x5a504d31; // "ZPM1"
// Largest request input accepted; the port selection is the biggest.
inline constexpr uint32_t kMaxRequestInput = kPortSelectionSize;

struct RequestHeader {
    uint32_t magic;
    uint32_t code;
    uint32_t inputLength; // bytes of input following the header
};

struct ReplyHeader {
    int32_t error;         // 0 = success, else an errno value
    uint32_t outputLength; // bytes of output following the header
};

// Once capture is set up the agent first sends a greeting: a reply header
// with error 0 and no output. When it cannot serve (another user at the other
// end, the kernel refused the programs) the greeting carries an errno value
// and the reason as text, and the agent ends.
inline constexpr uint32_t kMaxGreetingText = 4096;

// The answer to a port selection: the 32-bit mask of the ports being watched,
// then one line "INDEX<TAB>REASON\n" for each wanted port that is not.

static_assert(sizeof(RequestHeader) == 12 && sizeof(ReplyHeader) == 8);

} // namespace portmon
