#pragma once

#include "camerawgt_datawidget_title.h"

// The title of a panel in the NG alarm view and while editing: camera label, the picture
// information (template number and date, or the NG picture shown) and the status line.
class CameraWgt_DataWidget_Title_SetROI : public CameraWgt_DataWidget_Title {
    Q_OBJECT
public:
    CameraWgt_DataWidget_Title_SetROI(int camera, CameraPanelContext *context, QWidget *parent = nullptr);

    QLabel *infoLabel() const { return m_info; }
    void setInfo(const QString &text);

    void setSingleCamera(bool single) override;
    // In the NG alarm view the status line gives way to the picture line (the state stands at
    // the top of the window already).
    void updateStatus() override;
    QString styleText() const override;

signals:
    // A press on the camera label (the image browser opens or closes).
    void sigCameraLabelPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_info;
};
