#include "tests/serial/link_fixture.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A repeating Qt timer may fire up to 5% early (coarse timers), and times here
// are whole milliseconds: the shortest quiet spell the window can see.
constexpr qint64 kShortestIdleMs = TSerialLink::kIdleMs * 95 / 100 - 1;
// Bounds on the time the device or the window is held up: what a quiet machine
// shows is a thousand times less, so a busy machine or a sanitizer build
// stays well inside them while a link that blocks shows up.
constexpr qint64 kLongestDeviceWriteUs = 2'000'000;
constexpr qint64 kLongestStopMs = 1000;

// True when `bytes` is `tail` behind nothing but `filler`.
bool onlyFillerBefore(const QByteArray& bytes, const QByteArray& tail, char filler) {
    if (!bytes.endsWith(tail))
        return false;
    const QByteArray before = bytes.chopped(tail.size());
    return before.count(filler) == before.size();
}

using SerialSendTest = LinkTest;

TEST_F(SerialSendTest, TextAndHexGoOutAsOneWriteEach) {
    struct Case {
        bool hex;
        QByteArray text;
        QByteArray onLine;
    };
    const Case cases[] = {
        {false, "ABC", "\x41\x42\x43"},
        {true, "ABC", "\xAB\x0C"},
        {true, "A5 5A", "\xA5\x5A"},
        {false, QByteArray("\x00\xFF\r\n", 4), QByteArray("\x00\xFF\r\n", 4)},
    };
    openLink();
    qint64 total = 0;
    for (const Case& c : cases) {
        watchWrites(pty->slaveFd());
        const int sentBefore = recorder.count(WM_COM_SENT);
        if (c.hex)
            link->sendHex(c.text);
        else
            link->sendText(c.text);
        EXPECT_EQ(readMaster(c.onLine.size()).toHex(' '), c.onLine.toHex(' '));
        ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_SENT) > sentBefore; }));
        EXPECT_EQ(recorder.seen.back().value, quint32(c.onLine.size()));
        EXPECT_EQ(watchedWrites(), std::vector<qint64>{c.onLine.size()});
        total += c.onLine.size();
        EXPECT_EQ(link->txTotal(), total);
    }
    EXPECT_EQ(recorder.count(WM_COM_ERROR), 0);
}

TEST_F(SerialSendTest, HexTextWithoutDigitsSendsNothingAndStillEnds) {
    openLink();
    link->sendHex("  zz ");
    ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_SENT) == 1; }));
    EXPECT_EQ(recorder.sum(WM_COM_SENT), 0u);
    EXPECT_TRUE(readMaster(1, 200).isEmpty());
}

TEST_F(SerialSendTest, FilesGoOutWholeInOrder) {
    TempDir dir;
    // 1000 bytes are one full block and one of 488.
    for (const int size : {1000, 0, 512, 70000}) {
        const std::string path = dir.file("send" + std::to_string(size) + ".bin");
        const QByteArray content = burstPattern(0, size);
        writeFileBytes(path, content.toStdString());
        recorder.seen.clear();
        openLink();
        watchWrites(pty->slaveFd());
        const SerialSendResult result = link->sendFile(QString::fromStdString(path));
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(readMaster(size), content) << size;
        ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_SENT) == 1; })) << size;
        // Progress and the final report add up to the file, once.
        EXPECT_EQ(recorder.sum(WM_COM_SENDING) + recorder.sum(WM_COM_SENT), quint64(size)) << size;
        EXPECT_EQ(link->txTotal(), size);
        EXPECT_EQ(recorder.seen.back().type, WM_COM_SENT);
        // Block after block, each written once the one before it went out: no
        // write reaches into the next block. (The kernel may take a block in
        // parts while the reader here lags behind.)
        std::vector<qint64> blockEnds, writeEnds;
        for (qint64 end = 512; end < size + 512; end += 512)
            blockEnds.push_back(std::min<qint64>(end, size));
        qint64 written = 0;
        for (const qint64 n : watchedWrites())
            writeEnds.push_back(written += n);
        EXPECT_EQ(written, size);
        for (const qint64 end : blockEnds)
            EXPECT_TRUE(std::binary_search(writeEnds.begin(), writeEnds.end(), end))
                << size << ": a write went past byte " << end;
        link->stop();
        ASSERT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    }
}

TEST_F(SerialSendTest, FileThatCannotBeOpenedReportsAndEndsWithZero) {
    openLink();
    const SerialSendResult result = link->sendFile(QStringLiteral("/nonexistent/zantrel.bin"));
    EXPECT_EQ(result.message, QStringLiteral("打开文件时出错!"));
    EXPECT_FALSE(result.reason.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_SENT) == 1; }));
    EXPECT_EQ(recorder.sum(WM_COM_SENT), 0u);
}

TEST_F(SerialSendTest, StalledLineFailsAfterTheWriteTimeoutAndNextSendRuns) {
    openLink(settings(100, 300));
    // Nobody reads the device's end: after the kernel's buffers fill, no
    // byte moves and the send must fail rather than hang or count as sent.
    link->sendText(QByteArray(1 << 20, 'x'));
    ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_ERROR) == 1; }));
    EXPECT_EQ(recorder.count(WM_COM_SENT), 0);

    // The link is still usable: the next send follows whatever of the failed
    // one was already on the line.
    link->sendText("OK");
    EXPECT_TRUE(onlyFillerBefore(readMasterUntilEnd("OK"), "OK", 'x'));
    ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_SENT) == 1; }));
}

TEST_F(SerialSendTest, StoppedSendReportsNothingMore) {
    openLink(settings(100, 0));
    link->sendText(QByteArray(1 << 20, 'x')); // stalls: nobody reads
    spinFor(700);
    link->stopSend();
    const size_t seenAtStop = recorder.seen.size();
    readMaster(1 << 21, 300);
    spinFor(700);
    for (size_t i = seenAtStop; i < recorder.seen.size(); ++i)
        EXPECT_EQ(recorder.seen[i].type, WM_COM_IDLE) << i;
    link->sendText("next");
    EXPECT_TRUE(onlyFillerBefore(readMasterUntilEnd("next"), "next", 'x'));
}

using SerialReceiveTest = LinkTest;

TEST_F(SerialReceiveTest, QueuedBytesArriveInChunksOf2048EachCountedAfterIt) {
    openLink();
    // The window is busy while 3000 bytes come in: until the link's I/O thread
    // has taken them all and gone back to waiting.
    watchReads(pty->slaveFd());
    writeMaster(burstPattern(0, 3000));
    const auto allTakenIn = [] { return watchedReadBytes() >= 3000 && readerAsleep(); };
    QElapsedTimer busy;
    busy.start();
    bool taken = allTakenIn();
    for (; !taken && busy.elapsed() < kWaitTimeoutMs; taken = allTakenIn())
        QThread::msleep(5);
    ASSERT_TRUE(taken) << watchedReadBytes() << " bytes read";
    ASSERT_TRUE(waitUntil([&] { return recorder.sum(WM_COM_RECEIVED) >= 3000; }));
    EXPECT_EQ(recorder.received, burstPattern(0, 3000));
    std::vector<Seen> dataSeen;
    for (const Seen& s : recorder.seen)
        if (s.type != WM_COM_IDLE)
            dataSeen.push_back(s);
    ASSERT_EQ(dataSeen.size(), 4u);
    EXPECT_EQ(dataSeen[0].type, QEvent::None);
    EXPECT_EQ(dataSeen[0].value, 2048u);
    EXPECT_EQ(dataSeen[1].type, WM_COM_RECEIVED);
    EXPECT_EQ(dataSeen[1].value, 2048u);
    EXPECT_EQ(dataSeen[2].type, QEvent::None);
    EXPECT_EQ(dataSeen[2].value, 952u);
    EXPECT_EQ(dataSeen[3].type, WM_COM_RECEIVED);
    EXPECT_EQ(dataSeen[3].value, 952u);
    EXPECT_EQ(link->rxTotal(), 3000);
}

// Idle events never come before their time (they may come late on a busy
// machine), and they keep coming.
TEST_F(SerialReceiveTest, QuietLineGivesOneIdleEventPer500Ms) {
    const qint64 openedAt = recorder.nowMs();
    openLink();
    ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_IDLE) >= 2; }));
    std::vector<qint64> idles;
    for (const Seen& s : recorder.seen)
        if (s.type == WM_COM_IDLE)
            idles.push_back(s.atMs);
    for (size_t i = 0; i < idles.size(); ++i)
        EXPECT_GE(idles[i] - openedAt, qint64(i + 1) * kShortestIdleMs) << "idle " << i;
    EXPECT_LE(idles[1] - idles[0], 10 * TSerialLink::kIdleMs);

    // A byte in the middle of a quiet spell starts it afresh: the next idle
    // event comes a whole spell after the byte, not at the old spell's end.
    spinFor(TSerialLink::kIdleMs / 2);
    recorder.seen.clear();
    const qint64 byteSentAt = recorder.nowMs();
    writeMaster("x");
    const auto idleAfterTheByte = [&]() -> const Seen* {
        bool byteSeen = false;
        for (const Seen& s : recorder.seen) {
            byteSeen = byteSeen || s.type == WM_COM_RECEIVED;
            if (byteSeen && s.type == WM_COM_IDLE)
                return &s;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return idleAfterTheByte() != nullptr; }));
    EXPECT_GE(idleAfterTheByte()->atMs - byteSentAt, kShortestIdleMs);
    EXPECT_LE(idleAfterTheByte()->atMs - byteSentAt, 10 * TSerialLink::kIdleMs);
}

// The window stays blocked while 2 MB arrive: the device gets everything out
// without the window ever running and is never held up, and every byte
// arrives in order once the window runs again.
TEST_F(SerialReceiveTest, BusyWindowLosesNothingAndNeverHoldsTheDeviceUp) {
    openLink();
    constexpr qint64 total = 2 * 1000 * 1000;
    std::atomic<qint64> longestWriteUs{0};
    std::atomic<bool> done{false}, ended{false};
    std::thread device([&] {
        qint64 offset = 0;
        while (offset < total) {
            const QByteArray block = burstPattern(offset, std::min<qint64>(4096, total - offset));
            const auto start = std::chrono::steady_clock::now();
            qsizetype written = 0;
            while (written < block.size()) {
                const ssize_t n =
                    ::write(pty->masterFd(), block.constData() + written, block.size() - written);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    ended = true;
                    return;
                }
                written += n;
            }
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
            longestWriteUs = std::max<qint64>(longestWriteUs, us);
            offset += block.size();
        }
        done = true;
        ended = true;
    });
    // The window is busy until the device has ended.
    QElapsedTimer busy;
    busy.start();
    while (!ended && busy.elapsed() < kWaitTimeoutMs)
        QThread::msleep(5);
    const bool doneWhileBusy = done;
    ASSERT_TRUE(waitUntil([&] { return recorder.received.size() >= total; }))
        << recorder.received.size();
    device.join();
    EXPECT_TRUE(doneWhileBusy);
    // How long the device had to wait shows in the benchmarks; here it only
    // must never be held up for seconds, as a window that blocks the link would.
    RecordProperty("longest_device_write_us", std::to_string(longestWriteUs.load()));
    EXPECT_LT(longestWriteUs.load(), kLongestDeviceWriteUs);
    EXPECT_EQ(recorder.received.size(), total);
    EXPECT_TRUE(recorder.received == burstPattern(0, total)) << "bytes out of order";
    for (const quint32 size : recorder.chunkSizes())
        ASSERT_LE(size, 2048u);
    ASSERT_TRUE(waitUntil([&] { return recorder.sum(WM_COM_RECEIVED) >= quint64(total); }));
    EXPECT_EQ(recorder.sum(WM_COM_RECEIVED), quint64(total));
    EXPECT_EQ(link->rxTotal(), total);
}

using SerialSettingsTest = LinkTest;

TEST_F(SerialSettingsTest, EveryBaudRateOfThePageReachesThePort) {
    for (const qint32 baud : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000,
                              57600, 115200, 128000, 256000}) {
        SerialLineSettings s = settings();
        s.baudRate = baud;
        openLink(s);
        EXPECT_EQ(portLine(pty->slaveFd()).baud, unsigned(baud));
        link->stop();
        ASSERT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    }
}

// A pseudo-terminal keeps only part of a line setting: it stays at 8 data
// bits and drops the parity enable, though it keeps odd and mark/space. So
// each setting is checked as the driver was asked for it and for the bits the
// driver held afterwards; and a setting the port did not keep must fail the
// open with the settings message, leaving the port closed.
TEST_F(SerialSettingsTest, LineSettingsReachTheDriverOrTheOpenFails) {
    struct Case {
        const char* what;
        int dataBits, parityIndex, stopBitsIndex;
        bool parityEnable, parityOdd, markSpace, twoStop;
    };
    const Case cases[] = {
        {"8N1", 8, 0, 0, false, false, false, false}, {"8N2", 8, 0, 2, false, false, false, true},
        {"8O1", 8, 1, 0, true, true, false, false},   {"8E2", 8, 2, 2, true, false, false, true},
        {"8M1", 8, 3, 0, true, true, true, false},    {"8S2", 8, 4, 2, true, false, true, true},
        {"7N1", 7, 0, 0, false, false, false, false}, {"5N1", 5, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SerialLineSettings s = settings();
        s.dataBits = c.dataBits;
        s.parityIndex = c.parityIndex;
        s.stopBitsIndex = c.stopBitsIndex;
        clearRequestedLines();
        const SerialOpenResult result = link->open(s);

        bool dataBitsAsked = false, parityAsked = false, parityKept = false;
        for (const LineRequest& r : requestedLines(pty->slaveFd())) {
            dataBitsAsked = dataBitsAsked || r.asked.dataBits == c.dataBits;
            if (r.asked.parityEnable == c.parityEnable && r.asked.parityOdd == c.parityOdd &&
                r.asked.markSpace == c.markSpace) {
                parityAsked = true;
                parityKept = r.kept.parityOdd == c.parityOdd && r.kept.markSpace == c.markSpace;
            }
        }
        EXPECT_TRUE(dataBitsAsked) << c.what;
        EXPECT_TRUE(parityAsked) << c.what;
        // Odd and mark/space (CMSPAR) reach the port itself.
        EXPECT_TRUE(parityKept) << c.what;

        const bool portCanDoIt = c.dataBits == 8 && !c.parityEnable;
        if (portCanDoIt) {
            ASSERT_TRUE(result.ok()) << c.what << ": " << result.reason.toStdString();
            const PortLine line = portLine(pty->slaveFd());
            EXPECT_EQ(line.dataBits, 8) << c.what;
            EXPECT_FALSE(line.parityEnable) << c.what;
            EXPECT_EQ(line.twoStopBits, c.twoStop) << c.what;
        } else {
            EXPECT_EQ(result.message, QStringLiteral("设置串口时出错!")) << c.what;
            EXPECT_FALSE(result.reason.isEmpty()) << c.what;
            EXPECT_FALSE(link->isOpen()) << c.what;
        }
        link->stop();
        ASSERT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs)) << c.what;
    }
}

TEST_F(SerialSettingsTest, RefusedSettingLeavesThePortClosed) {
    struct Case {
        const char* what;
        int dataBits, parityIndex, stopBitsIndex;
        qint32 baud;
    };
    const Case cases[] = {
        {"1.5 stop bits", 8, 0, 1, 9600},     {"9 data bits", 9, 0, 0, 9600},
        {"4 data bits", 4, 0, 0, 9600},       {"parity index 5", 8, 5, 0, 9600},
        {"stop bits index 3", 8, 0, 3, 9600}, {"zero baud", 8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SerialLineSettings s = settings();
        s.dataBits = c.dataBits;
        s.parityIndex = c.parityIndex;
        s.stopBitsIndex = c.stopBitsIndex;
        s.baudRate = c.baud;
        const SerialOpenResult result = link->open(s);
        EXPECT_EQ(result.failure, SerialOpenResult::Failure::Settings) << c.what;
        EXPECT_EQ(result.message, QStringLiteral("设置串口时出错!")) << c.what;
        EXPECT_FALSE(link->isOpen()) << c.what;
        // Closed for real: another open of the same port succeeds.
        {
            TSerialLink other(&recorder, [](const QByteArray&) {});
            EXPECT_TRUE(other.open(settings()).ok()) << c.what;
        }
        ASSERT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs)) << c.what;
    }
}

TEST_F(SerialSettingsTest, FlowControlIsKeptAsThePortHadIt) {
    struct Case {
        bool rtsCts, xon;
    };
    for (const Case c :
         {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        termios t{};
        ASSERT_EQ(::tcgetattr(pty->slaveFd(), &t), 0);
        t.c_cflag = c.rtsCts ? (t.c_cflag | CRTSCTS) : (t.c_cflag & ~CRTSCTS);
        t.c_iflag = c.xon ? (t.c_iflag | IXON | IXOFF) : (t.c_iflag & ~(IXON | IXOFF));
        ASSERT_EQ(::tcsetattr(pty->slaveFd(), TCSANOW, &t), 0);
        openLink();
        const PortLine line = portLine(pty->slaveFd());
        EXPECT_EQ(line.rtsCts, c.rtsCts);
        EXPECT_EQ(line.xonOut, c.xon);
        EXPECT_EQ(line.xonIn, c.xon);
        link->stop();
        // Its close puts the port's settings back.
        ASSERT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    }
}

using SerialOpenTest = LinkTest;

TEST_F(SerialOpenTest, PortHeldByAnotherIsRefused) {
    // Held by another link (lock file and exclusive mode).
    TSerialLink holder(&recorder, [](const QByteArray&) {});
    ASSERT_TRUE(holder.open(settings()).ok());
    SerialOpenResult result = link->open(settings());
    EXPECT_EQ(result.failure, SerialOpenResult::Failure::Open);
    EXPECT_EQ(result.message, QStringLiteral("打开串口时出错!"));
    EXPECT_FALSE(link->isOpen());
    holder.stop();
    ASSERT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));

    // Held by a program that asked for exclusive use.
    const int fd = ::open(pty->slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    result = link->open(settings());
    EXPECT_EQ(result.message, QStringLiteral("打开串口时出错!"));
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);

    // A port that does not exist.
    SerialLineSettings missing = settings();
    missing.name = QStringLiteral("/dev/zantrel-no-such-port");
    result = link->open(missing);
    EXPECT_EQ(result.message, QStringLiteral("打开串口时出错!"));
    EXPECT_FALSE(result.reason.isEmpty());

    // Released: it opens now.
    openLink();
}

TEST_F(SerialOpenTest, OpenZeroesCountersAndKeepsNameAndRate) {
    openLink();
    writeMaster("abc");
    ASSERT_TRUE(waitUntil([&] { return link->rxTotal() == 3; }));
    SerialLineSettings s = settings();
    s.baudRate = 56000;
    openLink(s);
    EXPECT_EQ(link->rxTotal(), 0);
    EXPECT_EQ(link->txTotal(), 0);
    EXPECT_EQ(link->name(), pty->slavePath());
    EXPECT_EQ(link->baudRate(), 56000);
}

using SerialStopTest = LinkTest;

// Stopping never waits for the I/O thread, and the port comes free without
// anybody waiting for it either.
TEST_F(SerialStopTest, StopReturnsAtOnceAndThePortIsFreedByItself) {
    struct Case {
        const char* what;
        bool flood, stalledSend;
    };
    qint64 longestStopMs = 0;
    for (const Case c : {Case{"quiet", false, false}, Case{"receiving", true, false},
                         Case{"sending into a stalled line", false, true}}) {
        openLink(settings(100, 0));
        std::atomic<bool> flooding{c.flood};
        std::thread device;
        const int flags = ::fcntl(pty->masterFd(), F_GETFL);
        if (c.flood) {
            ::fcntl(pty->masterFd(), F_SETFL, flags | O_NONBLOCK);
            device = std::thread([&] {
                qint64 offset = 0;
                while (flooding) {
                    const QByteArray block = burstPattern(offset, 1024);
                    const ssize_t n = ::write(pty->masterFd(), block.constData(), block.size());
                    if (n > 0)
                        offset += n;
                    else
                        ::usleep(200);
                }
            });
        }
        if (c.stalledSend)
            link->sendText(QByteArray(1 << 20, 'x'));
        spinFor(300);

        QElapsedTimer clock;
        clock.start();
        link->stop();
        const qint64 stopMs = clock.elapsed();
        longestStopMs = std::max(longestStopMs, stopMs);
        EXPECT_LT(stopMs, kLongestStopMs) << c.what;
        const size_t seenAtStop = recorder.seen.size();
        // Reopening succeeds as soon as the I/O thread has let go.
        LinkRecorder otherWindow;
        TSerialLink again(&otherWindow, [](const QByteArray&) {});
        bool reopened = false;
        while (!reopened && clock.elapsed() < kWaitTimeoutMs) {
            reopened = again.open(settings()).ok();
            if (!reopened)
                QThread::msleep(10);
        }
        EXPECT_TRUE(reopened) << c.what;
        again.stop();
        flooding = false;
        if (device.joinable())
            device.join();
        ::fcntl(pty->masterFd(), F_SETFL, flags);
        spinFor(100);
        EXPECT_EQ(recorder.seen.size(), seenAtStop) << c.what << ": events after stop";
        EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs)) << c.what;
        ::tcflush(pty->slaveFd(), TCIOFLUSH);
    }
    RecordProperty("longest_stop_ms", std::to_string(longestStopMs));
}

TEST_F(SerialStopTest, StopInsideTheChunkHandlerIsSafe) {
    link = std::make_unique<TSerialLink>(&recorder, [this](const QByteArray& c) {
        recorder.onChunk(c);
        link->stop();
    });
    openLink();
    writeMaster(burstPattern(0, 3000));
    QThread::msleep(200);
    ASSERT_TRUE(waitUntil([&] { return !recorder.received.isEmpty(); }));
    spinFor(200);
    EXPECT_EQ(recorder.chunkSizes().size(), 1u);
    EXPECT_EQ(recorder.count(WM_COM_RECEIVED), 0);
    EXPECT_FALSE(link->isOpen());
}

using SerialUnplugTest = LinkTest;

TEST_F(SerialUnplugTest, UnpluggingReportsAnErrorAndThePortOpensAgain) {
    TempDir dir;
    const QString linkPath = QString::fromStdString(dir.file("port"));
    for (const bool midSend : {false, true}) {
        pty = std::make_unique<PtyDevice>();
        QString error;
        ASSERT_TRUE(pty->open(&error));
        ASSERT_TRUE(pty->setLink(linkPath, &error)) << error.toStdString();
        SerialLineSettings s = settings(100, 0);
        s.name = linkPath;
        openLink(s);
        std::atomic<bool> sending{!midSend};
        std::thread device;
        if (midSend) {
            link->sendText(QByteArray(1 << 20, 'x')); // nobody reads: stays pending
        } else {
            device = std::thread([&, fd = pty->masterFd()] {
                while (sending)
                    if (::write(fd, "0123456789", 10) < 0)
                        break;
            });
        }
        spinFor(300);
        recorder.seen.clear();
        sending = false;
        if (device.joinable())
            device.join();
        pty->unplug();
        ASSERT_TRUE(waitUntil([&] { return recorder.count(WM_COM_ERROR) >= 1; })) << midSend;
        EXPECT_EQ(recorder.count(WM_COM_SENT), 0);
        link->stop();

        // The device comes back under the same name.
        pty = std::make_unique<PtyDevice>();
        ASSERT_TRUE(pty->open(&error));
        ASSERT_TRUE(pty->setLink(linkPath, &error));
        openLink(s);
        writeMaster("back");
        ASSERT_TRUE(waitUntil([&] { return recorder.received.endsWith("back"); })) << midSend;
        link->stop();
    }
}

} // namespace
