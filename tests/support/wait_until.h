#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// How long a test waits for something that should happen: far beyond what
// it takes on a quiet machine, so that a busy one or a sanitizer build still
// gets there. It only costs time when the test fails anyway.
inline constexpr int kWaitTimeoutMs = 30000;

// Runs the event loop until `done` holds or `timeoutMs` pass; true when it
// held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = kWaitTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
