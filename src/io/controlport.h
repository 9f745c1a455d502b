#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>

struct SysParam;
class IOThread;

// The logical side of the IO board, used on the cycle's thread only: the output image with the
// polarity and idle level of every output, output 4 repeating another output, the routing of
// input 4, input edges with the safety-door rule, and the hand-over of the wanted output word
// to the IO thread.
//
// Output k and input k are bit k (k = 0..9); operators number them from 1.
class ControlPort : public QObject {
    Q_OBJECT
public:
    // The device and the parameter record (kept by pointer; it must outlive the port; nullptr
    // runs on the initial values). ioMutex guards the word handed to the IO thread: the
    // owner's shared lock, or nullptr for a lock of the port's own. It must outlive the port.
    ControlPort(const QString &device, const SysParam *params, QMutex *ioMutex = nullptr,
                QObject *parent = nullptr);
    ~ControlPort() override;

    // Starts the IO thread (once, after the main window exists). Its sigIOChange is the
    // caller's to connect, queued, to the cycle.
    void StartIOThread();
    IOThread *ioThread() const { return m_ioThread; }
    QString deviceName() const;

    void ResetOutputs();
    void SetOutput(int index, bool on);
    void PublishOutputs();

    // Clamping held cut: while set, output 1 stays logically on (clamping cut) whatever
    // ResetOutputs and SetOutput do. Set on every doubt (a start, a fault of the link, a lost
    // camera); released only when a mould step judges OK (or the operator stops detection).
    void setClampHold(bool hold);
    bool clampHeld() const { return m_clampHold; }
    // The output image with clamping cut and the alarm on: what the IO thread drives on its own
    // while the link fails safe.
    int safeWord() const;
    // The output image with clamping cut: what the IO thread drives on its own from a mould-open
    // edge until a word published after reading that edge allows clamping (setMouldOpenCut).
    int clampCutWord() const;
    // Arms (or disarms) that cut: armed while every mould opening is followed by a mould verdict.
    void setMouldOpenCut(bool armed);
    // The cycle has taken the mould-open edges read so far (a cycle started on them, or they
    // were ignored during a countdown or found too short): a word it publishes from now on that
    // allows clamping ends the link's cut.
    void answerMouldOpen() { m_answeredMouldOpenEdges = m_seenMouldOpenEdges; }

    // Faults of the link as the IO thread sees them (IOThread::Fault bits), and the hand-over:
    // the cycle cuts clamping in its own word, publishes, then acknowledges.
    int linkFaults() const;
    uint32_t linkFaultEvents() const;
    int takeLinkFaultKinds();
    void acknowledgeLinkFaults(uint32_t seen);
    // The board's replies came late or garbled too often over the last 10 s (see IOThread).
    bool linkDegraded() const;

    // Orderly end: clamping cut and published, then waits (at most timeoutMs) until the board
    // reports driving that word. False when it did not (no board, silent board).
    bool cutClampingForExit(int timeoutMs);
    // The inputs' levels as the board reports them next (once it answers) are taken as they
    // are: an input already active then makes no edge. For a start that must wait for a real
    // signal (a restored NG stop), not for what the machine already showed.
    void adoptInputLevels() { m_adoptLevels = true; }
    bool InputLevel(int index) const;
    bool OutputBit(int index) const;
    bool CheckInputEdge(int index);
    void FeedWatchdog();

    // Set when the safety door opened (Standard machines); cleared when a new cycle starts.
    bool doorReleased() const { return m_doorReleased; }
    void clearDoorReleased() { m_doorReleased = false; }

    int outputImage() const { return m_outputImage; }
    int inputSnapshot() const { return m_inputSnapshot; }
    int lastPublished() const { return m_lastPublished; }

    // One line for the screens in language: port missing, board silent, heartbeat stalled or
    // running.
    QString linkStatusText(int language) const;

signals:
    // The published output word changed (the cycle's thread).
    void sigIOChange();

private:
    void init(const QString &device, QMutex *ioMutex);
    const SysParam &params() const;
    int idleLevel(int index) const;  // initial state of output index+1
    void setBit(int bit, int level);
    void applyClampHold();

    const SysParam *m_params = nullptr;  // nullptr: the initial values
    QMutex m_ownIoMutex;                 // used when the owner hands in no lock
    IOThread *m_ioThread = nullptr;
    int m_outputImage = -1;
    int m_inputSnapshot = 0;
    unsigned char m_previousLevels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int m_lastPublished = -1;
    bool m_lastPublishedValid = false;
    bool m_doorReleased = false;
    bool m_adoptLevels = false;             // adoptInputLevels() waits for the board's reading
    bool m_clampHold = false;
    uint32_t m_seenMouldOpenEdges = 0;      // mould-open edges in the input word last read
    uint32_t m_answeredMouldOpenEdges = 0;  // those the cycle has taken (answerMouldOpen)
};
