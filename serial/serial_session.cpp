/*
 * Owns the serial link and routes everything it reports. Received chunks arrive through the
 * callback given to TSerialLink and run through receive(), which either shows them as they are or
 * lets the frame decoder split them into blocks that are shown and decoded into m_vars and the
 * plot samples. Link notifications arrive as posted events, which event() turns into signals. A
 * send starts only while none is pending, and m_fileSend carries its kind until WM_COM_SENT
 * reports its end. Every history record goes through writeHistory, which closes the log on the
 * first failed write. m_lineIdle is set by the idle event and cleared after each chunk, so the
 * slave collection learns whether a chunk followed a quiet line.
 */
#include "serial/serial_session.h"

#include "app/app_state.h"
#include "serial/send_text.h"
#include "serial/variable_codec.h"

#include <utility>

namespace {

// The text is replaced by whatever hexTextToBytes leaves in the buffer, whether or not it
// succeeded; the return value says which happened.
bool convertHexText(std::string& text) {
    QByteArray data = QByteArray::fromStdString(text);
    const bool ok = hexTextToBytes(data);
    text = data.toStdString();
    return ok;
}

// Views the array's storage as unsigned bytes without copying, so the span is valid only while
// `bytes` lives unchanged.
std::span<const uint8_t> byteSpan(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

} // namespace

SerialSession::SerialSession(AppState& state, const QString& initialMemo, QObject* parent)
    : QObject(parent), m_state(state), m_view(initialMemo) {
    // Plot sample times are measured from this point, so they count seconds since the session was
    // built.
    m_plotClock.start();
}

SerialSession::~SerialSession() {
    // m_link is declared before the decoder, view and other members and so is destroyed after
    // them; closing here stops the link, whose callback calls receive(), before those members go.
    close();
}

// ---- the link ----------------------------------------------------------------

SerialOpenResult SerialSession::open(const SerialLineSettings& settings) {
    // Any previous link is stopped first. The new link is kept only when the open succeeded;
    // otherwise the unique_ptr destroys it on return and the session stays closed.
    close();
    auto link =
        std::make_unique<TSerialLink>(this, [this](const QByteArray& chunk) { receive(chunk); });
    const SerialOpenResult result = link->open(settings);
    if (result.ok())
        m_link = std::move(link);
    return result;
}

void SerialSession::openAsync(const SerialLineSettings& settings) {
    close();
    // Unlike open(), the link is stored before the result is known, so isOpening() reports true
    // while the port is being opened.
    m_link =
        std::make_unique<TSerialLink>(this, [this](const QByteArray& chunk) { receive(chunk); });
    m_link->openAsync(settings, [this](const SerialOpenResult& result) {
        if (!result.ok()) {
            // The link is inside its own callback: let it go afterwards.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The state is tested again because another open may have replaced m_link
                    // before this queued call runs; only a link that is neither open nor opening
                    // is dropped.
                    if (m_link && !m_link->isOpen() && !m_link->isOpening())
                        m_link.reset();
                },
                Qt::QueuedConnection);
        }
        // Emitted for success and failure alike; on failure the link is still present until the
        // queued reset runs.
        emit opened(result);
    });
}

void SerialSession::close() {
    if (!m_link)
        return;
    m_link->stop();
    m_link.reset();
}

QString SerialSession::portName() const {
    return m_link ? m_link->name() : QString();
}

qint32 SerialSession::baudRate() const {
    return m_link ? m_link->baudRate() : 0;
}

qint64 SerialSession::rxTotal() const {
    return m_link ? m_link->rxTotal() : 0;
}

qint64 SerialSession::lostTotal() const {
    return m_link ? m_link->lostTotal() : 0;
}

qint64 SerialSession::txTotal() const {
    return m_link ? m_link->txTotal() : 0;
}

void SerialSession::resetRxTotal() {
    if (m_link)
        m_link->resetRxTotal();
}

void SerialSession::resetTxTotal() {
    if (m_link)
        m_link->resetTxTotal();
}

bool SerialSession::event(QEvent* e) {
    // Link events are handled here and never reach QObject::event.
    if (SerialLinkEvent::isLinkEvent(e)) {
        linkEvent(e->type(), static_cast<SerialLinkEvent*>(e)->wParam());
        return true;
    }
    return QObject::event(e);
}

void SerialSession::linkEvent(QEvent::Type type, quint32 wParam) {
    // The meaning of wParam depends on the type: for sent and sending it is the byte count passed
    // on in the signal, for lost it is written to the history as decimal text.
    if (type == WM_COM_RECEIVED) {
        emit rxTotalChanged(rxTotal());
    } else if (type == WM_COM_SENT) {
        emit txTotalChanged(txTotal());
        // Reads and clears the flag together, so the next send reports false unless sendFile sets
        // it again.
        const bool fileSend = std::exchange(m_fileSend, false);
        emit sendEnded(wParam, fileSend);
    } else if (type == WM_COM_ERROR) {
        emit commError();
    } else if (type == WM_COM_SENDING) {
        emit txTotalChanged(txTotal());
        emit sendProgress(wParam);
    } else if (type == WM_COM_LOST) {
        if (historyOn())
            writeHistory(kLostTag, std::to_string(wParam));
        emit lostTotalChanged(lostTotal());
    } else if (type == WM_COM_IDLE) {
        emit lineIdle();
        // The flag stays true until the next non-empty chunk has been received and handed to the
        // slave collection.
        m_lineIdle = true;
    }
}

// ---- sending -------------------------------------------------------------------

bool SerialSession::sendText(const QString& memoText, bool hex) {
    if (memoText.isEmpty() || !m_link || sendBusy())
        return false;
    // Cleared so that the WM_COM_SENT closing this send reports it as a text send.
    m_fileSend = false;
    const QByteArray bytes = sendBytes(memoText, m_encoding);
    if (hex)
        m_link->sendHex(bytes);
    else
        m_link->sendText(bytes);
    // The history gets one record per line from sendLines, not the encoded bytes.
    if (historyOn())
        for (const std::string& line : sendLines(memoText, m_encoding))
            writeHistory(kSendTag, line);
    return true;
}

SerialSendResult SerialSession::sendFile(const QString& path) {
    if (!m_link || sendBusy())
        return {};
    // Set before the send starts, so its end is reported with fileSend true even when the file
    // cannot be opened; the history record is written only on success.
    m_fileSend = true;
    const SerialSendResult result = m_link->sendFile(path);
    if (result.ok() && historyOn())
        writeHistory(kSendFileTag, path.toStdString());
    return result;
}

void SerialSession::setEncoding(TextEncoding encoding) {
    m_encoding = encoding;
    // The view gets the matching converter, so received text is decoded with the same encoding as
    // sent text.
    m_view.setEncoding(converterName(encoding));
}

void SerialSession::stopSend() {
    if (m_link)
        m_link->stopSend();
}

// ---- history -------------------------------------------------------------------

bool SerialSession::openHistory(const QString& path, QString& reason) {
    if (m_history.open(path))
        return true;
    // `reason` is written only on failure.
    reason = m_history.errorString();
    return false;
}

void SerialSession::writeHistory(std::string_view tag, std::string_view text) {
    if (m_history.write(tag, text))
        return;
    // A log that silently stops is worse than none: say so and stop logging.
    const QString path = m_history.fileName();
    // Path and reason are read while the file is still open, ahead of close(); after close()
    // historyOn() is false, so nothing more is logged.
    const QString reason = m_history.errorString();
    m_history.close();
    emit historyFailed(path, reason);
}

// ---- receiving -------------------------------------------------------------------

void SerialSession::receive(const QByteArray& chunk) {
    // An empty chunk changes nothing, not even m_lineIdle.
    if (chunk.isEmpty())
        return;
    const std::span<const uint8_t> bytes = byteSpan(chunk);
    const bool interactive = m_options.interactive;
    // In slave mode every chunk is also collected for the answer table, whatever the data mode,
    // together with whether the line was idle before it.
    if (interactive && !m_options.master) {
        m_decoder.collectForAnswer(bytes, m_lineIdle);
        m_responder.chunkCollected();
    }
    if (m_analysis.dataMode == DataMode::Plain) {
        showReceived(bytes);
    } else {
        // Text values are logged once here as raw text, cut at the first NUL byte by qstrnlen;
        // showReceived then skips its own record for them.
        if (textValues() && historyOn() && !m_options.stopFresh)
            writeHistory(kReceivedTag,
                         std::string_view(chunk.constData(),
                                          qstrnlen(chunk.constData(), size_t(chunk.size()))));
        // Recomputed for each chunk from the current variables and type list, so edited variables
        // apply from the next chunk on.
        m_analysis.groupFrameLength = groupFrameLength(m_vars, m_state.typeList);
        for (const ReceivedBlock& block : m_decoder.receive(bytes, m_analysis, interactive)) {
            // Every frame starts a dump of its own.
            if (block.frame && !interactive)
                m_view.startNewFrame();
            showReceived(block.bytes);
            if (block.frame)
                decodeFrame(block.bytes);
        }
        // Cleared only after all blocks of the chunk have been handled.
        m_decoder.clearNewFrame();
    }
    m_lineIdle = false;
}

void SerialSession::showReceived(std::span<const uint8_t> bytes) {
    // With stopFresh nothing is shown or logged here; only the link's counters keep counting.
    if (m_options.stopFresh || bytes.empty())
        return;
    const bool record = historyOn();
    ReceivedUpdate update;
    const bool stringValues = textValues();
    if (m_options.hexDump && !stringValues) {
        // Only in memory-map mode is the dump started at memMapStart; in the other modes it starts
        // at 0.
        const int32_t start = m_analysis.dataMode == DataMode::MemoryMap ? m_state.memMapStart : 0;
        update = m_view.showHexDump(bytes, static_cast<uint32_t>(start), record);
    } else {
        // The memo is emptied first only with clearOnSend and either command sets in use or text
        // values in the variable group.
        const bool clearFirst = m_options.clearOnSend &&
                                (m_options.interactive ||
                                 (m_analysis.dataMode == DataMode::VariableGroup && stringValues));
        update = m_view.showText(bytes, clearFirst, record && !stringValues);
    }
    emit memoChanged(update);
    // Text values were logged raw as they came.
    if (record && !stringValues)
        writeHistory(kReceivedTag, update.record);
}

bool SerialSession::textValues() const {
    // The values stay text only in the variable group: a setting left from
    // it would otherwise keep the hex dump and the records off in the other
    // modes.
    return m_analysis.dataMode == DataMode::VariableGroup && m_analysis.stringValues;
}

void SerialSession::decodeFrame(std::span<const uint8_t> payload) {
    const DecodeContext context{m_state.typeList, m_state.radixList,
                                m_analysis.dataMode == DataMode::MemoryMap, m_state.memMapStart};
    decodeVariables(payload, m_vars, context);
    if (m_plotting && m_plotting()) {
        // Milliseconds since construction become seconds: 2500 ms elapsed gives a sample at 2.5.
        // Only checked lines get samples, and only while the gate says so.
        const double seconds = static_cast<double>(m_plotClock.elapsed()) / 1000.0;
        for (const VariableLine& line : m_vars)
            if (line.checked)
                m_plotSamples.add(line.name, seconds, line.value,
                                  m_state.radixList.indexOf(line.radix) == 2);
    }
    // Emitted after every decoded frame, whether or not samples were taken.
    emit variablesDecoded();
}

// ---- analysis ------------------------------------------------------------------

std::optional<FormFailure> SerialSession::applyAnalysis(const AnalysisForm& form) {
    const DataMode before = m_analysis.dataMode;
    // A failure can come back with part of the form already applied; the memory start is copied to
    // the shared state in either case.
    std::optional<FormFailure> failure = applyAnalysisSettings(form, m_analysis);
    m_state.memMapStart = m_analysis.memMapStart;
    // Bytes gathered under the old framing mean nothing under the new one.
    if (m_analysis.dataMode != before)
        m_decoder.buffer().clear();
    return failure;
}

void SerialSession::setMemMapStart(int32_t start) {
    // The shared state and the analysis settings are kept equal.
    m_state.memMapStart = start;
    m_analysis.memMapStart = start;
}

// ---- slave answers ---------------------------------------------------------------

std::optional<size_t> SerialSession::answerOnIdle(const std::vector<SlaveAnswerRow>& rows,
                                                  bool binarySending) {
    // Answers only in interactive slave mode, with at least one row and collected bytes.
    if (!m_options.interactive || m_options.master || rows.empty() || m_decoder.buffer().empty())
        return std::nullopt;
    return m_responder.answerOnIdle(m_decoder.buffer().bytes(), rows, binarySending,
                                    convertHexText);
}
