#include "serial/frame_decoder.h"

#include "app/text_to_int.h"

#include <QtGlobal>

#include <algorithm>

namespace {

std::span<const uint8_t> lastBytes(std::span<const uint8_t> chunk) {
    if (chunk.size() > FrameBuffer::kCapacity)
        return chunk.subspan(chunk.size() - FrameBuffer::kCapacity);
    return chunk;
}

std::vector<uint8_t> copyOf(std::span<const uint8_t> bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

const std::string kCrLf = "\r\n";

// Length of the longest end of `bytes` that is the start of `head` without
// being all of it: the first bytes of a head mark whose rest is still to come.
size_t headStartAtEnd(std::span<const uint8_t> bytes, std::span<const uint8_t> head) {
    if (head.empty())
        return 0;
    for (size_t k = std::min(head.size() - 1, bytes.size()); k > 0; --k)
        if (std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(k),
                       bytes.end() - static_cast<std::ptrdiff_t>(k)))
            return k;
    return 0;
}

} // namespace

void FrameBuffer::append(std::span<const uint8_t> chunk) {
    chunk = lastBytes(chunk);
    if (m_bytes.size() + chunk.size() > kCapacity)
        m_bytes.clear();
    m_bytes.insert(m_bytes.end(), chunk.begin(), chunk.end());
}

void FrameBuffer::extend(std::span<const uint8_t> chunk) {
    m_bytes.insert(m_bytes.end(), chunk.begin(), chunk.end());
}

void FrameBuffer::restartWith(std::span<const uint8_t> chunk) {
    chunk = lastBytes(chunk);
    m_bytes.assign(chunk.begin(), chunk.end());
}

void FrameBuffer::dropFront(size_t count) {
    m_bytes.erase(m_bytes.begin(),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_bytes.size())));
}

std::optional<size_t> findBytes(std::span<const uint8_t> buffer,
                                std::span<const uint8_t> sequence) {
    if (sequence.empty() || buffer.size() < sequence.size())
        return std::nullopt;
    const auto it = std::search(buffer.begin(), buffer.end(), sequence.begin(), sequence.end());
    if (it == buffer.end())
        return std::nullopt;
    return static_cast<size_t>(it - buffer.begin());
}

std::optional<std::vector<uint8_t>> parseMarkText(std::string_view text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size() && bytes.size() < kMaxMarkLength; i += 2) {
        const auto value = tryHexTextToInt(text.substr(i, 2));
        if (!value)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*value));
    }
    return bytes;
}

std::optional<FormFailure> applyAnalysisSettings(const AnalysisForm& form,
                                                 AnalysisSettings& settings) {
    if (form.rbDataNormal) {
        settings.dataMode = DataMode::Plain;
    } else if (form.rbMultiVars) {
        settings.dataMode = DataMode::VariableGroup;
        settings.stringValues = form.cbVarFixLength;
        if (settings.stringValues)
            settings.varSeparator =
                (form.leVarSplit.empty() || form.leVarSplit == "\n") ? kCrLf : form.leVarSplit;
    } else {
        settings.dataMode = DataMode::MemoryMap;
    }

    const auto start = tryHexTextToInt(form.leMemStart);
    if (!start)
        return FormFailure{QT_TRANSLATE_NOOP("SerialMessages", "错误的起始地址!请用十六进制表示!"),
                           "leMemStart"};
    settings.memMapStart = *start;

    settings.fixedLength = form.cbMemFixLength;
    if (settings.fixedLength) {
        const auto count = tryTextToInt(form.edMemFixLength);
        if (!count)
            return FormFailure{
                QT_TRANSLATE_NOOP("SerialMessages", "数据长度错!十六进制前面加'0x'表示!"),
                "edMemFixLength"};
        if (*count == 0)
            return FormFailure{QT_TRANSLATE_NOOP("SerialMessages", "数据长度不能为0!"),
                               "edMemFixLength"};
        settings.fixedCount = static_cast<uint32_t>(*count);
        return std::nullopt;
    }

    if (!form.leMemHead.empty()) {
        const auto head = parseMarkText(form.leMemHead);
        if (!head)
            return FormFailure{
                QT_TRANSLATE_NOOP("SerialMessages", "错误的块首标志!请用十六进制表示!"),
                "leMemHead"};
        settings.headMark = *head;
    }
    if (!form.leMemEnd.empty()) {
        const auto end = parseMarkText(form.leMemEnd);
        if (!end)
            return FormFailure{
                QT_TRANSLATE_NOOP("SerialMessages", "错误的块尾标志!请用十六进制表示!"),
                "leMemEnd"};
        settings.endMark = *end;
    }
    return std::nullopt;
}

std::vector<ReceivedBlock> FrameDecoder::receive(std::span<const uint8_t> chunk,
                                                 const AnalysisSettings& settings,
                                                 bool interactive) {
    if (settings.dataMode == DataMode::Plain) {
        // Plain data keeps nothing between chunks and is shown as it came.
        receivePlain();
        return {ReceivedBlock{copyOf(chunk), false}};
    }
    // The link hands over at most one buffer's worth at a time; anything
    // larger is taken as several chunks so no byte is skipped.
    std::vector<ReceivedBlock> out;
    do {
        const auto slice = chunk.first(std::min(chunk.size(), FrameBuffer::kCapacity));
        auto blocks = receiveSlice(slice, settings, interactive);
        out.insert(out.end(), std::make_move_iterator(blocks.begin()),
                   std::make_move_iterator(blocks.end()));
        chunk = chunk.subspan(slice.size());
    } while (!chunk.empty());
    return out;
}

std::vector<ReceivedBlock> FrameDecoder::receiveSlice(std::span<const uint8_t> chunk,
                                                      const AnalysisSettings& settings,
                                                      bool interactive) {
    if (settings.dataMode == DataMode::MemoryMap && settings.fixedLength)
        return takeCounted(chunk, settings.fixedCount, settings.headMark, interactive);
    if (settings.dataMode == DataMode::MemoryMap) {
        // Restarting the buffer before the search would throw away the
        // unfinished frame in front of a full chunk together with the rest
        // of it at the chunk's start: search first, then trim.
        m_buffer.extend(chunk);
        auto out = extractFrame(settings, interactive);
        trimUnfinished(settings.headMark);
        return out;
    }
    if (settings.dataMode == DataMode::VariableGroup && !settings.stringValues &&
        settings.groupFrameLength > 0)
        return takeCounted(chunk, settings.groupFrameLength, settings.headMark, interactive);
    m_buffer.append(chunk);
    if (settings.dataMode == DataMode::VariableGroup && settings.stringValues) {
        const std::string text = splitTextValues(m_buffer, settings.varSeparator);
        if (text.empty())
            return {};
        return {ReceivedBlock{std::vector<uint8_t>(text.begin(), text.end()), false}};
    }
    return extractFrame(settings, interactive);
}

std::vector<ReceivedBlock> FrameDecoder::takeCounted(std::span<const uint8_t> chunk, size_t count,
                                                     std::span<const uint8_t> head,
                                                     bool interactive) {
    std::vector<ReceivedBlock> out;
    const size_t need = head.size() + count;
    if (count == 0)
        return out;
    m_buffer.extend(chunk);
    const auto bytes = m_buffer.bytes();
    size_t pos = 0;
    for (;;) {
        auto rest = bytes.subspan(pos);
        if (!head.empty()) {
            const auto at = findBytes(rest, head);
            if (!at) {
                // Nothing before a head belongs to a frame; a head's first
                // bytes at the end wait for the rest.
                pos = bytes.size() - headStartAtEnd(rest, head);
                break;
            }
            pos += *at;
            rest = bytes.subspan(pos);
        }
        if (rest.size() < need)
            break;
        out.push_back({copyOf(rest.subspan(head.size(), count)), true});
        if (!interactive)
            m_newFrame = true;
        pos += need;
    }
    m_buffer.dropFront(pos);
    if (m_buffer.size() > kMaxCountedFrame)
        m_buffer.clear();
    return out;
}

void FrameDecoder::trimUnfinished(std::span<const uint8_t> head) {
    const auto bytes = m_buffer.bytes();
    if (bytes.size() <= FrameBuffer::kCapacity)
        return;
    // No frame ends in here: keep the first head that leaves a buffer's
    // worth at most, else a head mark's first bytes at the very end.
    const size_t from = bytes.size() - FrameBuffer::kCapacity;
    if (const auto at = findBytes(bytes.subspan(from), head))
        m_buffer.dropFront(from + *at);
    else
        m_buffer.dropFront(bytes.size() - headStartAtEnd(bytes, head));
}

void FrameDecoder::collectForAnswer(std::span<const uint8_t> chunk, bool lineIdle) {
    if (lineIdle)
        m_buffer.restartWith(chunk);
    else
        m_buffer.append(chunk);
}

std::vector<ReceivedBlock> FrameDecoder::extractFrame(const AnalysisSettings& settings,
                                                      bool interactive) {
    std::vector<ReceivedBlock> out;
    const auto& head = settings.headMark;
    const auto& endMark = settings.endMark;
    const size_t headLength = head.size();
    const size_t endLength = endMark.size();

    if (settings.dataMode != DataMode::MemoryMap || settings.fixedLength) {
        // No search: the block is the frame, behind a head mark's length.
        const auto bytes = m_buffer.bytes();
        if (bytes.size() >= headLength) {
            out.push_back({copyOf(bytes.subspan(headLength)), true});
            if (!interactive)
                m_newFrame = true;
        }
        m_buffer.clear();
        return out;
    }

    bool first = true;
    while (!m_buffer.empty()) {
        const auto bytes = m_buffer.bytes();
        std::optional<size_t> start = headLength > 0 ? findBytes(bytes, head) : size_t{0};
        std::optional<size_t> end = endLength > 0 ? findBytes(bytes, endMark) : bytes.size();
        if (start && end && *end < *start + headLength) {
            // An end mark in front of the head closes an earlier frame; the
            // frame that starts at the head ends at the next end mark behind it.
            const auto later = findBytes(bytes.subspan(*start + headLength), endMark);
            end = later ? std::optional<size_t>(*start + headLength + *later) : std::nullopt;
        }
        if (start && end) {
            out.push_back(
                {copyOf(bytes.subspan(*start + headLength, *end - *start - headLength)), true});
            if (!interactive)
                m_newFrame = true;
            m_buffer.dropFront(*end + endLength);
            first = false;
            continue;
        }
        // Behind a frame taken from this chunk, whatever is left waits for
        // the next chunk as it is.
        if (!first)
            break;
        if (start)
            m_buffer.dropFront(*start);
        else if (end)
            m_buffer.dropFront(*end + endLength);
        else {
            // A head mark cut off at the end waits for its rest.
            const size_t shown = bytes.size() - headStartAtEnd(bytes, head);
            if (shown > 0)
                out.push_back({copyOf(bytes.first(shown)), false});
            m_buffer.dropFront(shown);
        }
        break;
    }
    return out;
}

std::string splitTextValues(FrameBuffer& buffer, std::string_view separator) {
    const auto bytes = buffer.bytes();
    const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    const std::string text(bytes.begin(), zero);
    if (separator.empty() || separator == kCrLf) {
        buffer.clear();
        return text;
    }

    std::string out;
    size_t from = 0;
    size_t restStart = 0; // in `text`: behind the last separator
    size_t outKept = 0;   // in `out`: up to and including the last CR LF put in
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, from)) {
        out.append(text, from, at - from);
        out += kCrLf;
        from = at + separator.size();
        restStart = from;
        outKept = out.size();
    }
    out.append(text, from, std::string::npos);

    // A separator cut off at the end of the chunk: the value in front of it
    // waits for the rest (all of the text while no whole separator came yet).
    if (restStart < text.size() && separator.find(text.back()) != std::string_view::npos) {
        const std::string rest = text.substr(restStart);
        buffer.restartWith(std::span(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()));
        return out.substr(0, outKept);
    }
    buffer.clear();
    return out;
}
