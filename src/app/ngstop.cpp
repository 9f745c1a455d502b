/*
 * Holds the current NG stop: its step, camera mask and a serial bumped on each begin or restore,
 * mirrored to the NG-stop register and saved through NgStopFile. A failed save is recorded and
 * shown once, then retried by keepTrying until it succeeds.
 */
#include "ngstop.h"

#include "app/cycleregisters.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "base/systemlimits.h"
#include "base/texts.h"

NgStop::NgStop(const QString &workDir, CycleRegisters *registers, OperationRecord *record, OperatorPanel *panel)
    : m_file(workDir), m_registers(registers), m_record(record), m_panel(panel)
{
}

void NgStop::record(const QString &text) const
{
    if (m_record)
        m_record->InsertRecord(text);
}

QString NgStop::camerasText(int cameraMask)
{
    QString line;
    for (int i = 0; i < SystemLimits::kCameras; ++i)
        if (cameraMask & (1 << i))
            line += Text(Texts::CameraNgPiece).arg(i + 1);
    // Removes the trailing character of the last camera piece; with an empty mask nothing is
    // removed and only the alarm piece is returned.
    line.chop(1);
    return line + Text(Texts::AlarmPiece);
}

int NgStop::ngMask(const QVector<bool> &cameraOk)
{
    int mask = 0;
    for (int i = 0; i < cameraOk.size() && i < SystemLimits::kCameras; ++i)
        if (!cameraOk[i])
            mask |= 1 << i;
    return mask;
}

void NgStop::publish(int step, int cameraMask)
{
    m_step = step;
    m_cameraMask = cameraMask;
    ++m_serial;
    // The register gets only the step's lowest bit: step 3 writes 1, step 4 writes 0.
    m_registers->setNgStop(step & 1);
    const bool wasUnkept = m_unkept;
    m_unkept = !m_file.save({step, cameraMask});
    m_passesToRetry = kRetryPasses;
    // Only the change into the unkept state records and shows the message, so repeated failing
    // saves do not repeat it.
    if (m_unkept && !wasUnkept) {
        record(Text(Texts::NgStopNotKept));
        if (m_panel)
            m_panel->showMessage(Text(Texts::NgStopNotKept));
    }
}

void NgStop::begin(int step, int cameraMask)
{
    record(camerasText(cameraMask));
    publish(step, cameraMask);
}

void NgStop::keepTrying()
{
    // Counts down from kRetryPasses: with 10, calls one to nine return and the tenth tries the
    // save again; a failed retry restarts the count.
    if (!m_unkept || --m_passesToRetry > 0)
        return;
    m_passesToRetry = kRetryPasses;
    if (!m_file.save({m_step, m_cameraMask}))
        return;
    m_unkept = false;
    record(Text(Texts::NgStopKeptAgain));
    if (m_panel)
        m_panel->hideMessage();
}

bool NgStop::kept(int stepCount, int cameraCount, NgStopFile::Stop &stop) const
{
    return m_file.read(stepCount, cameraCount, stop);
}

void NgStop::restore(const NgStopFile::Stop &stop)
{
    if (stop.damaged)
        record(Text(Texts::NgStopFileUnreadable));
    record(Text(Texts::NgStopRestored).arg(camerasText(stop.cameraMask)));
    publish(stop.step, stop.cameraMask);
}

void NgStop::end()
{
    m_file.clear();
    m_registers->setNgStop(-1);
    if (m_unkept && m_panel)
        m_panel->hideMessage();
    m_unkept = false;
}
