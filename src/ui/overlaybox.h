#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// A box drawn over its host widget (a child, not a window of its own): centred, raised above
// its siblings, kept centred when the host is resized. It never blocks anything: the rest of
// the screen stays usable while it is shown.
class OverlayBox : public QFrame {
    Q_OBJECT
public:
    explicit OverlayBox(QWidget *host, const QString &objectName);

    QString title() const;
    QString text() const;

protected:
    void popUp(const QString &title, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void centre();

    QLabel *m_title;
    QLabel *m_text;
    QVBoxLayout *m_layout;
};
