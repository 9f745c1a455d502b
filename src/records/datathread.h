#pragma once

// The history recorder's worker: runs the temperature search (chart in history mode) and the
// result search of the statistics dialog, then reports each with its signal.

#include <QThread>

class TemperatureChartData;

class dataThread : public QThread {
    Q_OBJECT
public:
    explicit dataThread(TemperatureChartData *owner);

signals:
    void readTempFinished();
    void readResFinished();

protected:
    void run() override;

private:
    TemperatureChartData *m_owner;
};
