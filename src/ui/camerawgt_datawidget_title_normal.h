#pragma once

#include "camerawgt_datawidget_title.h"
#include "present/cyclestatusmodel.h"

// The title of a panel while monitoring, in two lines beside the OK/NG result of the camera's
// last verdict (none while detection is stopped): the camera label (or the selector when shown
// alone) with the frame rate and counters, and under them the status line. Two lines, so that
// every text keeps its full length in a narrow panel.
class CameraWgt_DataWidget_Title_Normal : public CameraWgt_DataWidget_Title {
    Q_OBJECT
public:
    CameraWgt_DataWidget_Title_Normal(int camera, CameraPanelContext *context, QWidget *parent = nullptr);

    QLabel *counterLabel() const { return m_counters; }
    QLabel *resultLabel() const { return m_result; }

    void updateStatus() override;
    QString styleText() const override;

    // The result label's style for an OK or NG verdict, or none (detection stopped: grey).
    static QString resultStyle(CycleStatusModel::Badge badge);

private:
    // The result badge: "OK" / "NG" in 45 px type, readable from two metres.
    static constexpr int kResultWidth = 90;
    static constexpr int kResultHeight = 50;

    QLabel *m_counters;
    QLabel *m_result;
};
