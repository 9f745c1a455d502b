/*
 * Fills and displays the result table of one camera panel. rowsFor() turns one step of a
 * DetectionSet and the engine's per-region arrays into Rows, picking by function which parameters
 * show as the limits. setRows() replaces the whole list with a model reset, and data() renders it
 * read-only, colouring only the result column.
 */
#include "resulttablemodel.h"

#include "engine/detectionset.h"
#include "engine/enginetexts.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>

namespace {

// Header texts are looked up under the "CameraReportForm_Model" context, so translations must be
// filed under that context.
QString trTable(const char *chinese)
{
    return QCoreApplication::translate("CameraReportForm_Model", chinese);
}

// The signed low 16 bits of a packed value.
int low16(int32_t v)
{
    // Example: 0x0001FFFF keeps 0xFFFF, which reads as -1; 0x00050064 gives 100.
    return int(int16_t(uint16_t(uint32_t(v) & 0xffffu)));
}

} // namespace

ResultTableModel::ResultTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QVector<ResultTableModel::Row> ResultTableModel::rowsFor(const DetectionSet &set, int step, const uint8_t *roiOk,
                                                        const int32_t *roiValue)
{
    QVector<Row> rows;
    if (step < 0 || step >= DetectionSet::kSteps)
        return rows;
    // The count is capped at kMaxRois so the per-step arrays are not overrun. roiOk and roiValue,
    // when given, must hold at least n entries.
    const int n = std::min<int>(set.roiCount[step], DetectionSet::kMaxRois);
    for (int k = 0; k < n; ++k) {
        Row r;
        r.number = k + 1;
        const int fn = set.function[step][k];
        r.tool = EngineTexts::functionLabel(fn, screenLanguage());
        const int32_t b = set.paramB[step][k];
        const int32_t c = set.paramC[step][k];
        // Similarity shows paramB as the lower limit and 0 as the upper; Spot shows B to C;
        // Temperature shows the signed low halves of B and C; any other function shows 0 to C.
        switch (fn) {
        case DetectionSet::FnSimilarity:
            r.lower = b;
            r.upper = 0;
            break;
        case DetectionSet::FnSpot:
            r.lower = b;
            r.upper = c;
            break;
        case DetectionSet::FnTemperature:
            r.lower = low16(b);
            r.upper = low16(c);
            break;
        default:
            r.lower = 0;
            r.upper = c;
            break;
        }
        // Without engine arrays every row reads value 0 and OK, e.g. before the step has been
        // judged.
        r.value = roiValue ? roiValue[k] : 0;
        r.ok = roiOk ? roiOk[k] != 0 : true;
        rows << r;
    }
    return rows;
}

void ResultTableModel::setRows(const QVector<Row> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: an item never has children.
    return parent.isValid() ? 0 : m_rows.size();
}

int ResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Number: return r.number;
        case Tool: return r.tool;
        case Lower: return r.lower;
        case Upper: return r.upper;
        case Value: return r.value;
        case Result: return r.ok ? QStringLiteral("OK") : QStringLiteral("NG");
        default: return QVariant();
        }
    case Qt::ForegroundRole:
        // OK is shown in green and NG in red; every other cell uses white text.
        if (index.column() == Result)
            return QBrush(r.ok ? QColor(QStringLiteral("#4CAF50")) : QColor(QStringLiteral("#F44336")));
        return QBrush(Qt::white);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Number: return trTable("序号");
    case Tool: return trTable("检测工具");
    case Lower: return trTable("下限");
    case Upper: return trTable("上限");
    case Value: return trTable("检测值");
    case Result: return trTable("结果");
    default: return QVariant();
    }
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
