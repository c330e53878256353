#pragma once

#include "serial/command_sets.h"
#include "serial/form_failure.h"
#include "serial/frame_decoder.h"
#include "serial/history_file.h"
#include "serial/plot_samples.h"
#include "serial/received_view.h"
#include "serial/send_text.h"
#include "serial/serial_link.h"
#include "serial/variable_line.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;

// What the terminal's check boxes ask of received data.
struct ReceiveOptions {
    bool stopFresh = false;   // nothing is shown or logged, only counted
    bool hexDump = false;     // shown as hex dump (unless values are text)
    bool clearOnSend = true;  // each send empties the memo first
    bool interactive = false; // command sets in use
    bool master = true;       // as master; else the answer table collects
};

// The serial terminal without its widgets: the open link and its counters,
// the receive pipeline (memo text or hex dump, history records, frames and
// their variables, curve samples, the slave's collection) and the sends.
// Lives on the GUI thread; the link's I/O thread reaches it only through the
// link, and it tells its view what changed through signals.
class SerialSession : public QObject {
    Q_OBJECT
public:
    // `state` gives the lookup lists and the shared memory start; it must
    // outlive the session. `initialMemo` is what the memo shows at first.
    explicit SerialSession(AppState& state, const QString& initialMemo = {},
                           QObject* parent = nullptr);
    ~SerialSession() override;

    // ---- the link
    // Opens the port and waits for it; on failure the session stays closed.
    SerialOpenResult open(const SerialLineSettings& settings);
    // Opens the port on the link's thread and returns at once; opened()
    // tells the result. On failure the session is closed again.
    void openAsync(const SerialLineSettings& settings);
    // Stops the link (without waiting for its thread); safe when closed.
    void close();
    bool isOpen() const { return m_link && m_link->isOpen(); }
    bool isOpening() const { return m_link && m_link->isOpening(); }
    // The open link, null while closed.
    TSerialLink* link() const { return isOpen() ? m_link.get() : nullptr; }
    QString portName() const;
    qint32 baudRate() const;
    qint64 rxTotal() const;
    qint64 txTotal() const;
    // Received bytes lost since the open; each loss is also a history record.
    qint64 lostTotal() const;
    void resetRxTotal();
    void resetTxTotal();

    // ---- sending
    // At most one send is on its way at a time: while one is, nothing else
    // starts (a timer tick then sends nothing), so stopping it stops all.
    bool sendBusy() const { return m_link && m_link->sendsPending() > 0; }
    // Sends the memo text (CR LF between lines), as hexadecimal text when
    // `hex`; logs one "Send:  " record per line. False when nothing started
    // (empty text, closed, or busy).
    bool sendText(const QString& memoText, bool hex);
    // Starts a file send; the message and reason when the file cannot be
    // opened (the send still ends with sendEnded(0, true)).
    SerialSendResult sendFile(const QString& path);
    void stopSend();

    // How text is sent and shown.
    void setEncoding(TextEncoding encoding);
    TextEncoding encoding() const { return m_encoding; }

    // ---- receiving
    ReceiveOptions& options() { return m_options; }
    const ReceiveOptions& options() const { return m_options; }
    void setMaxLines(int32_t lines) { m_view.setMaxLines(lines); }
    int32_t maxLines() const { return m_view.maxLines(); }
    // The memo shows `text` and nothing else.
    void memoReset(const QString& text) {
        m_view = ReceivedView(text);
        m_view.setEncoding(converterName(m_encoding));
    }
    // The memo was emptied by its view.
    void memoCleared() { m_view.clear(); }
    // One received chunk through the whole pipeline, as the link hands it over.
    void receive(const QByteArray& chunk);
    // Shows and logs one block as received data (text or hex dump).
    void showReceived(std::span<const uint8_t> block);

    // ---- history file
    // False when the file cannot be created; `reason` says why.
    bool openHistory(const QString& path, QString& reason);
    void closeHistory() { m_history.close(); }
    bool historyOn() const { return m_history.isOpen(); }
    void writeHistory(std::string_view tag, std::string_view text);

    // ---- received-data analysis
    // Apply: reads the form into the settings, as far as it is valid.
    std::optional<FormFailure> applyAnalysis(const AnalysisForm& form);
    const AnalysisSettings& analysisSettings() const { return m_analysis; }
    void setMemMapStart(int32_t start);
    std::vector<VariableLine>& variables() { return m_vars; }
    const std::vector<VariableLine>& variables() const { return m_vars; }
    PlotSamples& plotSamples() { return m_plotSamples; }
    const PlotSamples& plotSamples() const { return m_plotSamples; }
    // Decoded values go to the curve samples only while `wanted` says so
    // (a curve window shown and not paused).
    void setPlotGate(std::function<bool()> wanted) { m_plotting = std::move(wanted); }

    // ---- slave answers
    // At a quiet line: the row whose command the collected burst holds, if
    // it is to be answered now.
    std::optional<size_t> answerOnIdle(const std::vector<SlaveAnswerRow>& rows, bool binarySending);

signals:
    // The result of openAsync().
    void opened(const SerialOpenResult& result);
    // What a received block did to the memo.
    void memoChanged(const ReceivedUpdate& update);
    void rxTotalChanged(qint64 total);
    void txTotalChanged(qint64 total);
    // A send ended; `bytes` were not reported before (0 for a file that
    // could not be opened). `fileSend`: it was a file's.
    void sendEnded(quint32 bytes, bool fileSend);
    // A send is still going; `bytes` went out since the last report.
    void sendProgress(quint32 bytes);
    void commError();
    // Received bytes were lost (backlog full or driver overrun).
    void lostTotalChanged(qint64 total);
    // The line has been quiet for a while (repeats while it stays so).
    void lineIdle();
    // A frame's variables were decoded into variables().
    void variablesDecoded();
    // Writing the history failed: logging stopped.
    void historyFailed(const QString& path, const QString& reason);

protected:
    bool event(QEvent* event) override;

private:
    void linkEvent(QEvent::Type type, quint32 wParam);
    void decodeFrame(std::span<const uint8_t> payload);
    // Variable-group values arrive as text.
    bool textValues() const;

    AppState& m_state;
    std::unique_ptr<TSerialLink> m_link;
    ReceiveOptions m_options;
    ReceivedView m_view;
    TextEncoding m_encoding = TextEncoding::Utf8;
    HistoryFile m_history;
    bool m_lineIdle = false;
    bool m_fileSend = false; // the send on its way is a file's
    AnalysisSettings m_analysis;
    FrameDecoder m_decoder;
    SlaveResponder m_responder;
    std::vector<VariableLine> m_vars;
    PlotSamples m_plotSamples;
    QElapsedTimer m_plotClock;
    std::function<bool()> m_plotting;
};
