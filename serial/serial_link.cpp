/*
 * Runs the GUI-thread half of TSerialLink. open and openAsync build the Shared state, a GuiSide,
 * the IoSide that owns the port, and the IoThread. The I/O side fills Shared's backlog and posts
 * wake, opened and writer events to GuiSide. GuiSide turns these into chunk-handler calls and
 * SerialLinkEvents through Delivery, which holds the counters and the send-id cutoffs. stop()
 * detaches GuiSide from Shared, empties the backlog, withdraws posted events and hands the thread
 * to retire without waiting.
 */
#include "serial/serial_link.h"

#include "serial/link_io.h"
#include "serial/port_open.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <QThread>

#include <algorithm>
#include <functional>

using namespace link_io;

namespace {

QString openFileError() {
    return QCoreApplication::translate("SerialMessages", "打开文件时出错!");
}

} // namespace

namespace {

// What the GUI side needs of the link: where chunks and events go, and the
// counters they update.
struct Delivery {
    // QPointer becomes null when the receiver is destroyed, so post() then sends nothing.
    QPointer<QObject> receiver;
    TSerialLink::ChunkHandler onChunkReceived;
    qint64 rxTotal = 0;
    qint64 txTotal = 0;
    qint64 lostTotal = 0;
    quint64 cancelledUpTo = 0; // sends up to this id were stopped: drop their reports
    quint64 endedUpTo = 0;     // sends up to this id ended (sent or failed)
    std::function<void(const SerialOpenResult&)> onOpened;

    void post(QEvent::Type type, quint32 value) {
        if (receiver)
            QCoreApplication::postEvent(receiver, new SerialLinkEvent(type, value));
    }
};

// The link's side on the GUI thread: takes chunks from the backlog and
// forwards the writer's reports, dropping everything once stopped.
class GuiSide : public QObject {
public:
    GuiSide(Delivery* link, std::shared_ptr<Shared> shared)
        : m_link(link), m_shared(std::move(shared)) {}

    bool event(QEvent* e) override;

    // Set by stop() and by a failed async open. Any event arriving afterwards is swallowed
    // unhandled.
    bool m_stopped = false;
    // True while the chunk handler runs on this object's stack. stop() then uses deleteLater
    // instead of delete.
    bool m_delivering = false;

private:
    void deliverNext();
    void forward(const WriterNote& note);

    Delivery* m_link;
    std::shared_ptr<Shared> m_shared;
};

} // namespace

struct TSerialLink::Impl {
    Delivery delivery;
    QString name;
    qint32 baudRate = 0;
    bool open = false;
    bool opening = false;
    std::shared_ptr<Shared> shared;
    GuiSide* gui = nullptr;
    std::unique_ptr<IoThread> thread;
    quint64 lastSendId = 0;

    // Ids are assigned on the GUI thread and start at 1, so a cutoff of 0 means no send. The job
    // travels to the I/O side inside a shared_ptr.
    quint64 enqueue(SendJob job) {
        job.id = ++lastSendId;
        auto queued = std::make_shared<SendJob>(std::move(job));
        toIo(*shared, [queued](IoSide* io) { io->enqueue(std::move(*queued)); });
        return lastSendId;
    }
};

namespace {

// Each custom event type returns true even when stopped, so a late event is never passed on.
bool GuiSide::event(QEvent* e) {
    if (e->type() == kWakeEvent) {
        if (!m_stopped)
            deliverNext();
        return true;
    }
    if (e->type() == kOpenedEvent) {
        if (!m_stopped && m_link->onOpened)
            m_link->onOpened(static_cast<const OpenedNote&>(*e).result);
        return true;
    }
    if (e->type() == kWriterEvent) {
        if (!m_stopped)
            forward(static_cast<const WriterNote&>(*e));
        return true;
    }
    return QObject::event(e);
}

// Takes one item from the backlog under the mutex. A marker is popped whole, while data is
// gathered up to kChunkSize across items. frontOffset marks how far the front item is used: items
// of 1500 and 1000 bytes give a 2048-byte chunk with offset 548, and the next pass takes the
// remaining 452.
void GuiSide::deliverNext() {
    BacklogItem::Kind kind;
    QByteArray chunk;
    qint64 lost = 0;
    bool resume = false;
    {
        std::lock_guard lock(m_shared->mutex);
        auto& backlog = m_shared->backlog;
        if (backlog.empty()) {
            m_shared->wakePending = false;
            return;
        }
        kind = backlog.front().kind;
        if (kind != BacklogItem::Data) {
            lost = backlog.front().lost;
            backlog.pop_front();
        } else {
            // Up to one chunk from the bytes in a row, never across a marker.
            chunk.reserve(TSerialLink::kChunkSize);
            while (!backlog.empty() && backlog.front().kind == BacklogItem::Data &&
                   chunk.size() < TSerialLink::kChunkSize) {
                const QByteArray& front = backlog.front().bytes;
                const qsizetype take = std::min(front.size() - m_shared->frontOffset,
                                                TSerialLink::kChunkSize - chunk.size());
                chunk.append(front.constData() + m_shared->frontOffset, take);
                m_shared->frontOffset += take;
                if (m_shared->frontOffset == front.size()) {
                    backlog.pop_front();
                    m_shared->frontOffset = 0;
                }
            }
            m_shared->backlogBytes -= chunk.size();
            // Reading resumes once the free room reaches kResumeRoom, or half the capacity when
            // that is smaller.
            if (m_shared->readPaused && m_shared->capacity - m_shared->backlogBytes >=
                                            std::min(kResumeRoom, m_shared->capacity / 2)) {
                m_shared->readPaused = false;
                resume = true;
            }
        }
    }

    if (resume)
        toIo(*m_shared, [](IoSide* io) { io->readPort(); });

    if (kind == BacklogItem::Data) {
        m_delivering = true;
        // The handler runs without the mutex held. If it called stop(), neither the counter nor
        // the event may follow.
        m_link->onChunkReceived(chunk);
        m_delivering = false;
        if (m_stopped)
            return; // stopped by the handler
        m_link->rxTotal += chunk.size();
        m_link->post(WM_COM_RECEIVED, quint32(chunk.size()));
    } else if (kind == BacklogItem::Lost) {
        m_link->lostTotal += lost;
        // wParam is 32 bits, so a larger loss is reported as UINT32_MAX.
        m_link->post(WM_COM_LOST, quint32(std::min<qint64>(lost, UINT32_MAX)));
    } else {
        m_link->post(kind == BacklogItem::Idle ? WM_COM_IDLE : WM_COM_ERROR, 0);
    }

    // One item per pass, so the window stays responsive under a flood.
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->backlog.empty())
        m_shared->wakePending = false;
    else
        QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

// Reports of stopped sends are dropped. SENT and ERROR end a send, and byte counts go into txTotal
// before the event is posted.
void GuiSide::forward(const WriterNote& note) {
    if (note.sendId <= m_link->cancelledUpTo)
        return;
    if (note.linkType == WM_COM_SENT || note.linkType == WM_COM_ERROR)
        m_link->endedUpTo = std::max(m_link->endedUpTo, note.sendId);
    if (note.linkType == WM_COM_SENT || note.linkType == WM_COM_SENDING)
        m_link->txTotal += note.wParam;
    m_link->post(note.linkType, note.wParam);
}

} // namespace

TSerialLink::TSerialLink(QObject* receiver, ChunkHandler onChunkReceived) : d(new Impl) {
    d->delivery.receiver = receiver;
    d->delivery.onChunkReceived = std::move(onChunkReceived);
}

TSerialLink::~TSerialLink() {
    stop();
}

// Counters are zeroed even when the open fails. On failure no thread is made and the link stays
// closed.
SerialOpenResult TSerialLink::open(const SerialLineSettings& settings) {
    stop();
    d->delivery.rxTotal = 0;
    d->delivery.txTotal = 0;
    d->delivery.lostTotal = 0;
    d->name = settings.name;
    d->baudRate = settings.baudRate;

    // A link stopped a moment ago may still hold the port (closing and
    // opening again at once): it lets go within a second.
    const bool stoppedLinksRunning = !TSerialLink::waitForStoppedThreads(0);
    std::unique_ptr<QSerialPort> port;
    SerialOpenResult result = openSerialPort(settings, port);
    if (result.failure == SerialOpenResult::Failure::Open && stoppedLinksRunning) {
        TSerialLink::waitForStoppedThreads(1000);
        result = openSerialPort(settings, port);
    }
    if (!result.ok())
        return result;

    d->shared = std::make_shared<Shared>();
    // The capacity is at least one chunk, so a setting of 100 becomes 2048.
    d->shared->capacity = std::max<qint64>(settings.backlogCapacity, kChunkSize);
    d->shared->fullBacklog = settings.fullBacklog;
    d->gui = new GuiSide(&d->delivery, d->shared);
    // IoSide takes over the released port. begin() is queued, so it runs on the I/O thread once
    // its loop starts.
    auto* io = new IoSide(d->shared, port.release(), settings.writeTimeoutMs);
    d->thread = std::make_unique<IoThread>(d->shared, io);
    io->moveToThread(d->thread.get());
    d->shared->gui = d->gui;
    d->shared->io = io;
    d->thread->start();
    QMetaObject::invokeMethod(
        io, [io] { io->begin(); }, Qt::QueuedConnection);
    d->open = true;
    return result;
}

// Sets up the same state as open(), but the thread starts without an IoSide and the port is opened
// on that thread.
void TSerialLink::openAsync(const SerialLineSettings& settings, OpenHandler done) {
    stop();
    d->delivery.rxTotal = 0;
    d->delivery.txTotal = 0;
    d->delivery.lostTotal = 0;
    d->name = settings.name;
    d->baudRate = settings.baudRate;
    d->shared = std::make_shared<Shared>();
    d->shared->capacity = std::max<qint64>(settings.backlogCapacity, kChunkSize);
    d->shared->fullBacklog = settings.fullBacklog;
    d->gui = new GuiSide(&d->delivery, d->shared);
    d->shared->gui = d->gui;
    d->thread = std::make_unique<IoThread>(d->shared, nullptr);
    d->opening = true;
    // Reached only through an OpenedNote that GuiSide::event let through, which it does not do
    // after stop().
    d->delivery.onOpened = [this, done = std::move(done)](const SerialOpenResult& result) {
        d->opening = false;
        if (result.ok()) {
            d->open = true;
        } else {
            // The thread has ended by itself; the GUI side is in its own
            // event handler here.
            d->gui->m_stopped = true;
            d->gui->deleteLater();
            d->gui = nullptr;
            d->shared.reset();
            retire(std::move(d->thread));
        }
        if (done)
            done(result);
    };

    // A plain QObject on the new thread makes the queued lambda run there; it deletes itself
    // afterwards. `shared` is captured by value so it outlives stop().
    auto* starter = new QObject;
    starter->moveToThread(d->thread.get());
    IoThread* thread = d->thread.get();
    std::shared_ptr<Shared> shared = d->shared;
    QMetaObject::invokeMethod(
        starter,
        [starter, thread, shared, settings] {
            std::unique_ptr<QSerialPort> port;
            SerialOpenResult result = openSerialPort(settings, port);
            // A link stopped a moment ago may still hold the port (closing
            // and opening again at once): it lets go within a second.
            for (int i = 0;
                 i < 50 && result.failure == SerialOpenResult::Failure::Open && !waitForRetired(0);
                 ++i) {
                QThread::msleep(20);
                result = openSerialPort(settings, port);
            }
            if (result.ok()) {
                auto* io = new IoSide(shared, port.release(), settings.writeTimeoutMs);
                thread->setIo(io);
                bool stopped = false;
                {
                    // io is published under the mutex. A null gui means stop() ran meanwhile, so
                    // the port is begun and shut down at once.
                    std::lock_guard lock(shared->mutex);
                    shared->io = io;
                    stopped = shared->gui == nullptr;
                }
                io->begin();
                if (stopped)
                    io->shutdown();
            } else {
                thread->quit();
            }
            {
                // stop() clears gui under this same mutex, so no note goes to a GuiSide it has
                // already detached.
                std::lock_guard lock(shared->mutex);
                if (shared->gui)
                    QCoreApplication::postEvent(shared->gui, new OpenedNote(result));
            }
            starter->deleteLater();
        },
        Qt::QueuedConnection);
    d->thread->start();
}

bool TSerialLink::isOpen() const {
    return d->open;
}

bool TSerialLink::isOpening() const {
    return d->opening;
}

void TSerialLink::sendText(const QByteArray& bytes) {
    // Ignored while closed or still opening.
    if (!d->open)
        return;
    d->enqueue({0, bytes, nullptr});
}

void TSerialLink::sendHex(const QByteArray& hexText) {
    if (!d->open)
        return;
    QByteArray bytes = hexText;
    (void)hexTextToBytes(bytes);
    d->enqueue({0, bytes, nullptr});
}

SerialSendResult TSerialLink::sendFile(const QString& path) {
    SerialSendResult result;
    // A closed link returns an empty result, which counts as ok.
    if (!d->open)
        return result;
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        result.message = openFileError();
        result.reason = file->errorString();
        // The failed send uses an id that ends at once, so sendsPending skips it, and the promised
        // WM_COM_SENT 0 follows.
        d->delivery.endedUpTo = ++d->lastSendId;
        d->delivery.post(WM_COM_SENT, 0);
        return result;
    }
    // The file is read on the I/O thread.
    file->moveToThread(d->thread.get());
    d->enqueue({0, {}, file});
    return result;
}

void TSerialLink::stopSend() {
    if (!d->open)
        return;
    // Any report of the running or queued sends is now dropped by forward().
    d->delivery.cancelledUpTo = d->lastSendId;
    toIo(*d->shared, [](IoSide* io) { io->cancelSends(); });
}

void TSerialLink::stop() {
    if (!d->open && !d->opening)
        return;
    d->open = false;
    d->opening = false;
    d->delivery.cancelledUpTo = d->lastSendId;
    {
        // Clearing gui stops the I/O side's wakes and notes, and emptying the backlog leaves
        // nothing to deliver.
        std::lock_guard lock(d->shared->mutex);
        d->shared->gui = nullptr;
        d->shared->backlog.clear();
        d->shared->backlogBytes = 0;
    }
    toIo(*d->shared, [](IoSide* io) { io->shutdown(); });
    // Nothing of this link reaches the window any more, not even what was
    // already on its way.
    if (d->delivery.receiver)
        for (const QEvent::Type type :
             {WM_COM_RECEIVED, WM_COM_SENT, WM_COM_ERROR, WM_COM_SENDING, WM_COM_IDLE, WM_COM_LOST})
            QCoreApplication::removePostedEvents(d->delivery.receiver, type);
    // Inside the chunk handler, deliverNext is still on this object's stack, so the delete must
    // wait.
    d->gui->m_stopped = true;
    if (d->gui->m_delivering)
        d->gui->deleteLater(); // stop() from inside the chunk handler
    else
        delete d->gui;
    d->gui = nullptr;
    d->shared.reset();
    // The thread is retired, not joined, so stop() returns at once.
    retire(std::move(d->thread));
}

QString TSerialLink::name() const {
    return d->name;
}
qint32 TSerialLink::baudRate() const {
    return d->baudRate;
}
qint64 TSerialLink::rxTotal() const {
    return d->delivery.rxTotal;
}
qint64 TSerialLink::lostTotal() const {
    return d->delivery.lostTotal;
}
qint64 TSerialLink::txTotal() const {
    return d->delivery.txTotal;
}
void TSerialLink::resetRxTotal() {
    d->delivery.rxTotal = 0;
    d->delivery.lostTotal = 0;
}
void TSerialLink::resetTxTotal() {
    d->delivery.txTotal = 0;
}

// Counts ids past both cutoffs. With lastSendId 5, endedUpTo 3 and cancelledUpTo 0 it gives 2;
// after stopSend() it gives 0.
int TSerialLink::sendsPending() const {
    return static_cast<int>(d->lastSendId -
                            std::max(d->delivery.endedUpTo, d->delivery.cancelledUpTo));
}

bool TSerialLink::waitForStoppedThreads(int ms) {
    return waitForRetired(ms);
}
