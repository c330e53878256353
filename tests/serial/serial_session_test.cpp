// The serial session without a window: received data fed in as the link
// hands it over, and, where the port matters, a real QSerialPort on a
// pseudo-terminal.

#include "serial/serial_session.h"

#include "app/app_state.h"
#include "app/lookup_list.h"
#include "tests/serial/link_fixture.h"
#include "tests/support/temp_dir.h"

#include <QElapsedTimer>
#include <QObject>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// The memo as the page would show it, built from the session's updates.
struct MemoModel {
    QString text;
    void apply(const ReceivedUpdate& update) {
        if (update.clearFirst)
            text.clear();
        text += update.append;
    }
};

VariableLine variable(const std::string& name, const std::string& type, const std::string& offset,
                      const std::string& length, const std::string& radix = "Dec") {
    VariableLine line;
    line.caption = "0";
    line.name = name;
    line.value = "0";
    line.type = type;
    line.offset = offset;
    line.maskLength = length;
    line.radix = radix;
    return line;
}

// Records of a history file as tag + data, the date and time cut off.
std::vector<std::string> historyRecords(const std::string& path) {
    const std::string text = readFileBytes(path);
    std::vector<std::string> out;
    size_t pos = text.find("\r\n");
    while (pos != std::string::npos) {
        const size_t next = text.find("\r\n20", pos + 2);
        const std::string record =
            text.substr(pos + 2, (next == std::string::npos ? text.size() : next) - pos - 2);
        const size_t tab = record.find('\t');
        out.push_back(tab == std::string::npos ? record : record.substr(tab + 1));
        pos = next;
    }
    return out;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        state.typeList = makeTypeList();
        state.radixList = makeRadixList();
        session = std::make_unique<SerialSession>(state);
        QObject::connect(session.get(), &SerialSession::memoChanged, &context,
                         [this](const ReceivedUpdate& u) { memo.apply(u); });
        QObject::connect(session.get(), &SerialSession::variablesDecoded, &context, [this] {
            std::vector<std::string> values;
            for (const VariableLine& line : session->variables())
                values.push_back(line.value);
            decoded.push_back(values);
        });
    }

    void apply(const AnalysisForm& form) { ASSERT_FALSE(session->applyAnalysis(form)); }
    // Feeds `stream` in chunks of `size` bytes.
    void feed(const QByteArray& stream, qsizetype size) {
        for (qsizetype at = 0; at < stream.size(); at += size)
            session->receive(stream.mid(at, size));
    }

    AppState state;
    QObject context;
    std::unique_ptr<SerialSession> session;
    MemoModel memo;
    std::vector<std::vector<std::string>> decoded;
};

AnalysisForm memoryMapForm() {
    AnalysisForm form;
    form.rbDataNormal = false;
    form.rbMultiVars = false;
    form.leMemStart = "0000";
    form.leMemHead = "A55A";
    form.leMemEnd = "FEDC";
    return form;
}

// A stream of `frames` frames: an optional head, then a 16-bit counter and a
// byte that changes with it, padded to `length` payload bytes.
QByteArray frameStream(int frames, int length, const QByteArray& head, const QByteArray& noise) {
    QByteArray out = noise;
    for (int i = 0; i < frames; ++i) {
        QByteArray payload(length, '\0');
        payload[0] = static_cast<char>(i & 0xFF);
        payload[1] = static_cast<char>(i >> 8);
        payload[2] = static_cast<char>(i * 7);
        out += head + payload;
    }
    return out;
}

struct FramingCase {
    const char* name;
    bool memoryMap;    // else binary variable group
    bool withHead;     // a head mark is set before the frames are counted
    int payloadLength; // 20 for the fixed count; the group's comes from its variables
};

class SessionFramingTest : public SessionTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(SessionFramingTest, TheSameStreamInAnyChunkSizeGivesTheSameFrames) {
    const FramingCase c = GetParam();
    session->variables() = {variable("count", "int", "0000", "2"),
                            variable("seven", "char", "0002", "1")};
    // The group's frame ends with its last variable; a padding byte there
    // makes both modes count 20 bytes.
    session->variables().push_back(variable("last", "char", "0013", "1"));
    const QByteArray head = c.withHead ? bytesOf({0xA5, 0x5A}) : QByteArray();
    // Noise in front: before a head it is skipped; without one it is part of
    // the stream, so keep it only where a head resynchronises.
    const QByteArray noise = c.withHead ? bytesOf({0x11, 0xA5, 0x22}) : QByteArray();
    const int frames = 300;
    const QByteArray stream = frameStream(frames, c.payloadLength, head, noise);

    std::vector<std::vector<std::string>> first;
    for (const qsizetype size : {1, 2, 7, 64, 2048, 4096}) {
        SCOPED_TRACE(testing::Message() << c.name << ", chunks of " << size);
        session = std::make_unique<SerialSession>(state);
        session->variables() = {variable("count", "int", "0000", "2"),
                                variable("seven", "char", "0002", "1"),
                                variable("last", "char", "0013", "1")};
        decoded.clear();
        QObject::connect(session.get(), &SerialSession::variablesDecoded, &context, [this] {
            std::vector<std::string> values;
            for (const VariableLine& line : session->variables())
                values.push_back(line.value);
            decoded.push_back(values);
        });
        AnalysisForm form = memoryMapForm();
        if (!c.memoryMap) {
            form.rbMultiVars = true;
            form.cbVarFixLength = false; // binary values
        }
        if (c.withHead)
            apply(form); // reads the marks
        form.leMemHead.clear();
        if (c.memoryMap) {
            form.cbMemFixLength = true;
            form.edMemFixLength = "20";
        }
        apply(form);
        feed(stream, size);
        ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
        EXPECT_EQ(decoded.back()[0], std::to_string(frames - 1));
        EXPECT_EQ(decoded[1][1], "7");
        if (first.empty())
            first = decoded;
        else
            EXPECT_EQ(decoded, first);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , SessionFramingTest,
    ::testing::Values(FramingCase{"fixed length", true, false, 20},
                      FramingCase{"fixed length behind a head", true, true, 20},
                      FramingCase{"binary group", false, false, 20},
                      FramingCase{"binary group behind a head", false, true, 20}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(SessionTest, EachFrameOfAChunkStartsItsOwnDumpAndRecord) {
    TempDir dir;
    QString reason;
    ASSERT_TRUE(session->openHistory(QString::fromStdString(dir.file("h.log")), reason));
    session->options().hexDump = true;
    apply(memoryMapForm());
    session->receive(
        bytesOf({0xA5, 0x5A, 0x01, 0x02, 0xFE, 0xDC, 0xA5, 0x5A, 0x03, 0x04, 0x05, 0xFE, 0xDC}));
    session->closeHistory();
    EXPECT_EQ(memo.text, QString::fromLatin1(ReceivedView::kDumpHeader) +
                             QStringLiteral("\n00000000: 03 04 05 "));
    EXPECT_THAT(
        historyRecords(dir.file("h.log")),
        ::testing::ElementsAre("Received:  00000000: 01 02 ", "Received:  00000000: 03 04 05 "));
}

TEST_F(SessionTest, TextValuesAreLoggedRawAndLeavingTheGroupBringsBackDumpAndRecords) {
    TempDir dir;
    QString reason;
    ASSERT_TRUE(session->openHistory(QString::fromStdString(dir.file("h.log")), reason));
    AnalysisForm group = memoryMapForm();
    group.rbMultiVars = true;
    group.cbVarFixLength = true;
    group.leVarSplit = "#";
    apply(group);
    session->receive("Var1=1111#var2=2222");
    // The hex dump box changes nothing for text values: no empty record.
    session->options().hexDump = true;
    session->receive("var3=3#");
    EXPECT_EQ(memo.text, QStringLiteral("var3=3\n"));

    AnalysisForm plain = group;
    plain.rbDataNormal = true;
    apply(plain);
    session->receive("AB");
    session->closeHistory();
    EXPECT_TRUE(memo.text.endsWith(QStringLiteral("\n00000000: 41 42 ")))
        << memo.text.toStdString();
    EXPECT_THAT(historyRecords(dir.file("h.log")),
                ::testing::ElementsAre("Received:  Var1=1111#var2=2222", "Received:  var3=3#",
                                       "Received:  00000000: 41 42 "));
}

} // namespace

namespace {

TEST_F(SessionTest, TextWithoutLineBreaksKeepsTheMemoBounded) {
    TempDir dir;
    QString reason;
    ASSERT_TRUE(session->openHistory(QString::fromStdString(dir.file("h.log")), reason));
    session->setMaxLines(60);
    const QByteArray chunk(2048, 'x');
    qsizetype longest = 0;
    for (int i = 0; i < 200; ++i) {
        session->receive(chunk);
        for (const QString& line : memo.text.split(QLatin1Char('\n')))
            longest = std::max(longest, line.size());
    }
    session->closeHistory();
    EXPECT_LE(longest, ReceivedView::kMaxLineLength);
    EXPECT_LE(memo.text.size(), 60 * (ReceivedView::kMaxLineLength + 1) + chunk.size() + 2);
    EXPECT_GT(memo.text.size(), 0);
    // The history keeps the bytes as they came.
    const std::vector<std::string> records = historyRecords(dir.file("h.log"));
    ASSERT_EQ(records.size(), 200u);
    EXPECT_EQ(records.back(), "Received:  " + std::string(2048, 'x'));
}

} // namespace

namespace {

// A UART without flow control cannot be held up: when the window falls so
// far behind that the backlog is full, bytes are lost. They are counted,
// never dropped silently. (A pseudo-terminal could be held up, so the test
// asks the link to drop as it would on such a UART.)
TEST(SessionLoss, AFullBacklogCountsWhatItLoses) {
    ensureCoreApplication();
    PtyDevice pty;
    QString error;
    ASSERT_TRUE(pty.open(&error)) << error.toStdString();
    ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);
    AppState state;
    SerialSession session(state);
    TempDir dir;
    QString reason;
    ASSERT_TRUE(session.openHistory(QString::fromStdString(dir.file("h.log")), reason));
    SerialLineSettings settings;
    settings.name = pty.slavePath();
    settings.baudRate = 115200;
    settings.backlogCapacity = 64 * 1024;
    settings.fullBacklog = SerialLineSettings::FullBacklog::Drop;
    ASSERT_TRUE(session.open(settings).ok());
    qint64 lostShown = 0;
    QObject context;
    QObject::connect(&session, &SerialSession::lostTotalChanged, &context,
                     [&](qint64 total) { lostShown = total; });

    // The window is busy (no events handled here) while the device sends
    // sixteen times what the backlog holds.
    const QByteArray data(1 << 20, 'x');
    qsizetype written = 0;
    QElapsedTimer clock;
    clock.start();
    while (written < data.size() && clock.elapsed() < kWaitTimeoutMs) {
        pollfd p{pty.masterFd(), POLLOUT, 0};
        ::poll(&p, 1, 100);
        const ssize_t n =
            ::write(pty.masterFd(), data.constData() + written, size_t(data.size() - written));
        if (n > 0)
            written += n;
    }
    ASSERT_EQ(written, data.size());
    EXPECT_TRUE(waitUntil([&] { return session.rxTotal() + session.lostTotal() == written; }));
    EXPECT_GT(session.lostTotal(), 0);
    EXPECT_EQ(lostShown, session.lostTotal());
    session.close();
    session.closeHistory();
    qint64 logged = 0;
    for (const std::string& record : historyRecords(dir.file("h.log")))
        if (record.starts_with("Lost:  "))
            logged += std::stoll(record.substr(7));
    EXPECT_EQ(logged, lostShown);
    EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
}

} // namespace

namespace {

// A device that speaks GB18030 (or Latin-1) is read and written in it once
// the encoding is chosen; UTF-8 stays the default.
TEST(SessionEncoding, TextIsSentAndShownInTheChosenEncoding) {
    ensureCoreApplication();
    PtyDevice pty;
    QString error;
    ASSERT_TRUE(pty.open(&error)) << error.toStdString();
    ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);
    AppState state;
    SerialSession session(state);
    SerialLineSettings settings;
    settings.name = pty.slavePath();
    ASSERT_TRUE(session.open(settings).ok());
    MemoModel memo;
    QObject context;
    QObject::connect(&session, &SerialSession::memoChanged, &context,
                     [&](const ReceivedUpdate& u) { memo.apply(u); });
    session.options().clearOnSend = false;

    struct Case {
        TextEncoding encoding;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {TextEncoding::Utf8, QStringLiteral("温度"), QByteArray("\xE6\xB8\xA9\xE5\xBA\xA6")},
        {TextEncoding::Gb18030, QStringLiteral("温度"), QByteArray("\xCE\xC2\xB6\xC8")},
        {TextEncoding::Latin1, QStringLiteral("25°C"),
         QByteArray("25\xB0"
                    "C")},
    };
    EXPECT_EQ(session.encoding(), TextEncoding::Utf8);
    for (const Case& c : cases) {
        SCOPED_TRACE(textEncodingName(c.encoding).toStdString());
        session.setEncoding(c.encoding);
        ASSERT_TRUE(session.sendText(c.text, false));
        QByteArray got;
        EXPECT_TRUE(waitUntil([&] {
            char buffer[64];
            const ssize_t n = ::read(pty.masterFd(), buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            return got.size() >= c.bytes.size() && !session.sendBusy();
        }));
        EXPECT_EQ(got, c.bytes);

        memo.text.clear();
        session.memoCleared();
        // Split inside a character: the decoder keeps the first part.
        const qint64 before = session.rxTotal();
        ASSERT_EQ(::write(pty.masterFd(), c.bytes.constData(), 3), 3);
        EXPECT_TRUE(waitUntil([&] { return session.rxTotal() >= before + 3; }));
        ASSERT_EQ(::write(pty.masterFd(), c.bytes.constData() + 3, size_t(c.bytes.size() - 3)),
                  c.bytes.size() - 3);
        EXPECT_TRUE(waitUntil([&] { return memo.text == c.text; })) << memo.text.toStdString();
    }
    session.close();
    EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
}

} // namespace

namespace {

// Opening waits for nothing on this thread: the result comes as a signal.
TEST(SessionOpen, OpensOnTheLinkThreadAndTellsTheResult) {
    ensureCoreApplication();
    PtyDevice pty;
    QString error;
    ASSERT_TRUE(pty.open(&error)) << error.toStdString();
    AppState state;
    SerialSession session(state);
    std::vector<SerialOpenResult> results;
    QObject context;
    QObject::connect(&session, &SerialSession::opened, &context,
                     [&](const SerialOpenResult& r) { results.push_back(r); });

    TempDir dir;
    struct Case {
        QString path;
        bool ok;
    };
    const Case cases[] = {{pty.slavePath(), true},
                          {QString::fromStdString(dir.file("no-such-tty")), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        results.clear();
        SerialLineSettings settings;
        settings.name = c.path;
        session.openAsync(settings);
        EXPECT_TRUE(session.isOpening());
        EXPECT_FALSE(session.isOpen());
        EXPECT_TRUE(results.empty());
        ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results[0].ok(), c.ok);
        EXPECT_TRUE(waitUntil([&] { return !session.isOpening(); }));
        EXPECT_EQ(session.isOpen(), c.ok);
        EXPECT_EQ(session.link() != nullptr, c.ok);
    }

    // Closed while it opens: no result comes, and the thread ends.
    results.clear();
    SerialLineSettings settings;
    settings.name = pty.slavePath();
    session.openAsync(settings);
    session.close();
    EXPECT_FALSE(session.isOpening());
    EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(results.empty());
    // And the port is free again.
    session.openAsync(settings);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].ok()) << results[0].reason.toStdString();
    session.close();
    EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
}

} // namespace
