#include "portmon/agent_connection.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace portmon {
namespace {

void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

// Reaps an agent that outlives its connection (it leaves once it sees the
// connection closed) without anybody waiting for it.
class Reaper : public QObject {
public:
    Reaper(pid_t pid, int pidFd) : QObject(QCoreApplication::instance()), m_pid(pid), m_fd(pidFd) {
        auto* notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
                notifier->setEnabled(false);
                deleteLater();
            }
        });
    }
    ~Reaper() override {
        waitpid(m_pid, nullptr, WNOHANG);
        close(m_fd);
    }

private:
    pid_t m_pid;
    int m_fd;
};

} // namespace

AgentConnection::AgentConnection(AgentProcess process, int greetingTimeoutMs, int requestTimeoutMs,
                                 QObject* parent)
    : QObject(parent), m_fd(process.fd), m_pid(process.pid), m_errorFd(process.errorFd),
      m_viaPkexec(process.viaPkexec), m_requestTimeoutMs(requestTimeoutMs) {
    setNonBlocking(m_fd);
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &AgentConnection::onReadable);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &AgentConnection::onWritable);
    if (m_errorFd >= 0) {
        setNonBlocking(m_errorFd);
        m_errorNotifier = new QSocketNotifier(m_errorFd, QSocketNotifier::Read, this);
        connect(m_errorNotifier, &QSocketNotifier::activated, this,
                &AgentConnection::onErrorOutput);
    }
    if (m_pid > 0) {
        m_pidFd = openPidFd(m_pid);
        if (m_pidFd >= 0) {
            m_processNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
            connect(m_processNotifier, &QSocketNotifier::activated, this,
                    &AgentConnection::onProcessEnded);
        }
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AgentConnection::onTimeout);
    m_timer.start(greetingTimeoutMs);
}

AgentConnection::~AgentConnection() {
    *m_alive = false;
    closeSocket();
    if (m_errorFd >= 0)
        close(m_errorFd);
    if (m_pid > 0 && !m_ended) {
        if (waitpid(m_pid, nullptr, WNOHANG) == 0 && m_pidFd >= 0 && QCoreApplication::instance()) {
            m_processNotifier->setEnabled(false);
            new Reaper(m_pid, m_pidFd);
            m_pidFd = -1;
        }
    }
    if (m_pidFd >= 0)
        close(m_pidFd);
}

void AgentConnection::closeSocket() {
    if (m_fd < 0)
        return;
    // This may run inside a notifier's own signal: they go later.
    for (QSocketNotifier* n : {m_readNotifier, m_writeNotifier}) {
        n->setEnabled(false);
        n->deleteLater();
    }
    m_readNotifier = m_writeNotifier = nullptr;
    close(m_fd);
    m_fd = -1;
}

void AgentConnection::shutdown() {
    m_state = State::Failed;
    m_timer.stop();
    m_callbacks.clear();
    closeSocket();
}

void AgentConnection::request(uint32_t code, std::vector<uint8_t> input, Callback done) {
    if (m_state == State::Failed)
        return;
    const RequestHeader header{kRequestMagic, code, static_cast<uint32_t>(input.size())};
    const auto* h = reinterpret_cast<const uint8_t*>(&header);
    m_out.insert(m_out.end(), h, h + sizeof header);
    m_out.insert(m_out.end(), input.begin(), input.end());
    m_callbacks.push_back(std::move(done));
    if (m_state == State::Ready) {
        if (!m_timer.isActive())
            m_timer.start(m_requestTimeoutMs);
        onWritable();
    }
}

void AgentConnection::onWritable() {
    while (m_fd >= 0 && m_outHead < m_out.size()) {
        const ssize_t n = send(m_fd, m_out.data() + m_outHead, m_out.size() - m_outHead,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            fail(kCommunicationMessage, std::strerror(errno));
            return;
        }
        m_outHead += static_cast<size_t>(n);
    }
    if (m_outHead == m_out.size()) {
        m_out.clear();
        m_outHead = 0;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.empty());
}

void AgentConnection::onReadable() {
    bool closed = false;
    int error = 0;
    uint8_t buffer[65536];
    while (m_fd >= 0) {
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            closed = true;
            error = n < 0 ? errno : 0;
            break;
        }
        m_in.insert(m_in.end(), buffer, buffer + n);
    }
    const std::weak_ptr<bool> alive = m_alive;
    if (m_state == State::Greeting)
        takeGreeting();
    if (m_state == State::Ready)
        takeReplies();
    if (alive.expired() || !closed)
        return;
    if (m_state == State::Greeting)
        startFailed({});
    else if (m_state == State::Ready)
        fail(kCommunicationMessage,
             error ? std::strerror(error) : "the capture agent closed the connection");
}

void AgentConnection::takeGreeting() {
    if (m_in.size() < sizeof(ReplyHeader))
        return;
    ReplyHeader greeting{};
    std::memcpy(&greeting, m_in.data(), sizeof greeting);
    if (greeting.error == 0 && greeting.outputLength == 0) {
        m_in.erase(m_in.begin(), m_in.begin() + sizeof greeting);
        m_state = State::Ready;
        m_timer.stop();
        const std::weak_ptr<bool> alive = m_alive;
        emit started();
        if (alive.expired() || m_state != State::Ready)
            return;
        if (!m_callbacks.empty()) {
            m_timer.start(m_requestTimeoutMs);
            onWritable();
        }
        return;
    }
    const size_t length = std::min(greeting.outputLength, kMaxGreetingText);
    if (m_in.size() < sizeof greeting + length)
        return;
    std::string text(m_in.begin() + sizeof greeting, m_in.begin() + sizeof greeting + length);
    if (text.empty())
        text = std::string("the capture agent refused: ") + std::strerror(greeting.error);
    startFailed(text);
}

void AgentConnection::takeReplies() {
    const std::weak_ptr<bool> alive = m_alive;
    size_t head = 0;
    while (m_in.size() - head >= sizeof(ReplyHeader)) {
        ReplyHeader reply{};
        std::memcpy(&reply, m_in.data() + head, sizeof reply);
        if (reply.outputLength > kFetchBufferSize || m_callbacks.empty()) {
            fail(kCommunicationMessage, std::strerror(EPROTO));
            return;
        }
        if (m_in.size() - head < sizeof reply + reply.outputLength)
            break;
        const auto begin = m_in.begin() + static_cast<std::ptrdiff_t>(head + sizeof reply);
        const std::vector<uint8_t> output(begin, begin + reply.outputLength);
        head += sizeof reply + reply.outputLength;
        Callback done = std::move(m_callbacks.front());
        m_callbacks.pop_front();
        if (m_callbacks.empty())
            m_timer.stop();
        else
            m_timer.start(m_requestTimeoutMs);
        if (done)
            done(reply.error, output);
        if (alive.expired() || m_state != State::Ready)
            return;
    }
    m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(head));
}

void AgentConnection::onErrorOutput() {
    char buffer[4096];
    while (m_errorFd >= 0) {
        const ssize_t n = read(m_errorFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            m_errorNotifier->setEnabled(false);
            m_errorNotifier->deleteLater();
            m_errorNotifier = nullptr;
            close(m_errorFd);
            m_errorFd = -1;
            return;
        }
        // The last lines say why; keep it bounded.
        m_errorOutput.append(buffer, static_cast<size_t>(n));
        if (m_errorOutput.size() > 16384)
            m_errorOutput.erase(0, m_errorOutput.size() - 8192);
    }
}

void AgentConnection::onProcessEnded() {
    if (waitpid(m_pid, &m_status, WNOHANG) != m_pid)
        return;
    m_ended = true;
    m_processNotifier->setEnabled(false);
    if (m_errorFd >= 0)
        onErrorOutput();
    const std::weak_ptr<bool> alive = m_alive;
    if (m_state == State::Greeting && m_fd >= 0)
        onReadable(); // what it said before it went
    if (!alive.expired() && m_state == State::Greeting)
        startFailed(m_greetingText);
}

void AgentConnection::startFailed(const std::string& greetingText) {
    if (m_state != State::Greeting)
        return;
    m_greetingText = greetingText;
    closeSocket();
    // The exit status tells what pkexec did: wait for it, if it can be seen.
    if (m_pid > 0 && !m_ended && m_processNotifier) {
        m_startEnding = true;
        return;
    }
    m_state = State::Failed;
    m_timer.stop();
    emit failed(QString::fromUtf8(kLoadFailedMessage),
                QString::fromStdString(startFailureReason(m_greetingText, m_errorOutput, m_ended,
                                                          m_status, m_viaPkexec)));
}

void AgentConnection::onTimeout() {
    if (m_state == State::Greeting) {
        // A hung start; a pkexec'd one is not ours to signal, closing its
        // socket ends it.
        if (m_pid > 0 && !m_viaPkexec && !m_ended)
            kill(m_pid, SIGTERM);
        if (m_errorFd >= 0)
            onErrorOutput();
        m_state = State::Failed;
        closeSocket();
        emit failed(
            QString::fromUtf8(kLoadFailedMessage),
            QString::fromStdString(startFailureReason({}, m_errorOutput, false, 0, m_viaPkexec)));
        return;
    }
    if (m_state == State::Ready && !m_callbacks.empty())
        fail(kCommunicationMessage, "the capture agent did not answer within " +
                                        std::to_string((m_requestTimeoutMs + 999) / 1000) + " s");
}

void AgentConnection::fail(const char* message, const std::string& reason) {
    if (m_state == State::Failed)
        return;
    m_state = State::Failed;
    m_timer.stop();
    closeSocket();
    m_callbacks.clear();
    emit failed(QString::fromUtf8(message), QString::fromStdString(reason));
}

} // namespace portmon
