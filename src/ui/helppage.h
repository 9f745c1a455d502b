#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QScrollArea;

// The help page: covers its host window and explains, in large type, what the dock's and the
// menu's buttons do, what the lamps and the banner mean, how to clear an NG alarm, how to stop
// and start detection, and where the records are. Scrolled by dragging with a finger; closed
// with the big button at the top.
class HelpPage : public QFrame {
    Q_OBJECT
public:
    explicit HelpPage(QWidget *host);

    // Shows the page over the whole host, scrolled to the top.
    void open();
    QPushButton *closeButton() const { return m_close; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The text of the page, section by section (titles and paragraphs).
    QStringList sectionTitles() const;
    QString plainText() const;

public slots:
    void SlotClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    QPushButton *m_close;
    QScrollArea *m_scroll;
    QList<QLabel *> m_titles;
    QList<QLabel *> m_paragraphs;
};
