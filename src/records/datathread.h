#pragma once

// The history recorder's worker: runs the temperature search (chart in history mode) and the
// result search of the statistics dialog, then reports each with its signal.

#include <QThread>

#include <functional>

class dataThread : public QThread {
    Q_OBJECT
public:
    // One search of the recorder: runs it and returns true, or returns false when it is not
    // wanted this time (nothing is reported then).
    using Search = std::function<bool()>;

    dataThread(Search temperatureSearch, Search resultSearch);

signals:
    void readTempFinished();
    void readResFinished();

protected:
    void run() override;

private:
    Search m_temperatureSearch;
    Search m_resultSearch;
};
