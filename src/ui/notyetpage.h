#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

// A page that covers its host window and says that the screen asked for is not part of this
// build yet, with a big button back. What "back" must also do (leave the editing screen, for
// example) is given with open().
class NotYetPage : public QFrame {
    Q_OBJECT
public:
    explicit NotYetPage(QWidget *host);

    void open(const QString &title, const QString &text, std::function<void()> onBack = {});
    QString title() const;
    QString text() const;
    QPushButton *backButton() const { return m_back; }

public slots:
    void SlotReturn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_back;
    std::function<void()> m_onBack;
};
