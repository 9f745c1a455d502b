#include "iothread.h"

#include "io/boardframecodec.h"

#include <QMutexLocker>
#include <QSerialPort>

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

IOThread::IOThread(const QString &device, QMutex *ioMutex, QObject *parent)
    : QThread(parent), m_device(device), m_ioMutex(ioMutex)
{
    for (auto &w : m_aux)
        w.store(0);
    m_heartbeatMs.store(nowMs());
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

IOThread::~IOThread()
{
    stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

int64_t IOThread::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void IOThread::wake()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void IOThread::setWantedOutputs(int word, int safeWord, int cutWord, uint32_t seenEdges)
{
    bool changed;
    {
        QMutexLocker lock(m_ioMutex);
        changed = word != m_wantedOutputs || safeWord != m_safeOutputs || cutWord != m_cutOutputs;
        m_wantedOutputs = word;
        m_safeOutputs = safeWord;
        m_cutOutputs = cutWord;
        // A word that allows clamping, decided with every mould-open edge read: the cycle has
        // answered the opening.
        if (m_edgeCut.load() && word != cutWord && seenEdges == m_mouldOpenEdges) {
            m_edgeCut.store(false);
            changed = true;
        }
    }
    if (changed)
        wake();
}

void IOThread::setMouldOpenCut(int inputBit)
{
    m_mouldOpenBit.store(inputBit);
    if (inputBit < 0 && m_edgeCut.exchange(false))
        wake();
}

uint32_t IOThread::mouldOpenEdges() const
{
    QMutexLocker lock(m_ioMutex);
    return m_mouldOpenEdges;
}

int IOThread::wantedOutputs() const
{
    QMutexLocker lock(m_ioMutex);
    return m_wantedOutputs;
}

int IOThread::safeOutputs() const
{
    QMutexLocker lock(m_ioMutex);
    return m_safeOutputs;
}

int IOThread::inputWord(uint32_t *mouldOpenEdges) const
{
    QMutexLocker lock(m_ioMutex);
    if (mouldOpenEdges)
        *mouldOpenEdges = m_mouldOpenEdges;
    return m_inputWord;
}

void IOThread::FeedWatchdog()
{
    m_heartbeatMs.store(nowMs());
}

void IOThread::setHeartbeatAge(int ageMs)
{
    m_heartbeatMs.store(nowMs() - ageMs);
}

void IOThread::setInputWordForTests(int word)
{
    QMutexLocker lock(m_ioMutex);
    m_inputWord = word;
}

bool IOThread::heartbeatStalled() const
{
    return nowMs() - m_heartbeatMs.load() > m_stallLimitMs.load();
}

bool IOThread::boardAnswering() const
{
    const int64_t last = m_lastFrameMs.load();
    return last >= 0 && nowMs() - last <= 1000;
}

void IOThread::acknowledgeFaults(uint32_t seen)
{
    if (m_faults.load() == 0 && m_faultEvents.load() == seen)
        m_latched.store(false);
}

void IOThread::setFault(int bit, bool on, const char *what)
{
    const int before = m_faults.load();
    if (((before & bit) != 0) == on)
        return;
    if (on) {
        // Latch first: the fail-safe word is driven from this moment until acknowledged.
        m_latched.store(true);
        m_faults.fetch_or(bit);
        m_faultKinds.fetch_or(bit);
        m_faultEvents.fetch_add(1);
        LOG(WARNING) << "IO link: " << what << ": clamping cut and alarm on by the IO link";
    } else {
        m_faults.fetch_and(~bit);
        LOG(WARNING) << "IO link: " << what << " ended; clamping stays cut until the cycle takes over";
    }
}

bool IOThread::waitForEcho(int word, int timeoutMs)
{
    const int bits = word & BoardFrameCodec::kWordMask;
    const uint64_t from = m_statusFrames.load();
    const int64_t until = nowMs() + timeoutMs;
    while (nowMs() < until) {
        // Two reports later the board has seen the word (a report may have been on the line).
        if (m_statusFrames.load() >= from + 2 && m_lastEcho.load() == bits)
            return true;
        if (!isRunning())
            return false;
        QThread::msleep(2);
    }
    return m_lastEcho.load() == bits && m_statusFrames.load() > from;
}

IOThread::LinkQuality IOThread::linkQuality() const
{
    LinkQuality q;
    q.replies = m_qReplies.load();
    q.late = m_qLate.load();
    q.garbled = m_qGarbled.load();
    q.worstLatencyMs = m_qWorst.load();
    return q;
}

uint32_t IOThread::auxWord(int index) const
{
    return index >= 0 && index < kAuxWords ? m_aux[index].load() : 0;
}

void IOThread::stop()
{
    if (!isRunning())
        return;
    requestInterruption();
    wait();
}

bool IOThread::idle(int ms)
{
    // Sleep in small steps so a stop request is seen quickly.
    const int64_t until = nowMs() + ms;
    for (;;) {
        if (isInterruptionRequested())
            return false;
        const int64_t left = until - nowMs();
        if (left <= 0)
            return true;
        QThread::msleep(static_cast<unsigned long>(left < 50 ? left : 50));
    }
}

void IOThread::run()
{
    const int64_t startMs = nowMs();
    m_heartbeatMs.store(startMs);

    // The port lives in this thread only; nothing else touches it.
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(m_device);
    // Bound what Qt buffers under a flood of garbage; the kernel holds the rest.
    port->setReadBufferSize(BoardFrameCodec::kBufferSize);
    bool openLogged = false;
    int64_t nextOpenMs = 0;
    auto tryOpen = [&]() {
        nextOpenMs = nowMs() + kReopenPeriodMs;
        if (!port->open(QIODevice::ReadWrite)) {
            if (!openLogged)
                LOG(WARNING) << "IO board port " << m_device.toStdString()
                             << " cannot be opened: " << port->errorString().toStdString();
            openLogged = true;
            return;
        }
        port->setBaudRate(QSerialPort::Baud115200);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        port->clear();
        openLogged = false;
        m_portOpen.store(true);
        LOG(INFO) << "IO board port " << m_device.toStdString() << " open";
    };
    tryOpen();

    BoardFrameCodec codec;
    char staging[BoardFrameCodec::kBufferSize];
    int pollCounter = 0;
    int auxIndex = 0;
    int lastSetValue = -1;
    int pollsSinceSet = 0;
    int silentPolls = 0;
    bool quietSafeSent = false;   // the fail-safe word went out before the 10 s silence
    int64_t mismatchSinceMs = -1; // first status report that did not show the driven word

    // The word the board is to drive now: the wanted one, or the fail-safe one.
    auto driven = [&]() {
        QMutexLocker lock(m_ioMutex);
        const int word = failingSafe() ? m_safeOutputs : m_edgeCut.load() ? m_cutOutputs : m_wantedOutputs;
        return word & BoardFrameCodec::kWordMask;
    };

    // The replies' quality: the requests awaiting a reply, and the last 10 s in slices.
    std::deque<int64_t> outstanding;
    struct Slice {
        int replies = 0;
        int late = 0;
        int garbled = 0;
        int worst = 0;
    };
    std::array<Slice, kQualitySlices> slices{};
    int slice = 0;
    int64_t sliceStartMs = startMs;
    auto replyArrived = [&](bool garbled) {
        Slice &now = slices[static_cast<size_t>(slice)];
        if (!outstanding.empty()) {
            const int latency = static_cast<int>(nowMs() - outstanding.front());
            outstanding.pop_front();
            now.worst = std::max(now.worst, latency);
            if (!garbled && latency > kLateReplyMs)
                ++now.late;
        }
        ++(garbled ? now.garbled : now.replies);
    };
    auto judgeQuality = [&]() {
        if (nowMs() - sliceStartMs < kQualitySliceMs)
            return;
        Slice sum;
        for (const Slice &s : slices) {
            sum.replies += s.replies;
            sum.late += s.late;
            sum.garbled += s.garbled;
            sum.worst = std::max(sum.worst, s.worst);
        }
        m_qReplies.store(sum.replies);
        m_qLate.store(sum.late);
        m_qGarbled.store(sum.garbled);
        m_qWorst.store(sum.worst);
        const int all = sum.replies + sum.garbled;
        if (all >= kQualityMinReplies) {
            const bool degraded = sum.late * 1000 > all * kDegradedPerMille || sum.garbled * 1000 > all * kDegradedPerMille;
            if (degraded != m_degraded.exchange(degraded))
                LOG(WARNING) << "IO board link " << (degraded ? "degraded" : "sound again") << ": " << sum.late
                             << " late and " << sum.garbled << " garbled of " << all << " replies in 10 s, worst "
                             << sum.worst << " ms";
        }
        slice = (slice + 1) % kQualitySlices;
        slices[static_cast<size_t>(slice)] = Slice();
        sliceStartMs = nowMs();
    };

    auto send = [&](uint8_t command, uint16_t value) {
        uint8_t frame[BoardFrameCodec::kHostFrameSize];
        BoardFrameCodec::encodeHostFrame(command, value, frame);
        port->write(reinterpret_cast<const char *>(frame), sizeof frame);
        port->waitForBytesWritten(1);
        m_framesSent.fetch_add(1);
        if (command != BoardFrameCodec::SetOutputs) {
            outstanding.push_back(nowMs());
            if (outstanding.size() > static_cast<size_t>(kMaxOutstanding))
                outstanding.pop_front();
        }
    };
    // A set-outputs frame for the same word is repeated only after a few polls without the
    // echo: replies already on the line when it went out still show the old outputs.
    auto sendOutputs = [&](int bits) {
        send(BoardFrameCodec::SetOutputs, static_cast<uint16_t>(bits));
        m_setOutputsSent.fetch_add(1);
        lastSetValue = bits;
        pollsSinceSet = 0;
    };

    // Reads what the port holds and parses it; false when the port failed and was closed.
    int newest = -1;     // outputs of the newest status report
    bool fresh = false;  // a status report arrived since the outputs were last judged
    bool edgeCutBegan = false;  // a mould-open edge in the replies just read: cut at once
    auto drain = [&]() -> bool {
        const qint64 n = port->read(staging, sizeof staging);
        if (n > 0)
            codec.append(reinterpret_cast<const uint8_t *>(staging), static_cast<int>(n));
        // A port that fails (adapter unplugged, pty gone) or does not take what is written is
        // closed; it is looked for again once a second.
        const QSerialPort::SerialPortError error = port->error();
        const bool failed = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                            || error == QSerialPort::WriteError
                            || port->bytesToWrite() > BoardFrameCodec::kBufferSize;
        if (failed) {
            LOG(WARNING) << "IO board port " << m_device.toStdString()
                         << " lost: " << port->errorString().toStdString();
            port->close();
            port->clearError();
            m_portOpen.store(false);
            codec.clear();
            newest = -1;
            fresh = false;
            return false;
        }
        port->clearError();  // time-outs of the polling calls are normal

        BoardFrameCodec::BoardFrame frame;
        uint64_t skipped = codec.skippedBytes();
        while (codec.next(frame)) {
            // Bytes skipped before this frame: a reply that came garbled.
            if (codec.skippedBytes() != skipped) {
                skipped = codec.skippedBytes();
                replyArrived(true);
            }
            replyArrived(false);
            m_lastFrameMs.store(nowMs());
            if (frame.type == BoardFrameCodec::Status) {
                const int inputs = frame.inputs();
                bool changed;
                {
                    QMutexLocker lock(m_ioMutex);
                    changed = inputs != m_inputWord;
                    const int bit = m_mouldOpenBit.load();
                    if (bit >= 0 && !((m_inputWord >> bit) & 1) && ((inputs >> bit) & 1)) {
                        // The edge counts before the word is seen by anyone.
                        ++m_mouldOpenEdges;
                        if (!m_edgeCut.exchange(true))
                            edgeCutBegan = true;
                    }
                    m_inputWord = inputs;
                }
                if (changed)
                    emit sigIOChange();
                newest = frame.outputs();
                fresh = true;
                m_lastEcho.store(newest);
                m_statusFrames.fetch_add(1);
                if (newest == driven())
                    mismatchSinceMs = -1;
                else if (mismatchSinceMs < 0)
                    mismatchSinceMs = nowMs();
            } else if (frame.type == BoardFrameCodec::AuxReplyA
                       || frame.type == BoardFrameCodec::AuxReplyB) {
                if (auxIndex < kAuxWords)
                    m_aux[auxIndex++].store(frame.word());
            }
        }
        return true;
    };

    // A mould-open edge just read: the clamp-cut word goes out now, not at the next poll.
    auto cutOnEdge = [&]() {
        if (!edgeCutBegan)
            return;
        edgeCutBegan = false;
        const int bits = driven();
        const int boardWill = lastSetValue >= 0 ? lastSetValue : newest;
        if (bits != boardWill)
            sendOutputs(bits);
    };

    // The board's own faults: silent (no valid frame for a second, port missing included) and
    // not applying the outputs (its reports have not shown the driven word for a second).
    auto judgeBoard = [&]() {
        const int64_t now = nowMs();
        const int64_t last = m_lastFrameMs.load();
        const bool silent = now - (last > startMs ? last : startMs) > kBoardFaultMs;
        if (silent) {
            mismatchSinceMs = -1;  // judged afresh once the board answers again
            outstanding.clear();   // requests a silent board never answered
        }
        setFault(Silent, silent, "IO board not answering");
        setFault(NotApplying, !silent && mismatchSinceMs >= 0 && now - mismatchSinceMs > kBoardFaultMs,
                 "IO board not applying the outputs");
    };

    while (!isInterruptionRequested()) {
        // 1. The cycle's thread must be alive. Past the stall limit the link cuts clamping itself;
        // past 10 s the board is no longer refreshed (it keeps the fail-safe word).
        const int64_t age = nowMs() - m_heartbeatMs.load();
        setFault(Stalled, age > m_stallLimitMs.load(), "inspection cycle stalled");
        if (age > kHeartbeatLimitMs) {
            if (!quietSafeSent && port->isOpen()) {
                sendOutputs(driven());
                quietSafeSent = true;
            }
            LOG(WARNING) << "controlport_thread - main_thread > 10s will timeout exit";
            m_watchdogWarnings.fetch_add(1);
            if (!idle(kStalledIdleMs))
                break;
            continue;
        }
        quietSafeSent = false;
        judgeBoard();
        judgeQuality();
        // 2. No port: idle (and look for it again now and then).
        if (!port->isOpen()) {
            if (nowMs() >= nextOpenMs)
                tryOpen();
            if (!port->isOpen() && !idle(kClosedIdleMs))
                break;
            continue;
        }
        // 3. The word to drive.
        const int wantedBits = driven();

        // 4./5. What arrived since the last look (normally read while waiting, step 8).
        port->waitForReadyRead(0);
        if (!drain())
            continue;
        cutOnEdge();

        // 6. Closed loop on the outputs (only the ten output bits exist on the board), judged
        // on the newest status report when one came in since the last poll. A silent board is
        // sent the fail-safe word again now and then, so it takes it as soon as it listens.
        ++pollsSinceSet;
        if (fresh) {
            fresh = false;
            silentPolls = 0;
            if (newest == wantedBits)
                lastSetValue = -1;  // echoed: a later difference goes out at once
            else if (wantedBits != lastSetValue || pollsSinceSet >= kSetOutputsRepeatPolls)
                sendOutputs(wantedBits);
        } else if ((m_faults.load() & Silent) && ++silentPolls >= kSilentResendPolls) {
            silentPolls = 0;
            sendOutputs(wantedBits);
        }

        // 7. Poll, with the two auxiliary requests in the rhythm of the counter.
        ++pollCounter;
        if (pollCounter == kAuxRequestAPoll) {
            auxIndex = 0;
            send(BoardFrameCodec::AuxRequestA, 0);
        } else if (pollCounter == kAuxRequestBPoll) {
            auxIndex = 8;
            pollCounter = 0;
            send(BoardFrameCodec::AuxRequestB, 0);
        } else {
            send(BoardFrameCodec::Poll, 0);
        }

        // 8. Wait for the next poll. A reply is taken as soon as it is there, so a new input
        // word reaches the cycle's thread at once; a newly published output word that differs from
        // what the board reported goes out at once too.
        const int64_t nextPollMs = nowMs() + kPollPeriodMs;
        for (int64_t left = kPollPeriodMs; left > 0; left = nextPollMs - nowMs()) {
            if (isInterruptionRequested())
                break;
            pollfd fds[2] = {{static_cast<int>(port->handle()), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(left < 50 ? left : 50));
            if (ready > 0 && fds[0].revents)
                port->waitForReadyRead(0);
            if (!drain())
                break;
            cutOnEdge();
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                // Publications that follow each other within a millisecond (one pass of the
                // cycle) go out as one frame, so the board never drives a passing state.
                uint64_t count = 0;
                (void)!::read(m_wakeFd, &count, sizeof count);
                pollfd wake{m_wakeFd, POLLIN, 0};
                for (int i = 0; i < kCoalesceMaxMs && ::poll(&wake, 1, 1) > 0; ++i)
                    (void)!::read(m_wakeFd, &count, sizeof count);
                const int bits = driven();
                // Compare with what the board will drive once a frame still unanswered lands.
                const int boardWill = lastSetValue >= 0 ? lastSetValue : newest;
                if (boardWill >= 0 && bits != boardWill)
                    sendOutputs(bits);
            }
        }
    }
    port->close();
    m_portOpen.store(false);
}
