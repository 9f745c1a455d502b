#pragma once

#include "resultrecord.h"

// Where the history recorder hands the res_report row of every finished detection: the
// statistics store, which writes it on its own writer thread. The recorder knows no more of it.
class ResultRowSink {
public:
    virtual ~ResultRowSink() = default;
    // Queues one row (the cycle's thread); never waits for the file.
    virtual void queueResultRow(const ResultRecord &row) = 0;
};
