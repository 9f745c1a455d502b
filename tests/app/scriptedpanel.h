#pragma once

#include "app/cyclecommands.h"
#include "app/inspectioncycle.h"
#include "app/operatorpanel.h"

#include <QStringList>
#include <QtTest>

// A panel whose answers are scripted: questions answered with `answer`, the password box with
// the queued texts (then cancelled). With `deferAnswers` the questions and password boxes stay
// open until the test answers them (answerQuestion / answerPassword), as a person would later.
class ScriptedPanel : public OperatorPanel {
public:
    // How long an answer waits for its question to arrive from the cycle's thread.
    static constexpr int kArrivalMs = 3000;

    QStringList messages;
    QStringList questions;
    QStringList passwords;
    bool answer = true;
    bool deferAnswers = false;
    int passwordBoxes = 0;
    QStringList passwordNotices;  // the notice of each password box (empty: none)
    QString current;
    // The screen's layouts the followed cycle published, each change once: monitoring, the NG
    // alarm view, editing (a verdict shown keeps the monitoring layout: recorded as Monitoring).
    QList<ScreenMode> modes;
    Answer openQuestion;
    PasswordAnswer openPasswordBox;

    void showMessage(const QString &text) override
    {
        messages << text;
        current = text;
    }
    void hideMessage() override { current.clear(); }
    void ask(const QString &text, Answer a) override
    {
        questions << text;
        if (!deferAnswers) {
            a(answer);
            return;
        }
        // A newer question replaces the open one, which is answered no.
        if (Answer older = std::exchange(openQuestion, a))
            older(false);
    }
    void askPassword(PasswordAnswer a, const QString &notice) override
    {
        ++passwordBoxes;
        passwordNotices << notice;
        if (!deferAnswers) {
            a(passwords.isEmpty() ? QString() : passwords.takeFirst());
            return;
        }
        if (PasswordAnswer older = std::exchange(openPasswordBox, a))
            older(QString());
    }
    // Answers the open question (false when none is open). A question on its way from the
    // cycle's thread is waited for (kArrivalMs).
    bool answerQuestion(bool yes)
    {
        (void)QTest::qWaitFor([this] { return bool(openQuestion); }, kArrivalMs);
        Answer a = std::exchange(openQuestion, nullptr);
        if (!a)
            return false;
        a(yes);
        return true;
    }
    bool answerPassword(const QString &entered)
    {
        (void)QTest::qWaitFor([this] { return bool(openPasswordBox); }, kArrivalMs);
        PasswordAnswer a = std::exchange(openPasswordBox, nullptr);
        if (!a)
            return false;
        a(entered);
        return true;
    }
    // Records the layouts `cycle` publishes from now on (the panel outlives the cycle).
    void follow(InspectionCycle *cycle) { followSignal(cycle, &InspectionCycle::sigStateChanged); }
    // The same through the window's door (the state as published to the GUI thread).
    void follow(CycleCommands *commands) { followSignal(commands, &CycleCommands::sigStateChanged); }

private:
    template <typename Sender, typename Signal>
    void followSignal(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, sender, [this](const CycleState &s) {
            const ScreenMode layout = s.screen == ScreenMode::ResultShown ? ScreenMode::Monitoring : s.screen;
            if (modes.isEmpty() || modes.last() != layout)
                modes << layout;
        });
    }
};
