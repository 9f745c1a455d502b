#pragma once

#include <QObject>
#include <QString>

#include <functional>

struct SysParam;
class OperatorPanel;

// Who is at the panel: the login level and the one way an operator's action is allowed. An
// action that needs a person logs in, asks its question and acts — each answer comes later
// (OperatorPanel never waits), and the action runs only if what it was asked about still holds
// when the answer arrives. Answers that come after this session is gone do nothing.
class OperatorSession : public QObject {
    Q_OBJECT
public:
    // Login levels.
    static constexpr int kNone = 0;
    static constexpr int kUser = 1;      // the operator's password
    static constexpr int kAdvanced = 2;  // the installation's advanced password

    OperatorSession(OperatorPanel *panel, const SysParam *params, const QString &advancedPasswordHash,
                    QObject *parent = nullptr);

    int level() const { return m_level; }
    // Sets the level from the entered text; false when it does not log in.
    bool acceptPassword(const QString &entered);
    void logout();
    // An advanced login drops to the operator's level (none without password protection).
    void dropAdvanced();

    // Runs `then` once logged in: at once when no password is needed (protection off, or
    // logged in), else after the password box gave a password that logs in.
    void requireLogin(std::function<void()> then);
    // Shows the password box (again after a wrong password) until a login results, then runs
    // `then`; a cancelled box runs `cancelled` (if any) and nothing else.
    void askLogin(std::function<void()> then, std::function<void()> cancelled = {});
    // The login an action with a password switch of its own needs: with general protection off
    // but the action's switch on, the password is asked every time; otherwise requireLogin.
    void loginThen(bool ownPassword, std::function<void()> then);
    // Asks `question`; on yes runs `act` if `stillValid()` still holds. While a question of
    // this session waits for its answer, another is refused with a message (it would take
    // the open one's place and answer it no unseen).
    void confirm(const QString &question, std::function<bool()> stillValid, std::function<void()> act);
    // Log in (loginThen), check it still holds, confirm, check again, act.
    void confirmThen(const QString &question, bool ownPassword, std::function<bool()> stillValid,
                     std::function<void()> act);

signals:
    void levelChanged();
    // A password entered in the box did not log in (the box is asked again, saying so).
    void passwordRefused();

private:
    void setLevel(int level);
    void askPassword(std::function<void()> then, std::function<void()> cancelled, const QString &notice);
    // True (and said) while a question of this session is open.
    bool refusedForOpenQuestion();

    OperatorPanel *m_panel;
    const SysParam *m_params;
    QString m_advancedHash;
    int m_level = kNone;
    int m_openQuestions = 0;  // asked, not answered yet
};
