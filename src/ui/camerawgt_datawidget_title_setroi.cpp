/*
 * Builds the title used in the NG alarm view and the editor: one row of the camera label, a
 * stretching picture-information line and the status line. Callers fill the information line
 * through setInfo. updateStatus hides the status line in the NG alarm and editing modes. The
 * camera label is watched through an event filter that turns its presses into
 * sigCameraLabelPressed.
 */
#include "camerawgt_datawidget_title_setroi.h"

#include "cammerwidget.h"
#include "multiplebtngroup.h"
#include "present/cyclestatusmodel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

CameraWgt_DataWidget_Title_SetROI::CameraWgt_DataWidget_Title_SetROI(int camera, CameraPanelContext *context,
                                                                     QWidget *parent)
    : CameraWgt_DataWidget_Title(camera, context, parent)
{
    setObjectName(QStringLiteral("CameraWgt_DataWidget_Title_SetROI"));
    m_info = new QLabel(tr("图片信息"), this);
    m_info->setObjectName(QStringLiteral("_lab_info"));
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The selector is never added to this row, which is why setSingleCamera keeps it hidden.
    m_row->addWidget(m_cameraLabel);
    m_row->addWidget(m_info, 1);
    m_row->addWidget(m_status);
    m_cameraLabel->installEventFilter(this);
    setStyleSheet(styleText());
}

void CameraWgt_DataWidget_Title_SetROI::setInfo(const QString &text)
{
    setTextIfChanged(m_info, text);
}

void CameraWgt_DataWidget_Title_SetROI::updateStatus()
{
    CameraWgt_DataWidget_Title::updateStatus();
    // The NG view and the editing screen name the picture instead (the info line).
    const ScreenMode mode = m_context->model ? m_context->model->state().screen : ScreenMode::Monitoring;
    const bool named = mode == ScreenMode::NgAlarm || mode == ScreenMode::Editing;
    // The hidden state is compared first so that setVisible runs only on a change.
    if (m_status->isHidden() != named)
        m_status->setVisible(!named);
}

void CameraWgt_DataWidget_Title_SetROI::setSingleCamera(bool)
{
    // The argument is ignored: this page shows the label and hides the selector whether one camera
    // is shown or all.
    m_cameraLabel->setVisible(true);
    m_selector->setVisible(false);
}

QString CameraWgt_DataWidget_Title_SetROI::styleText() const
{
    return CameraWgt_DataWidget_Title::styleText() +
           QStringLiteral("QWidget#CameraWgt_DataWidget_Title_SetROI{background-color:#1B2126;}"
                          "QLabel#cameraLabel{min-width:128px;min-height:64px;background-color:#4F5963;"
                          "border-radius:6px;qproperty-alignment:AlignCenter;}"
                          "QLabel#_lab_info{font-size:22px;color:#FFC107;}");
}

bool CameraWgt_DataWidget_Title_SetROI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cameraLabel && event->type() == QEvent::MouseButtonPress)
        emit sigCameraLabelPressed();
    // The base's answer is returned instead of true, so the press still reaches the label.
    return CameraWgt_DataWidget_Title::eventFilter(watched, event);
}
