#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class RecordTrialRun;

// "Try on the record": a narrow window beside the region editor's page (like the image
// browser) that runs the edited regions of the camera and step shown over the step's record
// and shows per picture the verdict under the running set and under the edited set, the
// changed ones first and highlighted. Tapping a row shows that picture with its NG spots on the
// camera's view. The window shows what RecordTrialRun says and forwards the touches; it hides
// itself when the editor closes.
//
// Created once, hidden; the owner sets the height and shows or hides it. GUI thread only.
class RecordTrialForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kRowHeight = 56;      // a row is a touch target
    static constexpr int kButtonHeight = 56;
    static constexpr int kVerdictWidth = 96;   // each verdict column
    static constexpr int kColumnName = 0;
    static constexpr int kColumnRunning = 1;
    static constexpr int kColumnEdited = 2;

    explicit RecordTrialForm(RecordTrialRun *run, QWidget *parent = nullptr);

    QPushButton *startButton() const { return m_start; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summary; }
    // A refusal of the last start (hidden when there is none).
    QLabel *messageLabel() const { return m_message; }
    QTableWidget *table() const { return m_table; }

public slots:
    // Texts, button, progress and rows from the run (also after a change of language).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startOrCancel();
    void fillRows();

    RecordTrialRun *m_run;
    QLabel *m_title;
    QLabel *m_hint;
    QPushButton *m_start;
    QProgressBar *m_progress;
    QLabel *m_summary;
    QLabel *m_message;
    QTableWidget *m_table;
    // What the table was filled from: rows are filled again only when one of these changes.
    struct Filled {
        quint64 generation = ~quint64(0);
        bool outOfDate = false;
        int shown = -2;
        int language = -1;
        bool operator==(const Filled &o) const
        {
            return generation == o.generation && outOfDate == o.outOfDate && shown == o.shown &&
                   language == o.language;
        }
    };
    Filled m_filled;
};
