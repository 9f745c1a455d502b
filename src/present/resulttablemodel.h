#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include <cstdint>

class DetectionSet;

// The result table of one camera panel: one row per region of the judged step with its tool,
// limits, measured value and OK. Set after every step the cycle ran; the table only displays.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int number = 0;   // region index + 1
        QString tool;     // the function's label
        double lower = 0;
        double upper = 0;
        double value = 0;
        bool ok = true;
    };
    enum Column { Number, Tool, Lower, Upper, Value, Result, ColumnCount };

    explicit ResultTableModel(QObject *parent = nullptr);

    // The rows of step `step` of a detection set with the engine's per-region results.
    static QVector<Row> rowsFor(const DetectionSet &set, int step, const uint8_t *roiOk, const int32_t *roiValue);
    void setRows(const QVector<Row> &rows);
    const QVector<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QVector<Row> m_rows;
};
