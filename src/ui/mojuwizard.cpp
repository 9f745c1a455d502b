#include "mojuwizard.h"

#include "app/cyclecommands.h"
#include "present/cyclestatusmodel.h"
#include "keypadhost.h"
#include "look.h"
#include "messagebox.h"
#include "passwordbox.h"
#include "questionbox.h"
#include "uitexts.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <cmath>

namespace {

// Re-reads the style sheet after a dynamic property changed.
void restyle(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace

MoJuWizard::MoJuWizard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MoJuWizard"));
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_safety = new QLabel(this);
    m_safety->setObjectName(QStringLiteral("_lab_safety"));
    m_safety->setAlignment(Qt::AlignCenter);
    m_safety->setWordWrap(true);
    m_safety->setMinimumHeight(64);
    col->addWidget(m_safety);

    m_cameraArea = new QWidget(this);
    m_cameraArea->setObjectName(QStringLiteral("CameraWgtBox"));
    new QGridLayout(m_cameraArea);
    col->addWidget(m_cameraArea, 1);

    m_dock = new QWidget(this);
    m_dock->setObjectName(QStringLiteral("pWgtDottomDock"));
    m_dock->setAttribute(Qt::WA_StyledBackground);
    auto *dock = new QHBoxLayout(m_dock);
    dock->setContentsMargins(16, 8, 16, 8);
    dock->setSpacing(24);
    m_stateLabel = new QLabel(m_dock);
    m_stateLabel->setObjectName(QStringLiteral("_lab_state"));
    m_stateLabel->setMinimumWidth(220);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    auto *times = new QVBoxLayout;
    m_clock = new QLabel(m_dock);
    m_clock->setObjectName(QStringLiteral("_lab_clock"));
    m_cycle = new QLabel(m_dock);
    m_cycle->setObjectName(QStringLiteral("_lab_cycle"));
    times->addWidget(m_clock);
    times->addWidget(m_cycle);
    m_startStop = new QPushButton(m_dock);
    m_startStop->setObjectName(QStringLiteral("_btn_startstop"));
    m_startStop->setIconSize(QSize(40, 40));
    m_startStop->setFocusPolicy(Qt::NoFocus);
    dock->addWidget(m_stateLabel);
    dock->addLayout(times);
    dock->addStretch(1);
    dock->addWidget(m_startStop);
    col->addWidget(m_dock);

    m_message = new MessageBox(this);
    m_question = new QuestionBox(this);
    m_password = new PasswordBox(this);
    m_keypads = new KeypadHost(this);
    m_model = new CycleStatusModel(nullptr, this);
    connect(m_model, &CycleStatusModel::changed, this, &MoJuWizard::refresh);
    connect(m_startStop, &QPushButton::clicked, this, &MoJuWizard::SlotStartStop);

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &MoJuWizard::refreshClock);
    m_clockTimer->start(1000);
    refresh();
}

MoJuWizard::~MoJuWizard()
{
    // The boxes answer what is still open (no, cancelled) before the window goes.
    m_question->withdraw();
    m_password->withdraw();
}

void MoJuWizard::attach(CycleCommands *commands)
{
    if (m_commands)
        disconnect(m_commands, nullptr, this, nullptr);
    m_commands = commands;
    connect(commands, &CycleCommands::sigStateChanged, m_model, &CycleStatusModel::setState);
    showState(commands->state());
}

// --- what the operator sees ---------------------------------------------------------------

const CycleState &MoJuWizard::shownState() const
{
    return m_model->state();
}

QList<QLabel *> MoJuWizard::cameraTiles() const
{
    return QList<QLabel *>(m_tiles.begin(), m_tiles.end());
}

void MoJuWizard::showState(const CycleState &state)
{
    m_model->setState(state);
    refresh();  // also when the state is the same: the language may have changed
}

void MoJuWizard::refresh()
{
    const CycleState &s = m_model->state();

    m_stateLabel->setText(m_model->stateText());
    m_stateLabel->setStyleSheet(QStringLiteral("color:%1;").arg(m_model->stateColor().name()));
    m_cycle->setText(m_model->cycleTimeText());

    const QStringList lines = m_model->banner();
    const QString level = m_model->bannerIsFault() ? QStringLiteral("alarm")
                          : lines.isEmpty()                  ? QStringLiteral("ok")
                                                             : QStringLiteral("hold");
    m_safety->setText(lines.isEmpty() ? Text(UiTexts::MachineSafe)
                                      : QStringLiteral("⚠  ") + lines.join(QStringLiteral("   ·   ")));
    if (m_safety->property("level").toString() != level) {
        m_safety->setProperty("level", level);
        restyle(m_safety);
    }

    const bool running = m_model->startStopRunning();
    m_startStop->setText(m_model->startStopText());
    m_startStop->setIcon(Look::icon(running ? QStringLiteral("stop") : QStringLiteral("start")));
    // The cycle takes no start or stop in the NG alarm view or while regions are edited.
    m_startStop->setEnabled(s.screen != ScreenMode::NgAlarm && s.screen != ScreenMode::Editing);
    if (m_startStop->property("is_running").toBool() != running || !m_startStop->property("is_running").isValid()) {
        m_startStop->setProperty("is_running", running);
        restyle(m_startStop);
    }

    if (int(m_tiles.size()) != s.cameraCount)
        buildCameraTiles(s.cameraCount);
    const bool multiSide = s.stepCount > 2;
    for (int c = 0; c < int(m_tiles.size()); ++c) {
        QLabel *tile = m_tiles[size_t(c)];
        const bool ok = m_model->cameraOk(c);
        // OK only once something was judged: before the first verdict the tile stays neutral.
        const bool judged = !ok || (c < 8 && s.counters.cameraTotal[c] > 0);
        const QString result = !judged ? QStringLiteral("none") : ok ? QStringLiteral("ok") : QStringLiteral("ng");
        tile->setText(QStringLiteral("<div style='font-size:26px;'>%1</div><div style='font-size:80px;'>%2</div>"
                                     "<div style='font-size:22px;'>%3</div>")
                          .arg(m_model->cameraLine(c, multiSide).toHtmlEscaped(),
                               !judged ? QStringLiteral("—") : ok ? QStringLiteral("OK") : QStringLiteral("NG"),
                               m_model->countersText(c).toHtmlEscaped()));
        if (tile->property("result").toString() != result) {
            tile->setProperty("isok", ok);
            tile->setProperty("result", result);
            restyle(tile);
        }
    }
    refreshClock();
}

void MoJuWizard::buildCameraTiles(int cameras)
{
    auto *grid = static_cast<QGridLayout *>(m_cameraArea->layout());
    for (QLabel *t : m_tiles)
        delete t;
    m_tiles.clear();
    // Panels per row as the camera grid arranges them: all in one row up to three, then the
    // square root (rounded down up to six, up from seven).
    const int n = qMax(0, cameras);
    const int perRow = n <= 3 ? qMax(1, n) : n <= 6 ? int(std::sqrt(double(n))) : int(std::ceil(std::sqrt(double(n))));
    for (int c = 0; c < n; ++c) {
        auto *tile = new QLabel(m_cameraArea);
        tile->setObjectName(QStringLiteral("_lab_result"));
        tile->setAlignment(Qt::AlignCenter);
        grid->addWidget(tile, c / perRow, c % perRow);
        m_tiles.push_back(tile);
    }
}

void MoJuWizard::refreshClock()
{
    m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// --- the operator's commands ----------------------------------------------------------------

void MoJuWizard::SlotStartStop()
{
    if (m_commands)
        m_commands->startStop();
}

// --- OperatorPanel ------------------------------------------------------------------------

void MoJuWizard::showMessage(const QString &text)
{
    m_message->showMessage(text);
}

void MoJuWizard::hideMessage()
{
    m_message->hideMessage();
}

void MoJuWizard::ask(const QString &text, Answer answer)
{
    m_question->ask(text, std::move(answer));
}

void MoJuWizard::askPassword(PasswordAnswer answer)
{
    m_password->askPassword(std::move(answer));
}

void MoJuWizard::applyScreenMode(ScreenMode mode)
{
    // The layout follows the published state (showState); the mode arrives there as well.
    CycleState s = m_model->state();
    s.screen = mode;
    showState(s);
}

void MoJuWizard::repaint()
{
    update();
}
