#pragma once

#include <QString>

// What the inspection cycle asks of the screen: the shared message box, questions, the
// password box, screen modes and repaints. The main window implements it; tests script it; the
// headless panel logs and answers with the safe default.
class OperatorPanel {
public:
    virtual ~OperatorPanel() = default;

    virtual void showMessage(const QString &text) = 0;
    virtual void hideMessage() = 0;
    // A question with two buttons; true for the affirmative one.
    virtual bool askQuestion(const QString &text) = 0;
    // Shows the password box; returns the entered text, or a null string when cancelled.
    virtual QString askPassword() = 0;
    virtual void applyScreenMode(int mode) = 0;
    virtual void repaint() = 0;
    // The settings pages, region editor, camera-order or IO-name pages are on screen.
    virtual bool pagesShown() const { return false; }
    virtual void hidePages() {}
    // The NG alarm view of the region editor opens / closes.
    virtual void openNgView(int shownCamera) { (void)shownCamera; }
    virtual void closeNgView() {}
};

// The panel of a monitor without a screen: messages go to the log, questions get the safe
// answer (no), the password box is cancelled.
class HeadlessPanel : public OperatorPanel {
public:
    void showMessage(const QString &text) override;
    void hideMessage() override;
    bool askQuestion(const QString &text) override;
    QString askPassword() override;
    void applyScreenMode(int mode) override;
    void repaint() override {}

    QString shownMessage() const { return m_message; }

private:
    QString m_message;
};
