/*
 * Tests FileWorkRunner, which runs a work function while the event loop keeps going and then hands
 * its result to a callback. The work gets WorkHooks to report progress and to ask whether it was
 * cancelled. The first test checks that the progress dialog appears only after kDialogDelayMs,
 * shows the reported progress, and that its cancel button reaches the work through
 * hooks.cancelled(). The second checks that quick work shows no dialog, and that a throwing work
 * emits failed instead of calling the callback.
 */
#include "app/file_work.h"

#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Work that runs until it is cancelled, or gives up long after the test's
// waits would have.
bool runUntilCancelled(const WorkHooks& hooks) {
    // The timer bounds the loop at four test timeouts, so a cancel that never arrives cannot hang
    // the run.
    QElapsedTimer timer;
    timer.start();
    while (!hooks.cancelled()) {
        if (timer.elapsed() > 4 * kWaitTimeoutMs)
            return false;
        // Reports step 1 of 4, which the dialog is expected to show as 250 (a quarter of 1000).
        hooks.report(1, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(FileWork, ProgressAppearsAfterAMomentAndItsCancelStopsTheWork) {
    QWidget parent;
    parent.show();
    FileWorkRunner runner(&parent);
    std::optional<bool> sawCancel;
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(runner.start<bool>(QStringLiteral("working"), runUntilCancelled,
                                   [&](bool cancelled) { sawCancel = cancelled; }));
    EXPECT_TRUE(runner.busy());
    // One piece of work at a time.
    EXPECT_FALSE(runner.start<bool>(QStringLiteral("more"), runUntilCancelled, [](bool) {}));
    EXPECT_EQ(runner.progressDialog(), nullptr);
    // Waits first for the dialog to exist and be visible, then checks how long that took.
    QTRY_VERIFY_WITH_TIMEOUT(runner.progressDialog() && runner.progressDialog()->isVisible(),
                             kWaitTimeoutMs);
    // Never before its time; Qt may fire a timer up to 5% early.
    EXPECT_GE(sinceStart.elapsed(), FileWorkRunner::kDialogDelayMs * 95 / 100 - 1);
    QTRY_COMPARE_WITH_TIMEOUT(runner.progressDialog()->value(), 250, kWaitTimeoutMs);

    QSignalSpy finished(&runner, &FileWorkRunner::finished);
    // The dialog's only push button is taken as its cancel button.
    auto* cancelButton = runner.progressDialog()->findChild<QPushButton*>();
    ASSERT_NE(cancelButton, nullptr);
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(kWaitTimeoutMs));
    ASSERT_TRUE(sawCancel.has_value());
    EXPECT_TRUE(*sawCancel);
    EXPECT_FALSE(runner.busy());
    // Once finished, the runner is free again and has dropped its dialog.
    EXPECT_EQ(runner.progressDialog(), nullptr);
}

TEST(FileWork, ShortWorkShowsNoDialogAndAThrowingWorkReportsFailure) {
    QWidget parent;
    FileWorkRunner runner(&parent);
    QSignalSpy finished(&runner, &FileWorkRunner::finished);
    QSignalSpy failed(&runner, &FileWorkRunner::failed);
    int result = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(runner.start<int>(
        QStringLiteral("quick"), [](const WorkHooks&) { return 42; }, [&](int r) { result = r; }));
    ASSERT_TRUE(finished.wait(kWaitTimeoutMs));
    const qint64 tookMs = sinceStart.elapsed();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(failed.count(), 0);
    // Work that ended before the dialog's time shows none. (A busy machine may
    // make even this work last longer.)
    RecordProperty("quick_work_ms", std::to_string(tookMs));
    // The check runs only when the work clearly ended before the delay, with the same 5% margin,
    // so a slow machine cannot make it fail.
    if (tookMs < FileWorkRunner::kDialogDelayMs * 95 / 100) {
        EXPECT_EQ(parent.findChild<QProgressDialog*>(), nullptr) << tookMs << " ms";
    }

    bool called = false;
    ASSERT_TRUE(runner.start<int>(
        QStringLiteral("throws"),
        [](const WorkHooks&) -> int { throw std::runtime_error("out of memory"); },
        [&](int) { called = true; }));
    ASSERT_TRUE(finished.wait(kWaitTimeoutMs));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(called);
}

} // namespace
