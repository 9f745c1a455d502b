#pragma once

#include "app/operatorpanel.h"

#include <QStringList>

// A panel whose answers are scripted: questions answered with `answer`, the password box with
// the queued texts (then cancelled).
class ScriptedPanel : public OperatorPanel {
public:
    QStringList messages;
    QStringList questions;
    QStringList passwords;
    bool answer = true;
    int passwordBoxes = 0;
    QString current;
    QList<int> modes;

    void showMessage(const QString &text) override
    {
        messages << text;
        current = text;
    }
    void hideMessage() override { current.clear(); }
    bool askQuestion(const QString &text) override
    {
        questions << text;
        return answer;
    }
    QString askPassword() override
    {
        ++passwordBoxes;
        return passwords.isEmpty() ? QString() : passwords.takeFirst();
    }
    void applyScreenMode(int mode) override { modes << mode; }
    void repaint() override {}
};
