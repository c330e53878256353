#pragma once

#include "serial/form_failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bytes received and not yet consumed. A chunk that would overflow the buffer
// empties it first: old partial data is lost, never overrun. The mark search
// instead takes the frames out first and then keeps what can still become a
// frame (see FrameDecoder).
class FrameBuffer {
public:
    static constexpr size_t kCapacity = 2048;

    std::span<const uint8_t> bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    void clear() { m_bytes.clear(); }
    // Appends `chunk`; restarts the buffer when both would not fit. A chunk
    // larger than the capacity keeps only its last kCapacity bytes.
    void append(std::span<const uint8_t> chunk);
    // Appends `chunk` whole; the caller brings the buffer back within
    // kCapacity before the next chunk.
    void extend(std::span<const uint8_t> chunk);
    // The buffer becomes `chunk` alone (its last kCapacity bytes at most).
    void restartWith(std::span<const uint8_t> chunk);
    // Drops the first `count` bytes (all of them when count >= size()).
    void dropFront(size_t count);

private:
    std::vector<uint8_t> m_bytes;
};

// Position of the first occurrence of `sequence` in `buffer`. An empty
// sequence and a buffer shorter than the sequence are found nowhere.
std::optional<size_t> findBytes(std::span<const uint8_t> buffer, std::span<const uint8_t> sequence);

enum class DataMode { Plain = 0, VariableGroup = 2, MemoryMap = 3 };

constexpr size_t kMaxMarkLength = 8;

// What Apply takes effect with; nothing else is read while receiving.
struct AnalysisSettings {
    DataMode dataMode = DataMode::Plain;
    int32_t memMapStart = 0;
    bool fixedLength = false;
    uint32_t fixedCount = 0;
    std::vector<uint8_t> headMark;
    std::vector<uint8_t> endMark;
    bool stringValues = false;
    std::string varSeparator;
    // Bytes of a binary variable-group frame, from the variables' offsets
    // and sizes (not from Apply); 0 takes each chunk as one frame.
    size_t groupFrameLength = 0;
};

// A mark text cut into pairs of hexadecimal digits from the left, a last
// single digit read alone ("A55" gives A5 05); at most kMaxMarkLength bytes,
// characters beyond them are not read. nullopt when a pair is not hexadecimal.
std::optional<std::vector<uint8_t>> parseMarkText(std::string_view text);

// The controls Apply reads, by their names on the page.
struct AnalysisForm {
    bool rbDataNormal = true; // else rbMultiVars, else memory map
    bool rbMultiVars = false;
    bool cbVarFixLength = true; // values are text
    std::string leVarSplit;
    std::string leMemStart;
    bool cbMemFixLength = false;
    std::string edMemFixLength;
    std::string leMemHead;
    std::string leMemEnd;
};

// Reads the form into `settings` step by step; a failing step ends it and
// keeps what the earlier steps set.
std::optional<FormFailure> applyAnalysisSettings(const AnalysisForm& form,
                                                 AnalysisSettings& settings);

// A block for the receive view: a frame's payload (frame = true, its
// variables are decoded), or bytes shown as they came.
struct ReceivedBlock {
    std::vector<uint8_t> bytes;
    bool frame = false;
    bool operator==(const ReceivedBlock&) const = default;
};

// Cuts frames out of the received bytes in memory-map and variable-group
// modes, and collects bursts for the slave answer check.
class FrameDecoder {
public:
    // One received chunk; returns what to show, in order. In text
    // variable-group mode the one block holds text; plain data comes back as
    // it is.
    std::vector<ReceivedBlock> receive(std::span<const uint8_t> chunk,
                                       const AnalysisSettings& settings, bool interactive);

    // Plain data keeps nothing between chunks.
    void receivePlain() { m_buffer.clear(); }

    // Collection of a burst for the answer table: a chunk after a quiet line
    // starts a new burst.
    void collectForAnswer(std::span<const uint8_t> chunk, bool lineIdle);

    // Longest frame counted by bytes that is collected; the bytes of a longer
    // one are dropped.
    static constexpr size_t kMaxCountedFrame = size_t{1} << 20;

    // Takes every complete frame the buffer holds. Without a mark search
    // (variable group without a frame length) the whole buffer is one frame.
    std::vector<ReceivedBlock> extractFrame(const AnalysisSettings& settings, bool interactive);

    // Set when a frame was taken outside interactive mode; the receive view
    // clears it when it starts a new dump.
    bool newFrame() const { return m_newFrame; }
    void clearNewFrame() { m_newFrame = false; }

    FrameBuffer& buffer() { return m_buffer; }
    const FrameBuffer& buffer() const { return m_buffer; }

private:
    std::vector<ReceivedBlock> receiveSlice(std::span<const uint8_t> chunk,
                                            const AnalysisSettings& settings, bool interactive);
    // Frames of `count` bytes each, behind `head` when one is set, cut out of
    // the byte stream however it was divided into chunks.
    std::vector<ReceivedBlock> takeCounted(std::span<const uint8_t> chunk, size_t count,
                                           std::span<const uint8_t> head, bool interactive);
    // After the mark search: a buffer grown beyond kCapacity keeps only the
    // unfinished frame that still fits, from its head mark on.
    void trimUnfinished(std::span<const uint8_t> head);

    FrameBuffer m_buffer;
    bool m_newFrame = false;
};

// Text variable group: the buffer as text up to its first zero byte, each
// separator replaced by CR LF. A separator cut off at the end of the chunk
// keeps the text behind the last whole separator in the buffer for the next
// chunk; otherwise the buffer is emptied. Returns the text to show.
std::string splitTextValues(FrameBuffer& buffer, std::string_view separator);
