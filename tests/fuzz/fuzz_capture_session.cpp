// The capture agent's request handling over arbitrary requests and kernel
// events: each input is a stream of steps, a request (code, input) or an
// event with arbitrary fields. Answers must stay within the protocol: known
// errors, selections no wider than asked, fetches of whole records that fit
// the client's buffer.

#include "portmon/agent/capture_server.h"
#include "portmon/capture_client.h"
#include "portmon/capture_records.h"
#include "portmon/protocol.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <unistd.h>
#include <vector>

namespace {

// Events come from the input, not from the kernel.
class StepSource : public portmon::CaptureSource {
public:
    // No descriptor to poll: events reach the session only through drain.
    int eventFd() const override { return -1; }
    // Hands over queued events in order and empties the queue, so each event is delivered once.
    void drain(const std::function<void(const pm_event&)>& sink) override {
        while (!events.empty()) {
            sink(events.front());
            events.pop_front();
        }
    }
    // Always accepts and records the list, so eventFrom can name watched devices.
    bool watch(const std::vector<uint32_t>& devices, std::string&) override {
        watched = devices;
        return true;
    }
    void setDataLength(uint32_t) override {}
    void setEnabled(bool) override {}
    // Grows from the input in the main loop, never by itself.
    uint64_t droppedEvents() override { return dropped; }

    std::deque<pm_event> events;
    std::vector<uint32_t> watched;
    uint64_t dropped = 0;
};

// Reads the fuzz input front to back. Past the end, every read gives zero and bytes() gives fewer
// bytes or none, so an input of any length is a complete step stream.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    uint32_t u16() { return uint32_t(byte()) | uint32_t(byte()) << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    std::vector<uint8_t> bytes(size_t n) {
        // Clamped to the bytes left, so a request for more returns only what remains.
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The known request codes. A step picks one by index, while steps divisible by 5 send an arbitrary
// 32-bit code instead.
constexpr uint32_t kCodes[] = {
    portmon::kStartCapture,        portmon::kStopCapture, portmon::kDiscardRecords,
    portmon::kFetchRecords,        portmon::kSetFilter,   portmon::kSelectSerialPorts,
    portmon::kSelectParallelPorts, portmon::kDataFormat,  portmon::kDataLength};

// A request's input: often the size the request expects, with names that
// may be paths.
std::vector<uint8_t> requestInput(Reader& in, uint32_t code) {
    // A shape that is a multiple of 4 sends raw bytes of any length. Otherwise most codes get
    // input of the form they expect.
    const uint8_t shape = in.byte();
    if (code == portmon::kSelectSerialPorts || code == portmon::kSelectParallelPorts) {
        if (shape % 4 == 0)
            return in.bytes(in.u16());
        // A 4-byte mask, then one name slot of kPortNameSize per port from offset 4. Each name
        // takes 0 to 39 input bytes.
        std::vector<uint8_t> selection(portmon::kPortSelectionSize, 0);
        const uint32_t mask = in.u32();
        std::memcpy(selection.data(), &mask, 4);
        const size_t ports = in.byte() % (portmon::kPortCount + 1);
        for (size_t i = 0; i < ports; ++i) {
            const auto name = in.bytes(in.byte() % 40);
            std::copy(name.begin(), name.end(),
                      selection.begin() + 4 + long(i * portmon::kPortNameSize));
        }
        return selection;
    }
    // Zero-padded to the record size even when the input runs out first.
    if (code == portmon::kSetFilter && shape % 4 != 0) {
        auto filter = in.bytes(portmon::kFilterRecordSize);
        filter.resize(portmon::kFilterRecordSize);
        return filter;
    }
    if ((code == portmon::kDataFormat || code == portmon::kDataLength) && shape % 4 != 0)
        return portmon::encodeValue(in.u32());
    // Any other request gets 0 to 15 raw bytes.
    return in.bytes(shape % 16);
}

// Several fields are cut to small ranges (tid below 8, op below 9, phase below 4) so the same
// values recur often. data_len can exceed PM_MAX_DATA by up to 99, while at most 64 data bytes are
// filled.
pm_event eventFrom(Reader& in, const StepSource& source) {
    pm_event e{};
    e.time_ns = in.u32();
    e.tgid = in.u16();
    e.tid = in.byte() % 8;
    const uint8_t which = in.byte();
    // When devices are watched and which is odd, the event names one of them, indexed by which.
    // Otherwise the device is arbitrary.
    e.dev = !source.watched.empty() && which % 2 ? source.watched[which % source.watched.size()]
                                                 : in.u32();
    e.op = in.byte() % 9;
    e.phase = in.byte() % 4;
    e.arg_valid = in.byte();
    e.result = int32_t(in.u32());
    e.arg_value = in.u32();
    // The 0x5400 bits are always set in cmd.
    e.cmd = in.u16() | 0x5400;
    e.data_len = in.u16() % (PM_MAX_DATA + 100);
    e.full_len = in.u32();
    const auto comm = in.bytes(sizeof e.comm);
    std::copy(comm.begin(), comm.end(), e.comm);
    const auto arg = in.bytes(PM_ARG_SIZE);
    std::copy(arg.begin(), arg.end(), e.arg);
    const auto data = in.bytes(std::min<size_t>(e.data_len, 64));
    std::copy(data.begin(), data.end(), e.data);
    return e;
}

} // namespace

// A step divisible by 3 queues an event, and an odd one also adds itself to the dropped count:
// step 9 queues an event and adds 9. Any other step sends one request and checks the answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    StepSource source;
    portmon::CaptureSession session(source, getuid());
    std::vector<uint8_t> output;
    while (!in.empty()) {
        const uint8_t step = in.byte();
        if (step % 3 == 0) {
            source.events.push_back(eventFrom(in, source));
            if (step % 2)
                source.dropped += step;
            continue;
        }
        const uint32_t code = step % 5 == 0 ? in.u32() : kCodes[in.byte() % std::size(kCodes)];
        const std::vector<uint8_t> input = requestInput(in, code);
        // output is the same vector on every call, so each check sees only what this call left in
        // it.
        const int error = session.handle(code, input, output);
        FUZZ_CHECK(error == 0 || error == EINVAL || error == ENOTTY || error == EIO);
        if (error != 0) {
            FUZZ_CHECK(output.empty());
            continue;
        }
        if (code == portmon::kFetchRecords) {
            // A fetch must fit the client's buffer and consist of whole records that account for
            // every byte.
            FUZZ_CHECK(output.size() <= portmon::kFetchBufferSize);
            // Whole records only: they account for every byte.
            size_t end = 0;
            for (const auto& r : portmon::parseRecords(output))
                end += portmon::recordStride(r.text.size());
            FUZZ_CHECK(end == output.size());
        } else if (code == portmon::kSelectSerialPorts || code == portmon::kSelectParallelPorts) {
            // The watched mask may not exceed the requested one. A port may carry a reason only if
            // it was requested and is not watched.
            const portmon::Selection answer = portmon::decodeSelection(output);
            FUZZ_CHECK(answer.error == 0);
            uint32_t wanted;
            std::memcpy(&wanted, input.data(), 4);
            FUZZ_CHECK((answer.watched & ~wanted) == 0);
            for (size_t i = 0; i < portmon::kPortCount; ++i)
                FUZZ_CHECK(answer.reasons[i].empty() ||
                           ((wanted >> i) & 1 && !((answer.watched >> i) & 1)));
        } else {
            // Every other request succeeds with no output.
            FUZZ_CHECK(output.empty());
        }
    }
    return 0;
}
