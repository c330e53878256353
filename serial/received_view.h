#pragma once

#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <span>
#include <string>

// What one received block does to the receive memo and to the history file.
struct ReceivedUpdate {
    // Empty the memo before appending.
    bool clearFirst = false;
    // Text to append at the end of the memo; line breaks are '\n'.
    QString append;
    // Data of the block's "Received:  " record (raw bytes, CR LF between hex
    // dump rows); empty when the caller did not ask for a record.
    std::string record;
};

// The receive memo as the terminal fills it: text up to the first zero byte,
// or a hex dump of 16-byte aligned rows whose last row stays open for the next
// block. It keeps a model of the memo (its line count and whether it is empty)
// so that the line limit needs no look at the widget; the page applies each
// update and calls clear() whenever it empties the memo itself.
class ReceivedView {
public:
    // The hex dump's first line, followed by a line break in the memo.
    static const char kDumpHeader[];
    // A longer line is broken in the memo (not in the history), so that text
    // without line breaks keeps the memo bounded and cheap to lay out.
    static constexpr int32_t kMaxLineLength = 1000;

    // `initialText` is what the memo shows before the first block.
    explicit ReceivedView(const QString& initialText = {});

    void setMaxLines(int32_t maxLines) { m_maxLines = maxLines; }
    // Text blocks are decoded with the converter of this name from now on.
    void setEncoding(const char* converterName) { m_decoder = QStringDecoder(converterName); }
    int32_t maxLines() const { return m_maxLines; }

    // The memo was emptied.
    void clear();
    // The next hex dump byte starts a fresh dump (a frame was taken).
    void startNewFrame() { m_newFrame = true; }

    // Text: the block up to its first zero byte. `clearFirst` empties the memo
    // before anything else; a memo holding the line limit is emptied too.
    ReceivedUpdate showText(std::span<const uint8_t> block, bool clearFirst, bool withRecord);
    // Hex dump; a fresh dump's first row is for `startAddress`.
    ReceivedUpdate showHexDump(std::span<const uint8_t> block, uint32_t startAddress,
                               bool withRecord);

    // Lines the memo holds: line breaks, plus one for a non-empty last line.
    int32_t lineCount() const { return m_breaks + (m_lastLineEmpty ? 0 : 1); }
    bool isEmpty() const { return m_breaks == 0 && m_lastLineEmpty; }
    uint32_t dumpAddress() const { return m_dumpAddress; }

private:
    void appendDisplay(ReceivedUpdate& update, const QString& text);
    void restart(ReceivedUpdate& update);

    int32_t m_maxLines = 60;
    int32_t m_breaks = 0;
    int32_t m_lineLength = 0; // characters of the last line
    bool m_lastLineEmpty = true;
    // The memo's text ends with a CR shown as a break: an LF that follows in
    // the next block belongs to it.
    bool m_afterCr = false;
    bool m_newFrame = false;
    uint32_t m_dumpAddress = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
