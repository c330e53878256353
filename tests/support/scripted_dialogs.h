#pragma once

#include "app/dialogs.h"

#include <deque>
#include <vector>

// Dialogs for tests: answers come from queues, everything shown is recorded.
// An empty queue answers like a user pressing the first button (OK or Yes) or
// cancelling a file or input dialog.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        QString title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    struct Asked {
        enum Kind { Open, Save, Input } kind;
        FileRequest request; // for Input only the title is set
        QString prompt;
        QString initial;
    };

    MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> inputBox(const QString& title, const QString& prompt,
                                    const QString& initial) override;

    void answerMessage(MsgResult r) { m_messageAnswers.push_back(r); }
    void answerOpen(std::optional<QString> path) { m_openAnswers.push_back(std::move(path)); }
    void answerSave(std::optional<QString> path) { m_saveAnswers.push_back(std::move(path)); }
    void answerInput(std::optional<QString> text) { m_inputAnswers.push_back(std::move(text)); }

    const std::vector<Shown>& shown() const { return m_shown; }
    const std::vector<Asked>& asked() const { return m_asked; }
    void clear();

private:
    std::deque<MsgResult> m_messageAnswers;
    std::deque<std::optional<QString>> m_openAnswers, m_saveAnswers, m_inputAnswers;
    std::vector<Shown> m_shown;
    std::vector<Asked> m_asked;
};
