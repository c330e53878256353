#pragma once

// The port monitor page's connection to a started capture agent, without a
// blocking call: the socket is non-blocking and watched by socket notifiers,
// requests go out in order and their answers come back to callbacks in the
// same order. The greeting, a silent agent and a broken connection end in
// failed(); the process is reaped when it ends, even after this object has
// gone.

#include "portmon/capture_client.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace portmon {

class AgentConnection : public QObject {
    Q_OBJECT
public:
    // Takes the process's descriptors. greetingTimeoutMs bounds the wait for
    // the agent to be ready (pkexec may wait for a password), requestTimeoutMs
    // the wait for each answer.
    AgentConnection(AgentProcess process, int greetingTimeoutMs, int requestTimeoutMs,
                    QObject* parent = nullptr);
    ~AgentConnection() override;

    // Answer to one request: error 0 or the agent's errno value, and its output.
    using Callback = std::function<void(int error, const std::vector<uint8_t>& output)>;
    void request(uint32_t code, std::vector<uint8_t> input, Callback done);

    // Closes the connection (the agent then ends); no callback runs afterwards.
    void shutdown();

    bool ready() const { return m_state == State::Ready; }
    // Requests sent whose answers have not come yet.
    size_t pending() const { return m_callbacks.size(); }
    pid_t agentPid() const { return m_pid; }

signals:
    void started();
    // The start failed (message kLoadFailedMessage) or the connection did
    // (kCommunicationMessage); nothing more is answered afterwards.
    void failed(const QString& message, const QString& reason);

private:
    enum class State { Greeting, Ready, Failed };
    void onReadable();
    void onWritable();
    void onErrorOutput();
    void onProcessEnded();
    void onTimeout();
    void takeGreeting();
    void takeReplies();
    void fail(const char* message, const std::string& reason);
    // A start that ended before the greeting: says why once the process has ended.
    void startFailed(const std::string& greetingText);
    void closeSocket();
    void updateTimer();

    State m_state = State::Greeting;
    int m_fd;
    pid_t m_pid;
    int m_errorFd;
    int m_pidFd = -1;
    bool m_viaPkexec;
    bool m_ended = false; // the process has been reaped
    int m_status = 0;
    bool m_startEnding = false; // the start failed; waiting for the process to end
    std::string m_greetingText;
    int m_requestTimeoutMs;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QSocketNotifier* m_errorNotifier = nullptr;
    QSocketNotifier* m_processNotifier = nullptr;
    QTimer m_timer;
    std::vector<uint8_t> m_out;
    size_t m_outHead = 0;
    std::vector<uint8_t> m_in;
    std::deque<Callback> m_callbacks;
    std::string m_errorOutput;
    // Lets a callback destroy this object: the loop that called it stops.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace portmon
