#include "tests/support/scripted_dialogs.h"

namespace {

// Pops one answer if there is one. A queued nullopt and an empty queue both give nullopt, which
// reads as a cancelled dialog, but only the queued one is used up.
template <class T> std::optional<T> take(std::deque<std::optional<T>>& queue) {
    if (queue.empty())
        return std::nullopt;
    std::optional<T> answer;
    if (queue.front())
        answer.emplace(std::move(*queue.front()));
    queue.pop_front();
    return answer;
}

} // namespace

MsgResult ScriptedDialogs::message(const QString& text, const QString& title, MsgIcon icon,
                                   MsgButtons buttons) {
    m_shown.push_back({text, title, icon, buttons});
    // With nothing queued, Ok and OkCancel boxes answer Ok and every other button set answers Yes.
    if (m_messageAnswers.empty())
        return (buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel) ? MsgResult::Ok
                                                                              : MsgResult::Yes;
    const MsgResult r = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return r;
}

std::optional<QString> ScriptedDialogs::openFile(const FileRequest& request) {
    m_asked.push_back({Asked::Open, request, {}, {}});
    return take(m_openAnswers);
}

std::optional<QString> ScriptedDialogs::saveFile(const FileRequest& request) {
    m_asked.push_back({Asked::Save, request, {}, {}});
    return take(m_saveAnswers);
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& title, const QString& prompt,
                                                 const QString& initial) {
    // The request's title slot carries the input box's title, so tests can check every kind of
    // request through the same field.
    m_asked.push_back({Asked::Input, FileRequest{title, {}, {}, {}}, prompt, initial});
    return take(m_inputAnswers);
}

void ScriptedDialogs::clear() {
    m_messageAnswers.clear();
    m_openAnswers.clear();
    m_saveAnswers.clear();
    m_inputAnswers.clear();
    m_shown.clear();
    m_asked.clear();
}
