#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QVBoxLayout;

// A box drawn over its host widget (a child, not a window of its own): centred, or against the
// side of the host the host names (setPlace: over the menu column and the dock, away from the
// camera pictures), raised above its siblings, kept there when the host is resized. It never
// blocks anything: the rest of the screen stays usable while it is shown.
class OverlayBox : public QFrame {
    Q_OBJECT
public:
    explicit OverlayBox(QWidget *host, const QString &objectName);

    QString title() const;
    QString text() const;

    // Where the box goes: a rectangle of the host (null or none set: centred in the host). The
    // box keeps to its bottom right corner, growing leftwards and upwards as its text needs.
    void setPlace(std::function<QRect()> place) { m_place = std::move(place); }

protected:
    void popUp(const QString &title, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void centre();

    QLabel *m_title;
    QLabel *m_text;
    QVBoxLayout *m_layout;

private:
    std::function<QRect()> m_place;
};
