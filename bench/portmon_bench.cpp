// What watching a port costs the program that uses it: pty_write_bench's many
// small writes timed unwatched, watched by the capture agent (fetched every
// 500 ms by a bare client, then by the port monitor page itself, logging
// every record to a file) and under strace for comparison.
// Needs root (the agent is started directly, as the page does for root).
//
//   portmon_bench [COUNT] [ROUNDS]    (default 200000 and 3)

#include "app/app_state.h"
#include "app/port_tables.h"
#include "app/services.h"
#include "bench/load_average.h"
#include "portmon/capture_client.h"
#include "portmon/port_monitor_page.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace portmon;
using Clock = std::chrono::steady_clock;

// A child process with its standard input and output on pipes.
struct Child {
    pid_t pid = -1;
    FILE* in = nullptr;  // its standard input
    FILE* out = nullptr; // its standard output
};

Child spawn(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::perror(args[0]);
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    c.in = fdopen(toChild[1], "w");
    c.out = fdopen(fromChild[0], "r");
    return c;
}

// The writer's own figures: the time its writes took and its CPU time.
struct Timing {
    double seconds = 0;
    double cpuSeconds = 0;
};

std::optional<Timing> readTiming(FILE* out) {
    std::optional<Timing> timing;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        Timing t;
        long writes = 0;
        if (std::sscanf(line, "elapsed %lf s for %ld writes, cpu %lf", &t.seconds, &writes,
                        &t.cpuSeconds) == 3)
            timing = t;
    }
    return timing;
}

// The writer's figures from its output; nullopt when it failed.
std::optional<Timing> finish(Child& c) {
    fclose(c.in);
    const std::optional<Timing> seconds = readTiming(c.out);
    fclose(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return seconds;
}

// The slave a writer started with --wait announces before it waits for "go".
std::string writerPty(Child& c) {
    char line[256] = {};
    if (!std::fgets(line, sizeof line, c.out) || std::strncmp(line, "pty ", 4) != 0) {
        std::fprintf(stderr, "the writer gave no pty\n");
        return {};
    }
    std::string pty = line + 4;
    while (!pty.empty() && pty.back() == '\n')
        pty.pop_back();
    return pty;
}

// True once the writer has ended; its figures then go to `seconds` (none
// when it failed).
bool writerEnded(Child& c, std::optional<Timing>& seconds) {
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) != c.pid)
        return false;
    fclose(c.in);
    seconds = readTiming(c.out);
    fclose(c.out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        seconds.reset();
    return true;
}

std::optional<Timing> runPlain(const std::vector<std::string>& argv) {
    Child c = spawn(argv);
    return finish(c);
}

// What the drain saw, counted as the page would show it.
struct Counts {
    uint64_t writeRequests = 0;
    uint64_t writeCompletions = 0;
    uint64_t otherRecords = 0;   // the writer's, not writes (its close)
    uint64_t foreignRecords = 0; // of other programs on a device with the same number
    uint64_t eventsDropped = 0;  // by the kernel side (ring buffer full)
    uint64_t recordsLost = 0;    // by the agent (queue full)
    uint64_t fetches = 0;
    double longestTickMs = 0;
    double agentCpuSeconds = -1; // user + system time of the agent, when readable
};

// User + system CPU seconds of a process so far; -1 when unreadable.
double cpuSeconds(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return -1;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Fields 14 and 15, counted after the command name's closing parenthesis.
    const char* p = std::strrchr(text, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                          &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// One timer tick of the page: fetch until nothing comes, read every record.
// Returns the number of records read, or -1 when a fetch failed.
long tick(CaptureClient& client, const std::string& app, Counts& counts,
          std::set<uint32_t>& openWrites, std::set<uint32_t>& foreign) {
    long records = 0;
    const auto start = Clock::now();
    while (true) {
        const auto reply = client.fetchRecords();
        ++counts.fetches;
        if (reply.error != 0)
            return -1;
        if (reply.output.empty())
            break;
        for (const CaptureRecord& r : parseRecords(reply.output)) {
            ++records;
            const auto fields = splitFields(r.text);
            if (r.kind == kRecordNotice && fields.size() >= 4) {
                const uint64_t n = std::strtoull(fields[3].c_str(), nullptr, 10);
                if (fields[1] == "EVENTS LOST")
                    counts.eventsDropped += n;
                else if (fields[1] == "RECORDS LOST")
                    counts.recordsLost += n;
            } else if (r.kind == kRecordRequest && fields[0] != app) {
                ++counts.foreignRecords;
                foreign.insert(r.sequence);
            } else if (r.kind == kRecordCompletion && foreign.erase(r.sequence)) {
                ++counts.foreignRecords;
            } else if (r.kind == kRecordRequest && fields.size() >= 2 &&
                       fields[1] == "IRP_MJ_WRITE") {
                ++counts.writeRequests;
                openWrites.insert(r.sequence);
            } else if (r.kind == kRecordCompletion && openWrites.erase(r.sequence)) {
                ++counts.writeCompletions;
            } else {
                ++counts.otherRecords;
            }
        }
    }
    counts.longestTickMs =
        std::max(counts.longestTickMs,
                 std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return records;
}

std::optional<Timing> runWatched(const std::string& writer, const std::string& count,
                                 Counts& counts) {
    CaptureClient client;
    StartOptions options;
    options.agentPath = ZANTREL_PORTMOND;
    options.usePkexec = false;
    options.readyTimeoutMs = 20000;
    if (auto error = client.start(options)) {
        std::fprintf(stderr, "agent: %s %s\n", error->message.c_str(), error->reason.c_str());
        return std::nullopt;
    }

    Child c = spawn({writer, "--wait", count});
    std::string pty = writerPty(c);
    if (pty.empty())
        return std::nullopt;

    // What configureMonitor sends: ports, discard, filter, data length,
    // data format, start.
    portmon::PortTable table;
    table.portNames[0] = pty;
    table.deviceNames[0] = "pty";
    const bool configured = client.selectSerialPorts(1, table).watched == 1 &&
                            client.discardRecords() == 0 && client.setFilter({}) == 0 &&
                            client.setDataLength(64) == 0 && client.setDataFormat(false) == 0 &&
                            client.startCapture() == 0;
    if (!configured) {
        std::fprintf(stderr, "the agent refused the configuration\n");
        return std::nullopt;
    }

    std::set<uint32_t> openWrites, foreign;
    // The page's application field: the writer's name (15 characters at
    // most, as the kernel keeps it) and its pid.
    const std::string app = "pty_write_bench:" + std::to_string(c.pid);
    std::fputs("go\n", c.in);
    std::fflush(c.in);
    // The page's timer: a tick every 500 ms while the writer runs, then ticks
    // until one brings nothing.
    auto next = Clock::now() + std::chrono::milliseconds(500);
    bool writerDone = false;
    std::optional<Timing> seconds;
    while (true) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(500);
        const long got = tick(client, app, counts, openWrites, foreign);
        if (got < 0) {
            std::fprintf(stderr, "a fetch failed\n");
            break;
        }
        if (!writerDone) {
            writerDone = writerEnded(c, seconds);
        } else if (got == 0) {
            break;
        }
    }
    counts.agentCpuSeconds = cpuSeconds(client.agentPid());
    client.stop();
    return seconds;
}

class LastPanels : public StatusPanels {
public:
    void setStatusPanel(int index, const QString& text) override {
        if (index == 4)
            lostText = text;
    }
    QString lostText;
};

// What the page logged: the writer's write requests, and completions.
struct PageCounts {
    uint64_t writeRequests = 0;
    uint64_t completions = 0;
    uint64_t lostShown = 0;     // from the page's status panel
    double worstLatenessMs = 0; // of a 10 ms timer on the GUI thread
};

// How late a 10 ms timer on the GUI thread fires, at worst.
class LatenessProbe {
public:
    LatenessProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            worstMs = std::max(worstMs, double(m_since.nsecsElapsed()) / 1e6 - 10.0);
            m_since.restart();
        });
        m_since.start();
        m_timer.start();
    }
    double worstMs = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_since;
};

// The watched run with the page: the writer's pty is line 0 of the serial
// list, "安装驱动" starts the agent, the page's clock tick drains every 500 ms
// and logs every record, which is counted from the log afterwards.
std::optional<Timing> runPageWatched(const std::string& writer, const std::string& count,
                                     PageCounts& counts) {
    QTemporaryDir dir;
    Child c = spawn({writer, "--wait", count});
    std::string pty = writerPty(c);
    if (pty.empty())
        return std::nullopt;

    ScriptedDialogs dialogs;
    AppState state;
    state.settingsPath = dir.filePath(QStringLiteral("zantrel.INI")).toStdString();
    LastPanels panels;
    Services services{dialogs, state, panels};
    PortTables tables;
    PortLists lists;
    tables.serialPortNames.set(0, pty);
    tables.serialDeviceNames.set(0, "pty");
    lists.serialLines.push_back(pty + ": pty");
    PortMonitorPage page(services, tables, lists, [] {
        StartOptions options;
        options.agentPath = ZANTREL_PORTMOND;
        options.usePkexec = false;
        return spawnAgent(options);
    });
    page.restoreFromSettings();
    page.resize(785, 465);
    page.show();
    page.clbSerialList->item(0)->setCheckState(Qt::Checked);
    const QString log = dir.filePath(QStringLiteral("capture.log"));
    page.edLogFile->setText(log);
    page.cbLogToFile->setChecked(true);
    page.btnStartVorAve->click();
    if (!waitUntil([&] { return page.cbStartMoniter->isEnabled(); }, 30000)) {
        std::fprintf(stderr, "the page did not start the agent:\n");
        for (const auto& shown : dialogs.shown())
            std::fprintf(stderr, "  %s\n", qPrintable(shown.text));
        return std::nullopt;
    }

    std::fputs("go\n", c.in);
    std::fflush(c.in);
    // The main window's clock: a tick every 500 ms while the writer runs,
    // then ticks until one logs nothing more.
    std::optional<Timing> seconds;
    bool writerDone = false;
    qint64 logged = -1;
    QElapsedTimer clock;
    clock.start();
    qint64 nextTick = 500;
    LatenessProbe probe;
    while (true) {
        waitUntil([&] { return clock.elapsed() >= nextTick; }, 1000);
        nextTick += 500;
        page.clockTick();
        if (!page.cbStartMoniter->isEnabled()) {
            std::fprintf(stderr, "the page stopped the agent\n");
            break;
        }
        if (!writerDone) {
            writerDone = writerEnded(c, seconds);
        } else {
            // The page asks again after every answer until nothing is left;
            // on a busy machine the agent may take longer than a tick.
            waitUntil([&] { return !page.busy(); }, 60000);
            const qint64 size = QFileInfo(log).size();
            if (size == logged)
                break;
            logged = size;
        }
    }
    counts.worstLatenessMs = probe.worstMs;
    page.closeDown();
    for (const auto& shown : dialogs.shown())
        std::fprintf(stderr, "    the page said: %s\n", qPrintable(shown.text));

    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(log), qPrintable(file.errorString()));
        return std::nullopt;
    }
    const QByteArray request =
        QByteArray("pty_write_bench:") + QByteArray::number(c.pid) + "\tIRP_MJ_WRITE\t";
    while (!file.atEnd()) {
        const QByteArray text = file.readLine();
        if (text.startsWith(request))
            ++counts.writeRequests;
        else if (text.startsWith('\t') && text.contains("SUCCESS"))
            ++counts.completions;
    }
    const qsizetype at = panels.lostText.indexOf(QStringLiteral("丢失:"));
    if (at >= 0)
        counts.lostShown = panels.lostText.mid(at + 3).toULongLong();
    return seconds;
}

// The page with a stopped agent: how late the GUI thread's 10 ms timer gets
// while the page's requests wait for the agent, until the page gives up.
struct StallResult {
    double worstLatenessMs = -1;
    double waitedMs = 0;
    QString message;
};
std::optional<StallResult> runStalledPage() {
    QTemporaryDir dir;
    int master = -1, slave = -1;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return std::nullopt;
    ScriptedDialogs dialogs;
    AppState state;
    state.settingsPath = dir.filePath(QStringLiteral("zantrel.INI")).toStdString();
    LastPanels panels;
    Services services{dialogs, state, panels};
    PortTables tables;
    PortLists lists;
    tables.serialPortNames.set(0, name);
    tables.serialDeviceNames.set(0, "pty");
    lists.serialLines.push_back(std::string(name) + ": pty");
    PortMonitorPage page(services, tables, lists, [] {
        StartOptions options;
        options.agentPath = ZANTREL_PORTMOND;
        options.usePkexec = false;
        return spawnAgent(options);
    });
    page.setRequestTimeoutMs(3000);
    page.restoreFromSettings();
    page.clbSerialList->item(0)->setCheckState(Qt::Checked);
    page.btnStartVorAve->click();
    if (!waitUntil([&] { return page.cbStartMoniter->isEnabled() && !page.busy(); }, 30000))
        return std::nullopt;
    const pid_t agent = page.agentPid();
    kill(agent, SIGSTOP);
    // Records for the stopped agent, as many as the pty takes without a reader.
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
    for (int i = 0; i < 1000; ++i)
        if (write(slave, "0123456789abcdef", 16) != 16)
            break;
    StallResult result;
    LatenessProbe probe;
    QElapsedTimer clock;
    clock.start();
    qint64 nextTick = 0;
    // The main window's clock ticks on; each tick may ask the agent again.
    while (dialogs.shown().empty() && clock.elapsed() < 20000) {
        waitUntil([&] { return clock.elapsed() >= nextTick || !dialogs.shown().empty(); }, 1000);
        nextTick += 500;
        page.clockTick();
    }
    result.waitedMs = double(clock.elapsed());
    result.worstLatenessMs = probe.worstMs;
    if (!dialogs.shown().empty())
        result.message = dialogs.shown().front().text;
    kill(agent, SIGCONT);
    page.closeDown();
    close(slave);
    close(master);
    return result;
}

bool haveStrace() {
    return std::system("command -v strace >/dev/null 2>&1") == 0;
}

// The middle value; rounds are few and odd by default.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string count = argc > 1 ? argv[1] : "200000";
    const long writes = std::strtol(count.c_str(), nullptr, 10);
    const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 3;
    if (writes <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: portmon_bench [COUNT] [ROUNDS]\n");
        return 2;
    }
    if (geteuid() != 0) {
        std::fprintf(stderr, "portmon_bench starts the capture agent directly: run it as root\n");
        return 2;
    }
    const std::string writer = PTY_WRITE_BENCH;
    std::printf("%ld writes of 16 bytes to a pty slave, %ld rounds of unwatched, watched with a "
                "bare client draining, watched with the page draining\n",
                writes, rounds);
    // Wall time of the writes, and the writer's CPU time (its own work and the
    // kernel's on its behalf, the capture's programs included). The rounds
    // alternate, so that a busy moment of a shared machine spreads over all
    // three ways instead of landing on one.
    const auto show = [](const char* what, const Timing& t, const Timing& base) {
        std::printf("  %-22s %8.3f s  (%.2fx)   cpu %6.3f s  (%.2fx)\n", what, t.seconds,
                    t.seconds / base.seconds, t.cpuSeconds, t.cpuSeconds / base.cpuSeconds);
    };
    int status = 0;
    std::vector<double> plainWall, plainCpu, clientWall, clientCpu, pageWall, pageCpu;
    for (long round = 1; round <= rounds; ++round) {
        std::printf("round %ld, load %s\n", round, loadAverage().c_str());
        const auto plain = runPlain({writer, count});
        if (!plain) {
            std::fprintf(stderr, "the unwatched run failed\n");
            return 1;
        }
        show("unwatched:", *plain, *plain);
        plainWall.push_back(plain->seconds);
        plainCpu.push_back(plain->cpuSeconds);
        std::fflush(stdout);

        Counts counts;
        if (const auto watched = runWatched(writer, count, counts)) {
            show("watched, client drains:", *watched, *plain);
            clientWall.push_back(watched->seconds);
            clientCpu.push_back(watched->cpuSeconds);
            std::printf(
                "    write requests %llu, completions %llu of %ld; events dropped %llu, "
                "records lost %llu; other records %llu, of other programs %llu; %llu fetches, "
                "longest tick %.0f ms; agent CPU %.2f s\n",
                static_cast<unsigned long long>(counts.writeRequests),
                static_cast<unsigned long long>(counts.writeCompletions), writes,
                static_cast<unsigned long long>(counts.eventsDropped),
                static_cast<unsigned long long>(counts.recordsLost),
                static_cast<unsigned long long>(counts.otherRecords),
                static_cast<unsigned long long>(counts.foreignRecords),
                static_cast<unsigned long long>(counts.fetches), counts.longestTickMs,
                counts.agentCpuSeconds);
            if (counts.writeRequests != uint64_t(writes) ||
                counts.writeCompletions != uint64_t(writes)) {
                std::printf("    RECORDS MISSING\n");
                status = 1;
            }
        } else {
            std::printf("  watched, client drains: failed\n");
            status = 1;
        }
        std::fflush(stdout);

        PageCounts pageCounts;
        if (const auto paged = runPageWatched(writer, count, pageCounts)) {
            show("watched, page drains:", *paged, *plain);
            pageWall.push_back(paged->seconds);
            pageCpu.push_back(paged->cpuSeconds);
            std::printf("    write requests logged %llu of %ld, completions logged %llu; lost "
                        "shown %llu; worst lateness of a 10 ms GUI timer %.1f ms\n",
                        static_cast<unsigned long long>(pageCounts.writeRequests), writes,
                        static_cast<unsigned long long>(pageCounts.completions),
                        static_cast<unsigned long long>(pageCounts.lostShown),
                        pageCounts.worstLatenessMs);
            if (pageCounts.writeRequests != uint64_t(writes)) {
                std::printf("    RECORDS MISSING\n");
                status = 1;
            }
        } else {
            std::printf("  watched, page drains: failed\n");
            status = 1;
        }
        std::fflush(stdout);
    }

    const Timing base{median(plainWall), median(plainCpu)};
    std::printf("medians over %ld rounds\n", rounds);
    show("unwatched:", base, base);
    if (!clientWall.empty())
        show("watched, client drains:", {median(clientWall), median(clientCpu)}, base);
    if (!pageWall.empty())
        show("watched, page drains:", {median(pageWall), median(pageCpu)}, base);

    if (haveStrace()) {
        const auto traced =
            runPlain({"strace", "-f", "-e", "trace=write", "-o", "/dev/null", writer, count});
        if (traced)
            show("under strace (once):", *traced, base);
        else
            std::printf("  under strace: failed\n");
    } else {
        std::printf("  under strace: skipped (strace is not installed)\n");
    }

    if (const auto stall = runStalledPage()) {
        std::printf("agent stopped (SIGSTOP), page request time-out 3 s: worst lateness of a 10 ms "
                    "GUI timer %.1f ms over %.0f ms; the page said: %s\n",
                    stall->worstLatenessMs, stall->waitedMs,
                    qPrintable(QString(stall->message).replace('\n', QStringLiteral(" / "))));
    } else {
        std::printf("agent stopped: the page did not start the agent\n");
        status = 1;
    }
    return status;
}
