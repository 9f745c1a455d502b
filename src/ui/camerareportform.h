#pragma once

#include "present/resulttablemodel.h"

#include <QTableView>

// The result table of a camera panel: one row per region of the judged step (number, tool,
// limits, measured value, OK/NG), over ResultTableModel. The first five columns take a sixth
// of the width each, the result column the rest.
class CameraReportForm : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kMinimumHeight = 200;

    explicit CameraReportForm(QWidget *parent = nullptr);

    ResultTableModel *resultModel() const { return m_model; }
    void setRows(const QVector<ResultTableModel::Row> &rows);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void fitColumns();

    ResultTableModel *m_model;
};
