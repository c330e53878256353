#pragma once

#include <QApplication>

#include <exception>

class Dialogs;

// The application object. Any std::exception that escapes an event handler is
// caught here and shown as the general error message; the program goes on.
class ZantrelApplication : public QApplication {
    Q_OBJECT
public:
    ZantrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs the general error handler, which shows its message through
    // `dialogs`. Until then an escaping exception is shown with its own text.
    void installExceptionHandler(Dialogs* dialogs) { m_exceptionDialogs = dialogs; }
    void onAppException(const std::exception& e);

    static ZantrelApplication* instance();

private:
    Dialogs* m_exceptionDialogs = nullptr;
};
