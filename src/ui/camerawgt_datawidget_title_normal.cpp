/*
 * Builds and refreshes the monitoring title of one camera panel. The constructor takes the base's
 * camera label, selector and status label and arranges them in two stacked lines beside a result
 * badge. updateStatus runs through the base first, so the status line is set before anything here.
 * It then writes the frame rate and this camera's NG and total counts. The badge is restyled only
 * when the model's badge for the camera differs from the one recorded on the label.
 */
#include "camerawgt_datawidget_title_normal.h"

#include "cammerwidget.h"
#include "multiplebtngroup.h"
#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// The text is escaped before it is wrapped, so a translated string holding < or & shows as written
// instead of being read as markup by the rich-text label.
QString coloured(const char *colour, const QString &text)
{
    return QStringLiteral("<font style='color:%1;'>%2</font>").arg(QLatin1String(colour), text.toHtmlEscaped());
}

} // namespace

CameraWgt_DataWidget_Title_Normal::CameraWgt_DataWidget_Title_Normal(int camera, CameraPanelContext *context,
                                                                     QWidget *parent)
    : CameraWgt_DataWidget_Title(camera, context, parent)
{
    setObjectName(QStringLiteral("CameraWgt_DataWidget_Title_Normal"));
    m_counters = new QLabel(this);
    m_counters->setObjectName(QStringLiteral("_lab_detectreport"));
    m_counters->setTextFormat(Qt::RichText);
    m_counters->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // In a narrow panel the counters give way first, then the status line; both may clip.
    m_counters->setMinimumWidth(1);
    m_status->setMinimumWidth(1);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("_lab_result"));
    m_result->setMinimumSize(kResultWidth, kResultHeight);
    m_result->setAlignment(Qt::AlignCenter);
    // The two lines take all spare width (stretch 1), and the badge keeps its 90 by 50 minimum to
    // their right. In the first line only the counters stretch, so the camera label and selector
    // stay at their size hint.
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 2, 0, 2);
    lines->setSpacing(0);
    auto *first = new QHBoxLayout;
    first->setSpacing(4);
    first->addWidget(m_cameraLabel);
    first->addWidget(m_selector);
    first->addWidget(m_counters, 1);
    lines->addLayout(first);
    lines->addWidget(m_status);
    m_row->addLayout(lines, 1);
    m_row->addWidget(m_result);
    // The style is set here rather than in the base constructor, because a virtual call there
    // would resolve to the base's styleText and lose this page's rules.
    setStyleSheet(styleText());
}

// Cleared gets black 24 px text on the painter's cleared colour. Every other badge gets white 45
// px text, with Ok and Ng each on their own colour and any remaining badge on the third.
QString CameraWgt_DataWidget_Title_Normal::resultStyle(CycleStatusModel::Badge b)
{
    using Badge = CycleStatusModel::Badge;
    // A cleared step: the painter's cleared colour, a smaller font for the longer word.
    if (b == Badge::Cleared)
        return QStringLiteral("QLabel#_lab_result{color:black;background-color:%1;font-size:24px;text-align:center;}")
            .arg(CameraViewPainter::clearedColour().name());
    return QStringLiteral("QLabel#_lab_result{color:white;background-color:%1;font-size:45px;text-align:center;}")
        .arg(b == Badge::Ok   ? QLatin1String("#4CAF50")
             : b == Badge::Ng ? QLatin1String("#F44336")
                              : QLatin1String("#5F6B75"));
}

void CameraWgt_DataWidget_Title_Normal::updateStatus()
{
    CameraWgt_DataWidget_Title::updateStatus();
    // Without a model the counters and badge keep what they last showed.
    if (!m_context->model)
        return;
    const CycleStatusModel &m = *m_context->model;
    const ProductionCounters &n = m.state().counters;
    // The counter arrays are read only for cameras 0 to 7; any other index shows 0 NG and 0 total.
    const bool counted = m_camera >= 0 && m_camera < 8;
    const int fps = m_source ? m_source->framesPerSecond() : 0;
    setTextIfChanged(m_counters,
                     coloured("#ffffff", tr("帧率 ")) + coloured("#00ffff", QString::number(fps)) + QLatin1Char(' ') +
                         coloured("#ffffff", tr("NG数 ")) +
                         coloured("#00ffff", QString::number(counted ? n.cameraNg[m_camera] : 0)) + QLatin1Char(' ') +
                         coloured("#ffffff", tr("总数 ")) +
                         coloured("#00ffff", QString::number(counted ? n.cameraTotal[m_camera] : 0)) + QLatin1Char(' '));

    // The result label is restyled only when the verdict changes: a style sheet costs a
    // re-polish and a repaint.
    using Badge = CycleStatusModel::Badge;
    const Badge badge = m.cameraBadge(m_camera);
    const QVariant shown = m_result->property("badge");
    // The property is invalid on the first call, so the badge is always styled once. After that,
    // Ok followed by Ok costs nothing, while Ok followed by Ng sets the sheet, the text and both
    // properties.
    if (!shown.isValid() || shown.toInt() != int(badge)) {
        m_result->setStyleSheet(resultStyle(badge));
        m_result->setText(CycleStatusModel::badgeText(badge));
        m_result->setProperty("badge", int(badge));
        m_result->setProperty("isok", badge != Badge::Ng);
        m_result->repaint();
    }
}

QString CameraWgt_DataWidget_Title_Normal::styleText() const
{
    return CameraWgt_DataWidget_Title::styleText() +
           QStringLiteral("QWidget#CameraWgt_DataWidget_Title_Normal{background-color:#1B2126;}"
                          "QLabel#_lab_detectreport{font-size:15px;padding:0 2px;}"
                          "QLabel#_lab_runstatus{font-size:18px;}"
                          "QLabel#cameraLabel{font-size:20px;}"
                          "QLabel#_lab_result{margin:4px;border-radius:8px;font-weight:bold;}");
}
