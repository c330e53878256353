/*
 * Turns received blocks into ReceivedUpdate values for the receive memo and keeps a small model of
 * that memo: break count, length of the last line, whether it is empty, and a pending CR. The
 * model lets the line limit be checked without reading the widget. showText decodes text and folds
 * CR, LF and CR LF into '\n'. showHexDump writes rows of hex cells and carries the next byte's
 * address across calls in m_dumpAddress. Both send their output through appendDisplay, which
 * updates the model and splits long lines, and restart, which marks the update as emptying the
 * memo and resets the model.
 */
#include "serial/received_view.h"

#include <algorithm>

const char ReceivedView::kDumpHeader[] =
    "           0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F ";

namespace {

const char kDigits[] = "0123456789ABCDEF";

// "0000ABCD: " and three blanks for each cell missing before `address` in
// its 16-byte range.
std::string rowStart(uint32_t address) {
    // Fills the 8 hex digits from the lowest nibble backwards, so 0xABCD gives "0000ABCD". The
    // address is printed as given, and beginRow adds the blanks.
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, address >>= 4)
        s[static_cast<size_t>(i)] = kDigits[address & 0xF];
    return s;
}

} // namespace

// The initial text only seeds the line model. Its update is dropped because the memo already shows
// that text.
ReceivedView::ReceivedView(const QString& initialText) {
    if (!initialText.isEmpty()) {
        ReceivedUpdate ignored;
        appendDisplay(ignored, initialText);
    }
}

// m_newFrame and m_dumpAddress are kept. The model is now empty, so the next hex byte starts a
// fresh dump anyway.
void ReceivedView::clear() {
    m_breaks = 0;
    m_lastLineEmpty = true;
    m_lineLength = 0;
    m_afterCr = false;
}

void ReceivedView::appendDisplay(ReceivedUpdate& update, const QString& text) {
    qsizetype from = 0; // start of what is still to be appended as it is
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++m_breaks;
            m_lastLineEmpty = true;
            m_lineLength = 0;
            continue;
        }
        // Text without line breaks is shown in lines of kMaxLineLength, each
        // counted against the line limit.
        if (m_lineLength >= kMaxLineLength && !c.isLowSurrogate()) {
            update.append += QStringView(text).sliced(from, i - from);
            update.append += QLatin1Char('\n');
            from = i;
            ++m_breaks;
            m_lineLength = 0;
        }
        m_lastLineEmpty = false;
        ++m_lineLength;
    }
    update.append += QStringView(text).sliced(from);
}

void ReceivedView::restart(ReceivedUpdate& update) {
    update.clearFirst = true;
    update.append.clear();
    clear();
}

ReceivedUpdate ReceivedView::showText(std::span<const uint8_t> block, bool clearFirst,
                                      bool withRecord) {
    ReceivedUpdate update;
    // A memo already at the limit is emptied before this block, so one block can still exceed the
    // limit. The check is made again on the next call.
    if (clearFirst || lineCount() >= m_maxLines)
        restart(update);

    // Everything from the first zero byte on is dropped, from the record as well as from the memo.
    const auto zero = std::find(block.begin(), block.end(), uint8_t{0});
    const auto length = static_cast<size_t>(zero - block.begin());
    const QByteArrayView bytes(reinterpret_cast<const char*>(block.data()),
                               static_cast<qsizetype>(length));
    if (withRecord)
        update.record.assign(reinterpret_cast<const char*>(block.data()), length);

    // The memo knows one kind of break: CR LF, a lone CR and a lone LF each
    // become one, also when CR and LF arrive in different blocks.
    const QString decoded = m_decoder.decode(bytes);
    QString shown;
    shown.reserve(decoded.size());
    for (QChar c : decoded) {
        if (c == QLatin1Char('\r')) {
            shown += QLatin1Char('\n');
            m_afterCr = true;
            continue;
        }
        if (c == QLatin1Char('\n') && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        m_afterCr = false;
        shown += c;
    }
    appendDisplay(update, shown);
    return update;
}

ReceivedUpdate ReceivedView::showHexDump(std::span<const uint8_t> block, uint32_t startAddress,
                                         bool withRecord) {
    ReceivedUpdate update;
    std::string shown; // ASCII; goes to the memo with '\n' breaks
    std::string& record = update.record;
    const std::string header = std::string(kDumpHeader) + '\n';
    shown.reserve(block.size() * 3 + 64);
    if (withRecord)
        record.reserve(block.size() * 3 + 64);

    const auto flush = [&] {
        appendDisplay(update,
                      QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
        shown.clear();
    };
    const auto beginRow = [&](uint32_t address) {
        std::string start = rowStart(address) + ": ";
        start.append(3 * (address % 16), ' ');
        shown += start;
        if (withRecord) {
            if (!record.empty())
                record += "\r\n";
            record += start;
        }
    };

    for (uint8_t byte : block) {
        // Only the first byte of a call can find `shown` empty. A fresh dump empties the memo,
        // writes the header line and restarts the address at startAddress.
        if (m_newFrame || (isEmpty() && shown.empty())) {
            m_newFrame = false;
            restart(update);
            shown = header;
            m_dumpAddress = startAddress;
            beginRow(m_dumpAddress);
        } else if (m_dumpAddress % 16 == 0) {
            // Flushing first lets lineCount include the rows built so far, so the limit check sees
            // the real count. A memo at the limit starts over with the header rather than a row
            // break.
            flush();
            if (lineCount() >= m_maxLines) {
                restart(update);
                shown = header;
            } else {
                shown += '\n';
            }
            beginRow(m_dumpAddress);
        }
        const char cell[3] = {kDigits[byte >> 4], kDigits[byte & 0xF], ' '};
        shown.append(cell, 3);
        if (withRecord)
            record.append(cell, 3);
        ++m_dumpAddress;
    }
    flush();
    return update;
}
