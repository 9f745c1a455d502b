#pragma once

#include "camerawgt_datawidget_title.h"
#include "present/cyclestatusmodel.h"

// The title of a panel while monitoring: camera label (or the selector when shown alone),
// frame rate and counters, the status line and the OK/NG result of the camera's last verdict
// (none while detection is stopped).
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
    QLabel *m_counters;
    QLabel *m_result;
};
