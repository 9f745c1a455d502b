/*
 * A full-window help overlay for the host widget: fill builds one scrolling column of section
 * titles and word-wrapped paragraphs, and remembers each label so its text can be read back. The
 * page starts hidden. open sizes it to the host, scrolls to the top and raises it, and the close
 * button hides it. An event filter on the host keeps the page the same size as the host after
 * every resize.
 */
#include "helppage.h"

#include "look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// Each selector matches an object name set below, so renaming a widget drops its look.
const char *const kPageStyle = R"(
QFrame#pHelpPage { background-color: #1B2126; }
QWidget#_wgt_helpbody { background-color: #1B2126; }
QLabel#_lab_helptitle { font-size: 44px; font-weight: bold; color: #ffffff; }
QLabel#_lab_helpsection { font-size: 34px; font-weight: bold; color: #FFC107; padding-top: 18px; }
QLabel#_lab_helptext { font-size: 28px; color: #ffffff; }
QPushButton#pCButtonClose {
    min-width: 260px; min-height: 96px; font-size: 34px; font-weight: bold;
    background-color: #F24C3F; border: none; border-radius: 8px;
}
QPushButton#pCButtonClose:pressed { background-color: #FFC107; color: #2687F2; }
QScrollArea { border: none; background-color: #1B2126; }
QScrollBar:vertical { width: 44px; background: #11161A; }
QScrollBar::handle:vertical { min-height: 80px; background: #6B7784; border-radius: 8px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
)";

} // namespace

HelpPage::HelpPage(QWidget *host) : QFrame(host)
{
    setObjectName(QStringLiteral("pHelpPage"));
    setAttribute(Qt::WA_StyledBackground);
    // Set on the page itself, so these rules reach only the page and its children.
    setStyleSheet(QString::fromLatin1(kPageStyle));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(30, 20, 20, 20);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(tr("帮助"), this);
    title->setObjectName(QStringLiteral("_lab_helptitle"));
    m_close = new QPushButton(tr("关闭"), this);
    m_close->setObjectName(QStringLiteral("pCButtonClose"));
    // Keeps the button from taking keyboard focus when it is tapped.
    m_close->setFocusPolicy(Qt::NoFocus);
    head->addWidget(title, 1);
    head->addWidget(m_close);
    col->addLayout(head);

    m_scroll = new QScrollArea(this);
    // Resizable, so the frame widget set in fill follows the viewport's width, and the horizontal
    // bar never shows.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_scroll, 1);
    fill();
    // Gloved fingers drag the text; the wide bar is there too.
    QScroller::grabGesture(m_scroll->viewport(), QScroller::LeftMouseButtonGesture);

    connect(m_close, &QPushButton::clicked, this, &HelpPage::SlotClose);
    // Without a host, nothing follows its resizes; open also sizes the page only when a parent
    // exists.
    if (host)
        host->installEventFilter(this);
    // The page exists from construction but appears only through open.
    hide();
}

void HelpPage::fill()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("_wgt_helpbody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(10, 0, 30, 30);
    col->setSpacing(10);
    // Each call adds one title label and then its paragraphs in order, recording them in m_titles
    // and m_paragraphs for sectionTitles and plainText; it captures body, col and this by
    // reference, so it may only be used inside fill.
    auto section = [&](const QString &title, const QStringList &paragraphs) {
        auto *t = new QLabel(title, body);
        t->setObjectName(QStringLiteral("_lab_helpsection"));
        col->addWidget(t);
        m_titles << t;
        for (const QString &p : paragraphs) {
            auto *l = new QLabel(p, body);
            l->setObjectName(QStringLiteral("_lab_helptext"));
            l->setWordWrap(true);
            col->addWidget(l);
            m_paragraphs << l;
        }
    };

    section(tr("底部的按钮"),
            {tr("“重新取样”：删除全部模板，在接下来的开模中重新取样；需要时先输入密码，再确认。取样完成后打开区域设置。"),
             tr("“开始检测”（蓝色）：检测已停止，按下开始检测。“停止检测”（红色）：正在检测，按下停止检测。"),
             tr("底部中间是时钟和上一个周期的时间（秒）。")});
    section(tr("右侧的菜单"),
            {tr("“系统参数”：系统设置（需要时输入密码）。"),
             tr("“区域设置”：在相机图像上画检测区域，选择检测方法（需要时输入密码）。"),
             tr("“生产统计”：各相机的总数和NG数。“温度波形图”：热像相机的温度曲线。"),
             tr("“模腔手动抓拍”/“成品手动抓拍”：不等机器信号，立即拍照并检测模腔或成品。"),
             tr("“帮助”：打开本页。")});
    section(tr("信号灯"),
            {tr("左边一组是输入灯（机器的信号：开模、安全门、顶针等），右边一组是输出灯（输出1：切断合模，输出2：切断顶针，输出3：报警）。灯下面是信号的名称。"),
             tr("绿灯：该点电平为1。红灯：电平为0。输出灯显示实际电平，所以初始状态为1的输出在关闭时也亮绿灯。")});
    section(tr("顶部的横幅"),
            {tr("绿色：与机器连接正常。"),
             tr("橙色：合模保持切断，等待下一次模腔检测OK。"),
             tr("红色：NG报警或故障（IO板无应答、相机断开、记录无法写入等）。此时合模被切断。")});
    section(tr("NG报警的处理"),
            {tr("检测到NG时机器停止：合模被切断，报警输出打开，屏幕显示报警的相机和红框标出的NG区域。先到模具处检查，取出残留的产品或异物。"),
             tr("1. 打开并关上安全门：重新检测。结果OK时报警解除，机器继续生产。"),
             tr("2. “不检测”：这一模不检测当前相机（显示全部相机时为所有相机），输入密码并确认后重新检测。"),
             tr("3. “添加为模板”：误报时把这张NG图片加入模板，输入密码并确认后重新检测。请先切换到报警的相机。"),
             tr("设置了“开安全门解除报警”时，“不检测”和“添加为模板”要先开过安全门。有疑问时不要解除报警。")});
    section(tr("停止和开始检测"),
            {tr("按底部右边的大按钮。停止前会询问“确定要停止检测吗？”，按“是”。"),
             tr("设有密码保护时先出现密码框：用屏幕键盘输入密码，按确定。密码错误会再次询问；按取消则检测继续进行。"),
             tr("停止检测后机器不再受监视。生产时请保持检测。")});
    section(tr("记录在哪里"),
            {tr("NG和OK图片：程序目录的 alarmimage 文件夹，按相机和检测步骤分为 NG 和 OK。"),
             tr("生产数量：菜单“生产统计”，保存在 ResStatistics 文件夹。"),
             tr("操作记录（何时做了什么）：程序目录的 RECORD.db。日志：cnt_net/workspace/LOG。"),
             tr("在系统参数中可以把记录导出到U盘。")});
    // The stretch takes the spare height, so a short page keeps its text at the top.
    col->addStretch(1);
    // Lines no longer than the eye follows from two metres.
    body->setMaximumWidth(1500);
    // The capped body sits inside this frame; the frame fills the scroll area's width while the
    // body stays at most 1500 px wide.
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("_wgt_helpbody"));
    auto *centre = new QHBoxLayout(frame);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(body);
    m_scroll->setWidget(frame);
}

QStringList HelpPage::sectionTitles() const
{
    QStringList out;
    for (const QLabel *l : m_titles)
        out << l->text();
    return out;
}

QString HelpPage::plainText() const
{
    QStringList out;
    for (const QLabel *l : m_paragraphs)
        out << l->text();
    // All seven titles come first, then every paragraph, one per line; sections are not
    // interleaved.
    return sectionTitles().join(QLatin1Char('\n')) + QLatin1Char('\n') + out.join(QLatin1Char('\n'));
}

void HelpPage::open()
{
    // Covers the host as it is at this moment; later resizes are followed by eventFilter.
    if (QWidget *host = parentWidget())
        setGeometry(host->rect());
    // Each opening starts at the top, whatever was scrolled to before.
    m_scroll->verticalScrollBar()->setValue(0);
    show();
    // raise puts the page above sibling widgets that were shown after it.
    raise();
}

void HelpPage::SlotClose()
{
    hide();
}

bool HelpPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only the host's resizes matter here; other objects and events pass straight through.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is never consumed, so the host still handles its own resize.
    return QFrame::eventFilter(watched, event);
}
