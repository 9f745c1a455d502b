/*
 * Keeps the cycle thread's output image as a bit word and hands it to the IO thread. Each output's
 * idle polarity, output 4 repeating another output and the clamping hold are applied before the
 * word goes out. PublishOutputs passes the image together with the derived fail-safe and clamp-cut
 * words; changes to the image reach the board only through it. Inputs come back as one word from
 * the IO thread. CheckInputEdge remaps input 4, finds rising edges against stored levels and
 * applies the safety-door rule. The link status and fault calls forward to the IO thread.
 */
#include "controlport.h"

#include "io/iotexts.h"
#include "io/iothread.h"
#include "params/sysparam.h"

#include <glog/logging.h>

namespace {
constexpr int kOutputs = 10;
constexpr int kAlarmBit = 2;
constexpr int kOutput4Bit = 3;
constexpr int kMachineStandard = 0;
constexpr int kClampBit = 0;
constexpr int kClampFunction = 1;  // output4Function "Clmp"
constexpr int kAlarmFunction = 3;  // output4Function "Alrm"
// The mould-open signal is input 1, or input 4 standing in for it (input4Function 1).
constexpr int kMouldOpenInputBit = 0;
constexpr int kInput4Bit = 3;
constexpr int kMouldOpenFunction = 1;
} // namespace

ControlPort::ControlPort(const QString &device, const SysParam *params, QMutex *ioMutex, QObject *parent)
    : QObject(parent), m_params(params)
{
    // Without a lock from the owner, the port's own mutex guards the hand-over.
    init(device, ioMutex ? ioMutex : &m_ownIoMutex);
}

ControlPort::~ControlPort()
{
    if (m_ioThread)
        m_ioThread->stop();
}

void ControlPort::init(const QString &device, QMutex *ioMutex)
{
    m_ioThread = new IOThread(device, ioMutex, this);
    LOG(INFO) << "IO board device " << device.toStdString();
    m_outputImage = -1;
    ResetOutputs();
    // Publishing at once gives the IO thread a word to drive before it is started.
    PublishOutputs();
}

void ControlPort::StartIOThread()
{
    if (!m_ioThread->isRunning())
        m_ioThread->start();
}

QString ControlPort::deviceName() const
{
    return m_ioThread->device();
}

const SysParam &ControlPort::params() const
{
    if (m_params)
        return *m_params;
    // Built once on first use and shared by every port that has no parameter record.
    static const SysParam fallback = initialSysParam();
    return fallback;
}

int ControlPort::idleLevel(int index) const
{
    // Outputs 6..10 share the idle level of output 5.
    const int k = index < 5 ? index : 4;
    return params().outInitState[k] ? 1 : 0;
}

void ControlPort::setBit(int bit, int level)
{
    if (level)
        m_outputImage |= 1 << bit;
    else
        m_outputImage &= ~(1 << bit);
}

void ControlPort::ResetOutputs()
{
    for (int k = 0; k < kOutputs; ++k)
        setBit(k, idleLevel(k));
    const int n = params().output4Function;
    // n is a 1-based output number. With n = 1, bit 3 copies the clamp bit 0.
    if (n >= 1 && n <= kOutputs)
        setBit(kOutput4Bit, (m_outputImage >> (n - 1)) & 1);
    // The hold is applied last, so a reset can never release clamping while it is held.
    applyClampHold();
}

void ControlPort::applyClampHold()
{
    if (!m_clampHold)
        return;
    // The level opposite to idle is the logically-on state, which for output 1 means clamping cut.
    const int cut = 1 ^ idleLevel(kClampBit);
    setBit(kClampBit, cut);
    if (params().output4Function == kClampFunction)
        setBit(kOutput4Bit, cut);
}

void ControlPort::setClampHold(bool hold)
{
    if (hold != m_clampHold)
        LOG(INFO) << (hold ? "clamping held cut until a mould step judges OK" : "clamping hold released");
    m_clampHold = hold;
    applyClampHold();
}

int ControlPort::clampCutWord() const
{
    const int cut = 1 ^ idleLevel(kClampBit);
    // With idle level 0, cut is 1; an image of 0b0100 becomes 0b0101.
    int word = (m_outputImage & ~(1 << kClampBit)) | (cut << kClampBit);
    if (params().output4Function == kClampFunction)
        word = (word & ~(1 << kOutput4Bit)) | (cut << kOutput4Bit);
    return word;
}

void ControlPort::setMouldOpenCut(bool armed)
{
    const int bit = params().input4Function == kMouldOpenFunction ? kInput4Bit : kMouldOpenInputBit;
    // -1 tells the IO thread that no input is watched.
    m_ioThread->setMouldOpenCut(armed ? bit : -1);
}

int ControlPort::safeWord() const
{
    int word = m_outputImage;
    const int cut = 1 ^ idleLevel(kClampBit);
    const int alarm = 1 ^ idleLevel(kAlarmBit);
    word = (word & ~(1 << kClampBit)) | (cut << kClampBit);
    word = (word & ~(1 << kAlarmBit)) | (alarm << kAlarmBit);
    const int n = params().output4Function;
    // Output 4 follows the clamp or the alarm when it is set to repeat either of them.
    if (n == kClampFunction)
        word = (word & ~(1 << kOutput4Bit)) | (cut << kOutput4Bit);
    else if (n == kAlarmFunction)
        word = (word & ~(1 << kOutput4Bit)) | (alarm << kOutput4Bit);
    return word;
}

int ControlPort::linkFaults() const { return m_ioThread->faults(); }
uint32_t ControlPort::linkFaultEvents() const { return m_ioThread->faultEvents(); }
int ControlPort::takeLinkFaultKinds() { return m_ioThread->takeFaultKinds(); }
void ControlPort::acknowledgeLinkFaults(uint32_t seen) { m_ioThread->acknowledgeFaults(seen); }
bool ControlPort::linkDegraded() const { return m_ioThread->linkDegraded(); }

bool ControlPort::cutClampingForExit(int timeoutMs)
{
    setClampHold(true);
    SetOutput(kClampBit, true);
    PublishOutputs();
    // Without a running IO thread no board can echo the word, so this does not wait.
    if (!m_ioThread->isRunning())
        return false;
    // What the board is to drive now: the fail-safe word while the link fails safe.
    const int word = m_ioThread->failingSafe() ? safeWord() : m_outputImage;
    return m_ioThread->waitForEcho(word, timeoutMs);
}

void ControlPort::SetOutput(int index, bool on)
{
    if (index < 0 || index >= kOutputs)
        return;
    // The XOR maps logical state to line level: on with an idle level of 1 drives 0.
    const int level = (on ? 1 : 0) ^ idleLevel(index);
    setBit(index, level);
    // output4Function holds a 1-based output number, hence index + 1.
    if (params().output4Function == index + 1)
        setBit(kOutput4Bit, level);
    applyClampHold();
}

void ControlPort::PublishOutputs()
{
    m_ioThread->setWantedOutputs(m_outputImage, safeWord(), clampCutWord(), m_answeredMouldOpenEdges);
    // The first publish always signals, because no earlier word is valid yet.
    if (!m_lastPublishedValid || m_outputImage != m_lastPublished) {
        m_lastPublished = m_outputImage;
        m_lastPublishedValid = true;
        emit sigIOChange();
    }
}

bool ControlPort::InputLevel(int index) const
{
    return index >= 0 && index < 16 && ((m_inputSnapshot >> index) & 1);
}

bool ControlPort::OutputBit(int index) const
{
    return index >= 0 && index < 16 && ((m_outputImage >> index) & 1);
}

bool ControlPort::CheckInputEdge(int index)
{
    // Only eight previous levels are stored, so edges exist for inputs 1 to 8 only.
    if (index < 0 || index >= 8)
        return false;
    // Each call reads a fresh word and the edge count with it, which answerMouldOpen later records
    // as taken.
    m_inputSnapshot = m_ioThread->inputWord(&m_seenMouldOpenEdges);

    const SysParam &p = params();
    // Input 4 may stand in for input 1, 2 or 3; it then reports there and not as input 4.
    const int routed = p.input4Function;
    if (routed >= 1 && routed <= 3) {
        const int bit4 = (m_inputSnapshot >> 3) & 1;
        // For example, with routed = 2, bit 3 is copied into bit 1 and bit 3 is cleared.
        m_inputSnapshot = (m_inputSnapshot & ~(1 << (routed - 1) | 1 << 3)) | (bit4 << (routed - 1));
    }

    // Adoption waits for a board that answers, so a snapshot that has never been filled is not
    // taken as the machine's levels.
    if (m_adoptLevels && m_ioThread->boardAnswering()) {
        for (int k = 0; k < 8; ++k)
            m_previousLevels[k] = (m_inputSnapshot >> k) & 1;
        m_adoptLevels = false;
    }

    const unsigned char raw = (m_inputSnapshot >> index) & 1;
    const bool edge = m_previousLevels[index] == 0 && raw == 1;

    // Opening the safety door (input 2 going inactive) lifts the alarm on a Standard machine.
    if (p.machineType == kMachineStandard && m_previousLevels[1] == 1
        && ((m_inputSnapshot >> 1) & 1) == 0) {
        // m_previousLevels[1] changes only when index 1 is checked, so this rule fires on every
        // call until that check stores the low level.
        const int idle = idleLevel(kAlarmBit);
        if (((m_outputImage >> kAlarmBit) & 1) != idle) {
            setBit(kAlarmBit, idle);
            if (p.output4Function == kAlarmFunction)
                setBit(kOutput4Bit, idle);
        }
        // This publishes even when the alarm was already idle.
        PublishOutputs();
        m_doorReleased = true;
    }

    // The level is stored after the door rule, so when index is 1 that rule still compares against
    // the old level.
    m_previousLevels[index] = raw;
    return edge;
}

void ControlPort::FeedWatchdog()
{
    m_ioThread->FeedWatchdog();
}

QString ControlPort::linkStatusText(int language) const
{
    // Checked in order from the most basic cause, so the screen shows the first one that holds.
    if (!m_ioThread->isRunning())
        return Text(IoTexts::LinkStopped, language);
    if (m_ioThread->heartbeatStalled())
        return Text(IoTexts::LinkHeartbeatStalled, language);
    if (!m_ioThread->portOpen())
        return Text(IoTexts::LinkPortMissing, language).arg(deviceName());
    if (!m_ioThread->boardAnswering())
        return Text(IoTexts::LinkBoardSilent, language);
    return Text(IoTexts::LinkRunning, language);
}
