#include "ngstop.h"

#include "app/cycleregisters.h"
#include "app/operationrecord.h"
#include "base/systemlimits.h"
#include "base/texts.h"

NgStop::NgStop(const QString &workDir, CycleRegisters *registers, OperationRecord *record)
    : m_file(workDir), m_registers(registers), m_record(record)
{
}

QString NgStop::camerasText(int cameraMask)
{
    QString line;
    for (int i = 0; i < SystemLimits::kCameras; ++i)
        if (cameraMask & (1 << i))
            line += Text(Texts::CameraNgPiece).arg(i + 1);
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
    ++m_serial;
    m_registers->setNgStop(step & 1);
    m_file.save({step, cameraMask});
}

void NgStop::begin(int step, int cameraMask)
{
    publish(step, cameraMask);
    if (m_record)
        m_record->InsertRecord(camerasText(cameraMask));
}

bool NgStop::kept(int stepCount, int cameraCount, NgStopFile::Stop &stop) const
{
    return m_file.read(stepCount, cameraCount, stop);
}

void NgStop::restore(const NgStopFile::Stop &stop)
{
    publish(stop.step, stop.cameraMask);
    if (m_record)
        m_record->InsertRecord(Text(Texts::NgStopRestored).arg(camerasText(stop.cameraMask)));
}

void NgStop::end()
{
    m_file.clear();
    m_registers->setNgStop(-1);
}
