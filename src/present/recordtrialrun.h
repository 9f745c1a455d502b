#pragma once

// "Try on the record" as the region editor's page runs it: the edited regions of the camera and
// step the editor shows, judged over that step's OK and NG record and the camera's latest NG
// pictures before the setter saves them (RecordTrial does the judging).
//
// start() takes what the trial needs from the editor at that moment: the running set as
// published and a copy of the edited set (both held by shared pointers nobody changes), the
// frame size, the colour switch and a copy of the running parameters. It lists the record
// folders and asks the cycle for the latest NG pictures (place 0 first, which says how many
// there are; each answer is a copy of its own); the trial starts once every answer is in.
// Nothing here waits: the answers and the trial's progress arrive as events on this object's
// thread.
//
// The rows are about the sets they were judged with. When the editor's edited set (or its
// running set, after a save) no longer equals them, the rows are marked out of date and no row
// is shown any more until the setter tries again; an edit undone back to the tried set makes
// them current again. Another camera or step, or the editor closing, drops the rows, cancels a
// trial under way and drops a picture being prepared.
//
// show(row) judges the row's picture again under the tried edited set on a worker thread and
// paints it with its NG spots (found pixels, failing outlines and found boxes in the NG colour,
// a frame around an NG picture); the picture goes to the editor's view of the camera edited. A
// later tap supersedes an earlier one: only the last picture asked for is shown.
//
// GUI thread only.

#include "app/inspectionstation.h"
#include "present/recordtrial.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CycleCommands;
class RegionEditor;

class RecordTrialRun : public QObject {
    Q_OBJECT
public:
    // Asks for place `place` of the NG ring of (camera, step); done runs on this object's thread.
    using RingFetch = std::function<void(int camera, int step, int place,
                                         std::function<void(const InspectionStation::Picture &)> done)>;

    // Why start() refused.
    enum class Refusal { None, NoSingleCamera, Thermal, Saving, Running };

    struct Row {
        QString name;     // the picture's file name, or "Latest NG n"
        QString running;  // "OK" / "NG" in the screen's language: the verdict of the running set
        QString edited;   // the same under the edited set
        bool runningOk = true;
        bool editedOk = true;
        bool changed = false;
        int picture = -1;  // place in the trial's pictures
    };

    // commands: where the latest NG pictures come from (null: none); workDir: the record folders
    // and the templates (the program passes QDir::currentPath()).
    RecordTrialRun(RegionEditor *editor, CycleCommands *commands, const QString &workDir,
                   QObject *parent = nullptr);
    ~RecordTrialRun() override;

    // Another source of the latest NG pictures (the screens use the cycle's).
    void setRingFetch(RingFetch fetch) { m_fetch = std::move(fetch); }

    // Starts a trial on the camera and step the editor shows. false (nothing changes) with all
    // cameras shown, on a thermal camera, while a save is under way or while a trial runs;
    // *why receives the text to show.
    bool start(QString *why = nullptr);
    // The trial under way stops after the pictures being judged; the rows judged so far stay.
    void cancel();
    // Gathering the pictures or judging them.
    bool isRunning() const;
    static QString refusalText(Refusal refusal);

    // Progress of the trial under way (or of the last one): pictures judged or counted so far.
    int done() const { return m_done; }
    int total() const { return m_total; }
    // The rows of the last trial: changed verdicts first.
    const QVector<Row> &rows() const { return m_rows; }
    // Counts the changes of rows(): a list shown from them is filled again when it moves.
    quint64 rowsGeneration() const { return m_rowsGeneration; }
    bool hasOutcome() const { return m_hasOutcome; }
    const RecordTrial::Outcome &outcome() const { return m_outcome; }
    // "Changed 2 of 14 · other size 1 · gone 0 · unreadable 0", with "cancelled" and "out of
    // date" on lines of their own when they apply; empty before the first trial.
    QString summary() const;
    // The rows were judged with sets the editor no longer holds.
    bool outOfDate() const { return m_outOfDate; }
    // The editor is open (the page has a place).
    bool editorOpen() const;

    // Shows the picture of row `row` on the editor, judged and painted on a worker; false when
    // there is no such row or the rows are out of date.
    bool show(int row);
    // The row whose picture is being prepared or was shown last (-1 none).
    int shownRow() const { return m_shownRow; }
    bool preparing() const { return m_preparing; }

    // A judged picture painted for the view: the frame with the outlines of `set`'s regions of
    // `step` (failing ones in the NG colour), the found pixels of failing regions and their
    // found boxes in the NG colour, and a frame around the picture when the step failed.
    static QImage paint(const cv::Mat &frame, const DetectionSet &set, int step,
                        const DetectionEngine::Results &results, const SysParam &params);
    // The NG colour of the views (found pixels, failing outlines).
    static QColor ngColour();

signals:
    // Rows, progress, summary or state changed.
    void changed();
    // The picture of a row went to the editor.
    void shown(int row);

private:
    // The rows, the outcome and the picture being prepared of the last trial go.
    void clearRows();
    void editorChanged();
    void gatherRing(int place, int count);
    void launch();
    void finished(const RecordTrial::Outcome &outcome);
    void drop();
    bool sameSets() const;
    // The editor still shows the camera and step of the last trial.
    bool onTriedStep() const;

    RegionEditor *m_editor;
    CycleCommands *m_commands;
    QString m_workDir;
    RingFetch m_fetch;
    RecordTrial *m_trial;

    RecordTrial::Input m_input;       // the last trial's input
    quint64 m_gatherId = 0;           // counts gatherings; a stale answer finds another id
    bool m_gathering = false;
    bool m_dropNextOutcome = false;   // the trial under way is no longer wanted
    QVector<RecordTrial::Picture> m_ring;
    int m_done = 0;
    int m_total = 0;
    bool m_hasOutcome = false;
    RecordTrial::Outcome m_outcome;
    QVector<Row> m_rows;
    quint64 m_rowsGeneration = 0;
    bool m_outOfDate = false;
    quint64 m_showId = 0;             // counts taps; only the last one's picture is shown
    int m_shownRow = -1;
    bool m_preparing = false;
};
