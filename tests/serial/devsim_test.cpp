/*
 * Tests the device simulator: the content of its memory-image frames, its burst pattern and
 * counter lines, the link path it points at the newest pseudo-terminal, and what each mode sends
 * as received through a serial link on that terminal.
 */
#include "tests/serial/link_fixture.h"
#include "tests/support/temp_dir.h"

#include <QFileInfo>

#include <cstring>

namespace {

template <typename T> T readLe(const QByteArray& frame, int at) {
    T value{};
    // Copies sizeof(T) bytes in host byte order; the 2 skips the start marker, so layout offsets
    // count from just after it.
    std::memcpy(&value, frame.constData() + 2 + at, sizeof value);
    return value;
}

// Per tick the counter wraps at 256, the sawtooth is tick times 37 modulo 65536, uptime is tick
// times the 100 ms period, and the flag bit moves through the eight bits; no two consecutive
// frames are equal.
TEST(DevSimFrames, MarkedImagesWhoseVariablesChange) {
    using L = MemoryImageLayout;
    QByteArray previous;
    for (quint32 tick = 0; tick < 300; ++tick) {
        const QByteArray frame = memoryFrame(tick, 100);
        ASSERT_EQ(frame.size(), L::kFrameSize);
        EXPECT_TRUE(frame.startsWith("\xA5\x5A")) << tick;
        EXPECT_TRUE(frame.endsWith("\xFE\xDC")) << tick;
        EXPECT_EQ(readLe<quint8>(frame, L::kCounter), quint8(tick));
        EXPECT_EQ(readLe<quint16>(frame, L::kSawtooth), quint16(tick * 37));
        EXPECT_EQ(readLe<quint32>(frame, L::kUptimeMs), tick * 100);
        const qint16 temperature = readLe<qint16>(frame, L::kTemperature);
        EXPECT_TRUE(temperature >= -200 && temperature <= 600) << temperature;
        const float volts = readLe<float>(frame, L::kVoltage);
        EXPECT_TRUE(volts >= 3.0f && volts <= 3.6f) << volts;
        EXPECT_EQ(readLe<quint8>(frame, L::kFlags), 1u << (tick % 8));
        EXPECT_NE(frame, previous);
        previous = frame;
    }
    // The temperature really swings over a minute of frames.
    EXPECT_NE(readLe<qint16>(memoryFrame(0, 100), L::kTemperature),
              readLe<qint16>(memoryFrame(30, 100), L::kTemperature));
}

TEST(DevSimPattern, ContinuesAcrossBlocks) {
    const QByteArray whole = burstPattern(0, 1000);
    // A block started at 300 continues the pattern exactly where the first 300 bytes stopped; byte
    // 250 is 250 and byte 251 wraps back to 0.
    EXPECT_EQ(burstPattern(0, 300) + burstPattern(300, 700), whole);
    EXPECT_EQ(quint8(whole[250]), 250);
    EXPECT_EQ(quint8(whole[251]), 0);
    EXPECT_EQ(counterLine(42), QByteArray("Zantrel sim line 42\r\n"));
}

TEST(DevSimPty, LinkFollowsTheLatestDevice) {
    ensureCoreApplication();
    TempDir dir;
    const QString linkPath = QString::fromStdString(dir.file("sim"));
    QString error;
    PtyDevice first, second;
    ASSERT_TRUE(first.open(&error));
    ASSERT_TRUE(second.open(&error));
    ASSERT_TRUE(first.setLink(linkPath, &error));
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), first.slavePath());
    // Setting the link again replaces the existing one, which then points at the second device.
    ASSERT_TRUE(second.setLink(linkPath, &error));
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), second.slavePath());
}

using DevSimLinkTest = LinkTest;

TEST_F(DevSimLinkTest, EchoLineAndBurstModesThroughTheLink) {
    struct Case {
        DevSimOptions::Mode mode;
        QByteArray expected;
    };
    const Case cases[] = {
        {DevSimOptions::Mode::Echo, "ping"},
        {DevSimOptions::Mode::Line, counterLine(0) + counterLine(1) + counterLine(2)},
        {DevSimOptions::Mode::Frames, memoryFrame(0, 50) + memoryFrame(1, 50)},
        {DevSimOptions::Mode::Burst, burstPattern(0, 200000)},
    };
    // Each mode gets a fresh terminal and simulator and an emptied recorder; only the echo mode
    // needs something sent before it produces output.
    for (const Case& c : cases) {
        pty = std::make_unique<PtyDevice>();
        QString error;
        ASSERT_TRUE(pty->open(&error));
        recorder.received.clear();
        DevSimOptions options;
        options.mode = c.mode;
        options.periodMs = 50;
        options.burstBytes = 200000;
        DevSim sim(*pty, options);
        openLink();
        sim.start();
        if (c.mode == DevSimOptions::Mode::Echo)
            link->sendText("ping");
        // Waits until at least as many bytes as expected have come, then checks the start only,
        // since more may keep arriving.
        ASSERT_TRUE(waitUntil([&] { return recorder.received.size() >= c.expected.size(); }))
            << int(c.mode);
        EXPECT_TRUE(recorder.received.startsWith(c.expected)) << int(c.mode);
        link->stop();
    }
}

} // namespace
