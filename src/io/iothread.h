#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

// The serial poll loop of the IO board. It polls every 5 ms, keeps the board's outputs equal
// to the wanted output word (a set-outputs frame goes out only when the board's echo differs),
// stores the reported input word and emits sigIOChange when it changes, and asks for the two
// auxiliary words every 200 and 210 polls. Replies are taken as soon as they arrive, and a newly
// published output word goes out at once instead of at the next poll.
//
// The link fails safe on its own, without the cycle's thread: when the cycle's heartbeat is older
// than the stall limit (2 s by default), when the board has not answered for a second, or when
// it has not applied the outputs for a second, the thread drives the fail-safe word (clamping
// cut, alarm on) instead of the wanted one. It keeps doing so after the fault has passed until
// the cycle's thread acknowledges it (having cut clamping in its own word first). When the
// heartbeat is older than 10 s, all traffic stops until it is fed again.
//
// The link also cuts clamping on every mould opening by itself, ahead of the cycle: once armed
// (setMouldOpenCut), a rising edge of the mould-open input makes it drive the clamp-cut word
// from that very reply on, and it drives the wanted word again only when the cycle publishes a
// word that allows clamping after having read the input word with that edge. A cycle that is
// late or frozen as the mould opens therefore never leaves clamping allowed.
//
// The wanted, clamp-cut and fail-safe output words, the input word and the count of mould-open
// edges are the only state shared with the cycle's thread; they are guarded by the IO mutex and
// held only for a copy.
class IOThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kPollPeriodMs = 5;
    static constexpr int kClosedIdleMs = 30;
    static constexpr int kHeartbeatLimitMs = 10000;
    static constexpr int kDefaultStallLimitMs = 2000;
    // A board silent this long, or not applying the outputs this long, is a fault.
    static constexpr int kBoardFaultMs = 1000;
    // While the board is silent the fail-safe word is sent again every this many polls.
    static constexpr int kSilentResendPolls = 20;
    static constexpr int kStalledIdleMs = 1000;
    static constexpr int kReopenPeriodMs = 1000;
    static constexpr int kAuxRequestAPoll = 200;
    static constexpr int kAuxRequestBPoll = 210;
    static constexpr int kAuxWords = 16;
    // A set-outputs frame for the same word is repeated only after this many polls without the
    // board echoing it (replies still on the line when it was sent are older than the frame).
    static constexpr int kSetOutputsRepeatPolls = 3;
    // Publications that follow each other within 1 ms (up to this long in all) are sent as one
    // set-outputs frame.
    static constexpr int kCoalesceMaxMs = 3;
    // The quality of the board's replies, judged over the last 10 s in 1 s slices: a reply
    // later than 100 ms after its request is late; more than 1 reply in 100 late, or garbled, is
    // a degraded link (told, not a fault: the 1 s limits above still decide the cuts). At least
    // 100 replies make a judgement.
    static constexpr int kLateReplyMs = 100;
    static constexpr int kQualitySlices = 10;
    static constexpr int kQualitySliceMs = 1000;
    static constexpr int kDegradedPerMille = 10;
    static constexpr int kQualityMinReplies = 100;
    // Requests awaiting their reply (polls and auxiliary requests); older ones are forgotten.
    static constexpr int kMaxOutstanding = 512;

    // device: serial device path; mutex: the IO mutex shared with the cycle's thread.
    IOThread(const QString &device, QMutex *ioMutex, QObject *parent = nullptr);
    ~IOThread() override;

    QString device() const { return m_device; }

    // Faults of the link (bits).
    enum Fault { Silent = 1, NotApplying = 2, Stalled = 4 };

    // Shared words (any thread; take the IO mutex for the copy). safeWord is what the board is to
    // drive while the link fails safe: the wanted word with clamping cut and the alarm on;
    // cutWord the wanted word with clamping cut, driven after a mould-open edge. `seenEdges` is
    // the count of mould-open edges the publisher had read (inputWord) and taken when it
    // decided `word`.
    void setWantedOutputs(int word, int safeWord, int cutWord, uint32_t seenEdges);
    void setWantedOutputs(int word, int safeWord) { setWantedOutputs(word, safeWord, word, 0); }
    void setWantedOutputs(int word) { setWantedOutputs(word, word); }
    int wantedOutputs() const;
    int safeOutputs() const;
    // The input word; with `mouldOpenEdges`, also the count of mould-open edges it includes.
    int inputWord(uint32_t *mouldOpenEdges = nullptr) const;

    // The mould-open cut: armed with the input bit of the mould-open signal as the board reports
    // it, disarmed with -1 (which also ends a cut now driven).
    void setMouldOpenCut(int inputBit);
    // The clamp-cut word is driven now for a mould-open edge the cycle has not yet answered.
    bool mouldOpenCutActive() const { return m_edgeCut.load(); }
    uint32_t mouldOpenEdges() const;

    // The heartbeat age at which the thread cuts clamping on its own (installation setting).
    void setStallLimitMs(int ms) { m_stallLimitMs.store(ms > 0 ? ms : kDefaultStallLimitMs); }
    int stallLimitMs() const { return m_stallLimitMs.load(); }

    // Faults now (Fault bits), the number of faults begun so far, and the kinds begun since the
    // last call of takeFaultKinds (the cycle's thread).
    int faults() const { return m_faults.load(); }
    uint32_t faultEvents() const { return m_faultEvents.load(); }
    int takeFaultKinds() { return m_faultKinds.exchange(0); }
    // The link drives the fail-safe word (a fault now, or one not yet acknowledged).
    bool failingSafe() const { return m_faults.load() != 0 || m_latched.load(); }
    // The cycle's thread has taken over the faults up to event `seen` (its own word cuts clamping):
    // the link drives the wanted word again once no fault remains and none began since.
    void acknowledgeFaults(uint32_t seen);
    // True when a status report received after this call shows the board driving `word`;
    // waits at most timeoutMs (used at exit only).
    bool waitForEcho(int word, int timeoutMs);

    // Heartbeat of the cycle's thread, on the monotonic clock.
    void FeedWatchdog();
    // Test support: pretend the last feed was ageMs ago; set the input word as if reported.
    void setHeartbeatAge(int ageMs);
    void setInputWordForTests(int word);
    bool heartbeatStalled() const;

    // The replies of the last 10 s (any thread).
    struct LinkQuality {
        int replies = 0;
        int late = 0;
        int garbled = 0;
        int worstLatencyMs = 0;
    };
    LinkQuality linkQuality() const;
    bool linkDegraded() const { return m_degraded.load(); }

    // Status for the screens and tests (any thread).
    bool portOpen() const { return m_portOpen.load(); }
    bool boardAnswering() const;  // a valid frame within the last second
    uint64_t framesSent() const { return m_framesSent.load(); }
    uint64_t setOutputsSent() const { return m_setOutputsSent.load(); }
    uint64_t watchdogWarnings() const { return m_watchdogWarnings.load(); }
    uint32_t auxWord(int index) const;  // replies to the auxiliary requests, 0..15

    // Ends the loop (the program never does; tests and shutdown do) and waits for it.
    void stop();

signals:
    // From the IO thread whenever the board reports a new input word.
    void sigIOChange();

protected:
    void run() override;

private:
    static int64_t nowMs();
    bool idle(int ms);  // interruptible sleep; false when asked to stop

    const QString m_device;
    QMutex *const m_ioMutex;
    int m_wakeFd = -1;  // eventfd: the wanted output word changed
    int m_wantedOutputs = 0;  // guarded by *m_ioMutex
    int m_inputWord = 0;      // guarded by *m_ioMutex

    void setFault(int bit, bool on, const char *what);

    int m_safeOutputs = 0;    // guarded by *m_ioMutex
    int m_cutOutputs = 0;     // guarded by *m_ioMutex
    uint32_t m_mouldOpenEdges = 0;  // guarded by *m_ioMutex
    std::atomic<int> m_mouldOpenBit{-1};
    std::atomic<bool> m_edgeCut{false};
    void wake();
    std::atomic<int64_t> m_heartbeatMs{0};
    std::atomic<int> m_stallLimitMs{kDefaultStallLimitMs};
    std::atomic<int> m_faults{0};
    std::atomic<uint32_t> m_faultEvents{0};
    std::atomic<int> m_faultKinds{0};
    std::atomic<bool> m_latched{false};
    std::atomic<int> m_lastEcho{-1};
    std::atomic<uint64_t> m_statusFrames{0};
    std::atomic<int64_t> m_lastFrameMs{-1};
    std::atomic<bool> m_portOpen{false};
    std::atomic<uint64_t> m_framesSent{0};
    std::atomic<uint64_t> m_setOutputsSent{0};
    std::atomic<uint64_t> m_watchdogWarnings{0};
    std::atomic<uint32_t> m_aux[kAuxWords];
    std::atomic<bool> m_degraded{false};
    std::atomic<int> m_qReplies{0};
    std::atomic<int> m_qLate{0};
    std::atomic<int> m_qGarbled{0};
    std::atomic<int> m_qWorst{0};
};
