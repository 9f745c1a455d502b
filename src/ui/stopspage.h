#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;

// Today's NG stops over the whole window, one row each (began, step, cameras, when and how
// cleared, who), newest first, with a big button back. Opened from the NG alarm view.
class StopsPage : public QFrame {
    Q_OBJECT
public:
    explicit StopsPage(QWidget *host);

    // Shows the page with these rows (none: says so).
    void open(const QStringList &rows);
    // The rows again while it is open (a stop cleared meanwhile).
    void update(const QStringList &rows);
    QString rowsText() const;
    QPushButton *backButton() const { return m_back; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rows shown at most (the newest); the day's list can be longer than a screen.
    static constexpr int kShownRows = 12;

    QLabel *m_title;
    QLabel *m_rows;
    QPushButton *m_back;
};
