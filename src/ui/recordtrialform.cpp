/*
 * Builds a narrow tool window over a RecordTrialRun. It holds a title, a hint, a start button that
 * becomes cancel while a trial runs, a progress bar, a refusal message, a summary, and a
 * three-column table of picture name, verdict under the running set and verdict under the edited
 * set. Each change signal of the run goes to refresh(), which rewrites the texts and the button
 * from the run and then calls fillRows(). fillRows() rebuilds the table only when the run's row
 * generation, its out-of-date flag, the shown row or the screen language differs from the last
 * fill. Tapping a row asks the run to show that picture.
 */
#include "recordtrialform.h"

#include "base/language.h"
#include "look.h"
#include "present/recordtrialrun.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Each LangText holds one text per screen language, looked up through Text() whenever the form is
// refreshed.
const LangText kTitle = {{"在记录上试验", "Try on the record", "在記錄上試驗", "記録画像で試す"}};
const LangText kHint = {{"保存前，用修改后的区域判定这一步的OK、NG记录和最近的NG图片",
                         "Judges this step's OK and NG record and latest NG pictures with the edited areas, before saving",
                         "儲存前，用修改後的區域判定這一步的OK、NG記錄和最近的NG圖片",
                         "保存前に、編集した領域でこのステップのOK・NG記録と最新NG画像を判定します"}};
const LangText kStart = {{"开始试验", "Try now", "開始試驗", "試行開始"}};
const LangText kCancel = {{"取消试验", "Cancel", "取消試驗", "中止"}};
const LangText kPicture = {{"图片", "Picture", "圖片", "画像"}};
const LangText kRunning = {{"现用", "Running", "現用", "現行"}};
const LangText kEdited = {{"修改后", "Edited", "修改後", "編集後"}};

// The window's own look, beside the image browser's: the house colours, touch-sized button and
// rows, the verdicts large and on solid colours.
const char *const kStyleSheet = R"(
QWidget#RecordTrialForm {
    background-color: #1B2126;
}
QLabel#trialTitle {
    color: #FFD54F;
    font-size: 20px;
    font-weight: bold;
}
QLabel#trialHint, QLabel#trialSummary {
    color: #FFFFFF;
    font-size: 18px;
}
QLabel#trialMessage {
    color: #1B2126;
    background-color: #FFC107;
    font-size: 18px;
    font-weight: bold;
    padding: 6px;
    border-radius: 6px;
}
QPushButton#pBtnTrialStart {
    min-height: 56px;
    border: 2px solid #6B7784;
    border-radius: 6px;
    background-color: #2687F2;
    color: #FFFFFF;
    font-size: 20px;
    font-weight: bold;
}
QPushButton#pBtnTrialStart[cancel="true"] {
    background-color: #D32F2F;
}
QPushButton#pBtnTrialStart:pressed {
    background-color: #FFC107;
    color: #11161A;
}
QProgressBar#trialProgress {
    min-height: 28px;
    border: 2px solid #6B7784;
    border-radius: 6px;
    background-color: #11161A;
    color: #FFFFFF;
    font-size: 18px;
    text-align: center;
}
QProgressBar#trialProgress::chunk {
    background-color: #2687F2;
}
QTableWidget#trialRows {
    background-color: #11161A;
    color: #FFFFFF;
    gridline-color: #3D4449;
    border: 2px solid #6B7784;
    outline: none;
}
QHeaderView::section {
    background-color: #262E34;
    color: #FFFFFF;
    font-size: 18px;
    padding: 4px;
    border: none;
    border-bottom: 1px solid #6B7784;
}
QTableWidget#trialRows QScrollBar:vertical {
    width: 40px;
    background: #262E34;
}
QTableWidget#trialRows QScrollBar::handle:vertical {
    min-height: 60px;
    background: #6B7784;
    border-radius: 6px;
    margin: 2px;
}
QTableWidget#trialRows QScrollBar::add-line:vertical,
QTableWidget#trialRows QScrollBar::sub-line:vertical {
    height: 0px;
}
)";

// Text sizes of a row (pixels): the name, and the verdicts, read at two metres.
constexpr int kNamePixels = 18;
constexpr int kVerdictPixels = 28;
// Colours of a row: changed rows stand out in amber; a verdict sits on green or red; rows
// judged with sets no longer edited are grey.
const QColor kChangedBack(0xFF, 0xD5, 0x4F);
const QColor kChangedText(0x11, 0x16, 0x1A);
const QColor kPlainBack(0x11, 0x16, 0x1A);
const QColor kPlainText(0xFF, 0xFF, 0xFF);
const QColor kOkBack(0x1B, 0x7A, 0x2E);
const QColor kNgBack(0xC6, 0x28, 0x28);
const QColor kStaleBack(0x3D, 0x44, 0x49);
const QColor kStaleText(0xA0, 0xA8, 0xAE);
// The row whose picture the view shows is marked at its name.
const QString kShownMark = QStringLiteral("\u25B6 ");

// A picture's name as a row shows it: the saver's names ("3_2024-05-01_08.15.30.jpg") may break
// after their underscores (a zero-width space there), so a long name takes two lines of the row
// rather than being cut.
const QChar kBreak(0x200B);
QString rowName(const QString &name)
{
    QString out = name;
    // "a_b" becomes "a_", a zero-width space, then "b": the underscore stays visible and the line
    // may break after it.
    return out.replace(QLatin1Char('_'), QStringLiteral("_") + kBreak);
}

QFont pixelFont(int pixels, bool bold)
{
    // Starts from a default QFont and sets only its size and weight, so the items keep the rest of
    // the application's font.
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

// The Tool and frameless flags make this a separate window without a title bar, tied to its
// parent.
RecordTrialForm::RecordTrialForm(RecordTrialRun *run, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_run(run)
{
    setObjectName(QStringLiteral("RecordTrialForm"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kStyleSheet));
    // Only the width is fixed here; the owner sets the height.
    setFixedWidth(kWidth);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("trialTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    col->addWidget(m_title);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("trialHint"));
    m_hint->setWordWrap(true);
    col->addWidget(m_hint);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("pBtnTrialStart"));
    m_start->setMinimumHeight(kButtonHeight);
    m_start->setFocusPolicy(Qt::NoFocus);
    col->addWidget(m_start);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("trialProgress"));
    // Reads, for example, "3 / 12" when 3 of 12 pictures have been judged.
    m_progress->setFormat(QStringLiteral("%v / %m"));
    col->addWidget(m_progress);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("trialMessage"));
    m_message->setWordWrap(true);
    // Stays hidden until a start is refused with a reason.
    m_message->hide();
    col->addWidget(m_message);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("trialSummary"));
    m_summary->setWordWrap(true);
    col->addWidget(m_summary);

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("trialRows"));
    // The table can't be edited, selected or focused; a tap acts only through cellClicked.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Word wrap lets a long name, broken by rowName() after its underscores, take two lines of the
    // fixed-height row, and ElideMiddle cuts whatever still doesn't fit.
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The name column gets what the two 96 px verdict columns leave of the 420 px width, less
    // margins and frame.
    m_table->horizontalHeader()->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(kColumnRunning, QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(kColumnEdited, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(kColumnRunning, kVerdictWidth);
    m_table->horizontalHeader()->resizeSection(kColumnEdited, kVerdictWidth);
    m_table->horizontalHeader()->setHighlightSections(false);
    col->addWidget(m_table, 1);

    connect(m_start, &QPushButton::clicked, this, &RecordTrialForm::startOrCancel);
    // The row index goes to the run unchanged; fillRows() lays rows out in the run's order, so
    // table row r is run row r.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) { m_run->show(row); });
    // The form follows every change the run signals; the refresh below fills it before it is first
    // shown.
    connect(m_run, &RecordTrialRun::changed, this, &RecordTrialForm::refresh);
    refresh();
}

void RecordTrialForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts without an old refusal message and with texts and rows read from the run
    // again.
    m_message->hide();
    refresh();
}

void RecordTrialForm::startOrCancel()
{
    // While a trial runs, the same button cancels it, and nothing else is done here.
    if (m_run->isRunning()) {
        m_run->cancel();
        return;
    }
    QString why;
    // start() reports through why: a refused start shows its reason, while a successful start, or
    // a refusal with no reason, keeps the label hidden.
    const bool started = m_run->start(&why);
    m_message->setText(why);
    m_message->setVisible(!started && !why.isEmpty());
    refresh();
}

void RecordTrialForm::refresh()
{
    // The editor closed: nothing to try here.
    if (isVisible() && !m_run->editorOpen())
        hide();
    // running drives both the button's text and its cancel property.
    const bool running = m_run->isRunning();
    m_title->setText(Text(kTitle));
    m_hint->setText(Text(kHint));
    m_start->setText(Text(running ? kCancel : kStart));
    // A style sheet does not pick up a changed dynamic property by itself, so the button is
    // restyled only when the value actually flips.
    if (m_start->property("cancel").toBool() != running) {
        m_start->setProperty("cancel", running);
        Look::restyle(m_start);
    }
    // A trial still gathering its pictures has no count yet: the bar moves without one.
    m_progress->setRange(0, running && m_run->total() == 0 ? 0 : std::max(1, m_run->total()));
    // Running with a total of 0 gives the range 0..0, which Qt draws as a busy bar; running with
    // 12 gives 0..12; a finished trial with a total of 0 gets 0..1 at value 0.
    m_progress->setValue(m_run->total() == 0 ? 0 : m_run->done());
    // The bar shows only during a trial or once a trial has left an outcome.
    m_progress->setVisible(running || m_run->hasOutcome());
    m_summary->setText(m_run->summary());
    // An empty summary hides its label instead of leaving a blank gap.
    m_summary->setVisible(!m_summary->text().isEmpty());
    fillRows();
}

void RecordTrialForm::fillRows()
{
    // A tap changes the shown row, and that alone refills the table to move the mark; a language
    // change refills it for the headers.
    const Filled now{m_run->rowsGeneration(), m_run->outOfDate(), m_run->shownRow(), screenLanguage()};
    if (now == m_filled)
        return;
    m_filled = now;
    // The headers are set on every refill, so they follow the language.
    m_table->setHorizontalHeaderLabels({Text(kPicture), Text(kRunning), Text(kEdited)});
    const QVector<RecordTrialRun::Row> &rows = m_run->rows();
    const bool stale = m_run->outOfDate();
    // Each cell is then replaced by a new item, which the table owns, and the item it held before
    // is deleted.
    m_table->setRowCount(rows.size());
    const QFont nameFont = pixelFont(kNamePixels, false);
    const QFont changedFont = pixelFont(kNamePixels, true);
    const QFont verdictFont = pixelFont(kVerdictPixels, true);
    for (int r = 0; r < rows.size(); ++r) {
        const RecordTrialRun::Row &row = rows[r];
        auto *name = new QTableWidgetItem((r == m_run->shownRow() ? kShownMark : QString()) + rowName(row.name));
        name->setFont(row.changed ? changedFont : nameFont);
        // An out-of-date run greys the whole row, over both the amber of a changed row and the
        // green or red of a verdict.
        name->setBackground(stale ? kStaleBack : row.changed ? kChangedBack : kPlainBack);
        name->setForeground(stale ? kStaleText : row.changed ? kChangedText : kPlainText);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_table->setItem(r, kColumnName, name);
        // A small local table lets both verdict cells share one loop; text refers into row and is
        // used only within this iteration.
        const struct {
            int column;
            const QString &text;
            bool ok;
        } verdicts[] = {{kColumnRunning, row.running, row.runningOk}, {kColumnEdited, row.edited, row.editedOk}};
        for (const auto &v : verdicts) {
            auto *item = new QTableWidgetItem(v.text);
            item->setFont(verdictFont);
            item->setTextAlignment(Qt::AlignCenter);
            // runningOk or editedOk picks green or red, unless the run is out of date.
            item->setBackground(stale ? kStaleBack : v.ok ? kOkBack : kNgBack);
            item->setForeground(stale ? kStaleText : kPlainText);
            m_table->setItem(r, v.column, item);
        }
    }
}
