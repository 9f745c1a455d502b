/*
 * Builds the common part of a camera panel's title bar at a fixed height: a camera label, a hidden
 * camera selector and a rich-text status label. The widgets are created here, but none is added to
 * m_row. updateStatus() colours the status line from the cycle model, and setSingleCamera() swaps
 * the label for the selector.
 */
#include "camerawgt_datawidget_title.h"

#include "cammerwidget.h"
#include "multiplebtngroup.h"
#include "present/cyclestatusmodel.h"

#include <QHBoxLayout>
#include <QLabel>

CameraWgt_DataWidget_Title::CameraWgt_DataWidget_Title(int camera, CameraPanelContext *context, QWidget *parent)
    : QWidget(parent), m_camera(camera), m_context(context)
{
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 0, 0, 0);
    m_row->setSpacing(10);
    // Cameras are counted from 0 internally and shown from 1.
    m_cameraLabel = new QLabel(tr("相机%1").arg(camera + 1), this);
    m_cameraLabel->setObjectName(QStringLiteral("cameraLabel"));
    m_selector = new MultipleBtnGroup(this);
    m_selector->hide();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("_lab_runstatus"));
    m_status->setTextFormat(Qt::RichText);
}

void CameraWgt_DataWidget_Title::setCameraCount(int count)
{
    m_selector->setCameras(count, m_camera);
}

void CameraWgt_DataWidget_Title::setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void CameraWgt_DataWidget_Title::updateStatus()
{
    if (!m_context->model)
        return;
    const CycleStatusModel &m = *m_context->model;
    // More than two steps marks a part with several sides for the camera line; for example, a
    // stepCount of 3 gives true and 2 gives false.
    const bool multiSide = m.state().stepCount > 2;
    // The line is HTML-escaped because the label renders rich text. setTextIfChanged skips setText
    // when the text is unchanged, so repeated model changes leave the label alone.
    setTextIfChanged(m_status, QStringLiteral("<font style='color:%1;'>%2</font>")
                                   .arg(m.stateColor().name(), m.cameraLine(m_camera, multiSide).toHtmlEscaped()));
}

void CameraWgt_DataWidget_Title::setSingleCamera(bool single)
{
    m_cameraLabel->setVisible(!single);
    m_selector->setVisible(single);
}

QString CameraWgt_DataWidget_Title::styleText() const
{
    return QStringLiteral("QLabel#cameraLabel{font-size:22px;font-weight:bold;color:white;padding:0 4px;}"
                          "QLabel#_lab_runstatus{font-size:20px;padding:0 4px;}"
                          "QPushButton{min-width:0;min-height:0;padding:0 6px;font-size:20px;}"
                          "QPushButton:disabled{background-color:#444444;color:#9A9A9A;}");
}
