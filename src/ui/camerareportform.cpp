/*
 * Sets up a read-only table with row selection over its own ResultTableModel, fixed 40-pixel rows,
 * no horizontal scroll bar and per-pixel vertical scrolling. fitColumns() keeps the columns
 * filling the width exactly. It runs after new rows, after each resize and after
 * updateGeometries(), because each of these can change the usable width or whether the vertical
 * scroll bar shows.
 */
#include "camerareportform.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

CameraReportForm::CameraReportForm(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("CameraReportForm"));
    m_model = new ResultTableModel(this);
    m_model->setObjectName(QStringLiteral("CameraReportForm_Model"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setMinimumHeight(kMinimumHeight);
    // The columns are sized to the inner width, so horizontal scrolling is never needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumHeight(kRowHeight);
    horizontalHeader()->setMinimumSectionSize(8);
    setStyleSheet(QStringLiteral(
        "QTableView#CameraReportForm{background-color:#262E34;alternate-background-color:#3D4449;"
        "color:white;border:none;font-size:16px;selection-background-color:#2687F2;}"
        "QTableView#CameraReportForm QHeaderView::section{background-color:#2687F2;color:white;"
        "font-size:16px;border:none;padding:4px 0;}"
        "QTableView#CameraReportForm QScrollBar:vertical{width:28px;background:#1B2126;}"
        "QTableView#CameraReportForm QScrollBar::handle:vertical{min-height:48px;background:#6B7784;"
        "border-radius:6px;}"));
}

void CameraReportForm::setRows(const QVector<ResultTableModel::Row> &rows)
{
    m_model->setRows(rows);
    fitColumns();
    // Repaints straight away, so the new rows show even when the column widths came out unchanged.
    viewport()->update();
}

void CameraReportForm::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void CameraReportForm::updateGeometries()
{
    QTableView::updateGeometries();
    fitColumns();  // a scroll bar came or went
}

void CameraReportForm::fitColumns()
{
    // The table's inner width (the viewport may not follow a resize until later).
    const int inner = width() - 2 * frameWidth() -
                      (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    // For example, an inner width of 605 gives sixth = 100. Every column before Result gets 100,
    // and Result gets 605 − 500 = 105, so the remainder of the division lands in the last column.
    // The 1-pixel floor keeps widths positive on a tiny table.
    const int sixth = std::max(1, inner / 6);
    for (int col = 0; col < ResultTableModel::Result; ++col)
        setColumnWidth(col, sixth);
    setColumnWidth(ResultTableModel::Result, std::max(1, inner - 5 * sixth));
}
