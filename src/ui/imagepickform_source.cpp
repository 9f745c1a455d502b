/*
 * Builds the image browser's upper panel: three exclusive button groups (source, camera,
 * detection), each a title label over a grid of checkable buttons, with every button's text fitted
 * to its column. The constructor creates the groups and buttons through makeGroup and addButton,
 * then calls retranslate to set the texts. fitText keeps a text at full size, or switches to the
 * dense size, or breaks it onto two lines. setChosen keeps each button's checked state and its
 * "choose" property in step, restyling only the buttons whose property changed. A LanguageChange
 * event runs retranslate again.
 */
#include "imagepickform_source.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

namespace {

// The ids of the source buttons, in the order they are shown.
constexpr int kSources = 5;

int advance(const QFont &font, const QString &line)
{
    return QFontMetrics(font).horizontalAdvance(line);
}

// Returns the width of the widest line of a text that may already hold line breaks; an empty text
// gives 0.
int widest(const QFont &font, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = std::max(w, advance(font, line));
    return w;
}

// The text on two lines, broken where the longer line is shortest: at a blank when there is
// one, else between any two characters (Chinese and Japanese have no blanks).
QString twoLines(const QFont &font, const QString &text)
{
    // The one-line text is the starting candidate, so a break is kept only if its wider half is
    // narrower than the whole text; a text with no better break comes back unchanged.
    QString best = text;
    int bestWidth = advance(font, text);
    const bool blanks = text.contains(QLatin1Char(' '));
    for (int i = 1; i < text.size(); ++i) {
        // With blanks present, only blank positions are tried. For example, "Left cavity detect"
        // tries "Left"/"cavity detect" and "Left cavity"/"detect", and the split whose wider half
        // is narrower wins.
        if (blanks && text.at(i) != QLatin1Char(' '))
            continue;
        // Skipping a low surrogate keeps the break from splitting a surrogate pair.
        if (text.at(i).isLowSurrogate())
            continue;
        const QString first = text.left(i).trimmed();
        const QString second = text.mid(i).trimmed();
        // Trimming can leave one side empty, for example when the break falls on a leading or
        // trailing blank; such a split is not a two-line text.
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int w = std::max(advance(font, first), advance(font, second));
        if (w < bestWidth) {
            bestWidth = w;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

} // namespace

// A negative camera count is clamped to 0, which builds only the all-cameras button; machineType 1
// or 2 selects four detection buttons.
ImagePickForm_Source::ImagePickForm_Source(int cameraCount, int machineType, QWidget *parent)
    : QWidget(parent), m_cameraCount(std::max(0, cameraCount)), m_fourDetections(machineType == 1 || machineType == 2)
{
    setObjectName(QStringLiteral("ImagePickForm_Source"));
    // WA_StyledBackground lets a style sheet paint the background of this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setFixedWidth(kPanelWidth);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    col->setSpacing(kSpacing);

    // makeGroup fills box and grid as out-parameters, and the same variables are reused for each
    // group in turn. Only the detection box is kept, as m_detectBox, for setDetectionVisible.
    QWidget *box = nullptr;
    QGridLayout *grid = nullptr;

    m_source = makeGroup(QStringLiteral("sourcegroup"), m_sourceTitle, box, grid);
    col->addWidget(m_sourceTitle);
    col->addWidget(box);
    const char *sourceNames[kSources] = {"source_temp", "source_ontime", "source_last_ng", "source_record_ok",
                                         "source_record_ng"};
    // Source ids are 0..4 in array order. retranslate looks the buttons up by the same ids, so its
    // text array must stay in this order.
    for (int s = 0; s < kSources; ++s)
        addButton(m_source, grid, kSourceColumns, s, QLatin1String(sourceNames[s]));

    m_camera = makeGroup(QStringLiteral("cameragroup"), m_cameraTitle, box, grid);
    col->addWidget(m_cameraTitle);
    col->addWidget(box);
    for (int c = 0; c < m_cameraCount; ++c)
        addButton(m_camera, grid, kCameraColumns, c, QStringLiteral("camera_btn_%1").arg(c));
    // The all-cameras button takes id m_cameraCount, one past the last camera. With 4 cameras it
    // is id 4, at row 1, column 1 of the three-column grid.
    addButton(m_camera, grid, kCameraColumns, m_cameraCount, QStringLiteral("camera_btn_all"));

    m_detect = makeGroup(QStringLiteral("detectgroup"), m_detectTitle, m_detectBox, grid);
    col->addWidget(m_detectTitle);
    col->addWidget(m_detectBox);
    // Ids 0..3 or 0..1; retranslate picks its texts with the same m_fourDetections test, so the
    // two branches must match.
    const int detections = m_fourDetections ? 4 : 2;
    for (int d = 0; d < detections; ++d)
        addButton(m_detect, grid, kDetectColumns, d, QStringLiteral("detect_%1").arg(d));

    // The texts are set only after every button exists, because fitText looks each button up by
    // id.
    retranslate();
}

QButtonGroup *ImagePickForm_Source::makeGroup(const QString &name, QLabel *&title, QWidget *&box, QGridLayout *&grid)
{
    auto *group = new QButtonGroup(this);
    group->setObjectName(name);
    group->setExclusive(true);
    title = new QLabel(this);
    title->setObjectName(QStringLiteral("_lab_") + name);
    title->setProperty("pickTitle", true);
    box = new QWidget(this);
    box->setObjectName(QStringLiteral("_box_") + name);
    grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kSpacing);
    return group;
}

void ImagePickForm_Source::addButton(QButtonGroup *group, QGridLayout *grid, int columns, int id, const QString &name)
{
    // The grid's parent widget is the group's box, so the button is a child of the box that the
    // grid lays out.
    auto *b = new QPushButton(grid->parentWidget());
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("choose", false);
    b->setProperty("dense", false);
    // The grid gives every column the same width whatever the text; rows as high as the
    // highest button of the panel's texts.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    b->setMinimumHeight(kButtonMinHeight);
    group->addButton(b, id);
    // The position comes from the id: row = id / columns, column = id % columns. For example, id 4
    // in 3 columns lands at row 1, column 1.
    grid->addWidget(b, id / columns, id % columns);
    // Equal stretch makes the grid split the box width evenly, which is the column width textWidth
    // assumes.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
}

// Example with 3 columns: inner = 420 − 16 = 404, column = (404 − 12) / 3 = 130 after integer
// division, text room = 130 − 2 × (6 + 3) = 112. With 2 columns the room is 199 − 18 = 181.
int ImagePickForm_Source::textWidth(int columns)
{
    const int inner = kPanelWidth - 2 * kMargin;
    const int column = (inner - (columns - 1) * kSpacing) / columns;
    // Subtracting the chosen border (3) rather than the normal one leaves room for the text when
    // the button is drawn chosen.
    return column - 2 * (kButtonPaddingX + kChosenBorder);
}

void ImagePickForm_Source::fitText(QAbstractButton *button, const QString &text, int columns)
{
    const int room = textWidth(columns);
    // Measured bold: the chosen button's text is drawn bold.
    QFont font = button->font();
    font.setBold(true);
    font.setPixelSize(kFontPx);
    bool dense = false;
    QString shown = text;
    // Example with a room of 112: a text 130 px wide at 20 px is measured again at 18 px. If it is
    // still wider than 112, twoLines breaks it using the 18 px metrics.
    if (widest(font, text) > room) {
        font.setPixelSize(kDenseFontPx);
        dense = true;
        if (widest(font, text) > room)
            shown = twoLines(font, text);
    }
    button->setText(shown);
    // The button is repolished only when "dense" flips, since a style sheet reads dynamic
    // properties when it polishes; an unchanged property costs no restyle.
    if (button->property("dense").toBool() != dense) {
        button->setProperty("dense", dense);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void ImagePickForm_Source::setChosen(QButtonGroup *group, int id)
{
    for (QAbstractButton *b : group->buttons()) {
        // Checked state is set first, then "choose" is compared and changed only where it differs,
        // so unchanged buttons are neither repolished nor repainted.
        const bool chosen = group->id(b) == id;
        b->setChecked(chosen);
        if (b->property("choose").toBool() == chosen)
            continue;
        b->setProperty("choose", chosen);
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
}

void ImagePickForm_Source::setDetectionVisible(bool visible)
{
    m_detectTitle->setVisible(visible);
    m_detectBox->setVisible(visible);
}

bool ImagePickForm_Source::detectionVisible() const
{
    // isHidden reflects the explicit setDetectionVisible setting even while the whole panel is not
    // on screen, where isVisible would report false.
    return !m_detectBox->isHidden();
}

void ImagePickForm_Source::retranslate()
{
    m_sourceTitle->setText(tr("·图片类型"));
    m_cameraTitle->setText(tr("·相机"));
    m_detectTitle->setText(tr("·检测类型"));

    // The texts are listed by id 0..4, the same order as the source object names in the
    // constructor.
    const QString sources[kSources] = {tr("模板"), tr("实时画面"), tr("最近NG"), tr("OK记录"), tr("NG记录")};
    for (int s = 0; s < kSources; ++s)
        fitText(m_source->button(s), sources[s], kSourceColumns);

    for (int c = 0; c < m_cameraCount; ++c)
        fitText(m_camera->button(c), tr("%1号相机").arg(c + 1), kCameraColumns);
    fitText(m_camera->button(m_cameraCount), tr("全部相机"), kCameraColumns);

    if (m_fourDetections) {
        const QString sides[4] = {tr("左成品"), tr("左模腔"), tr("右成品"), tr("右模腔")};
        for (int d = 0; d < 4; ++d)
            fitText(m_detect->button(d), sides[d] + tr("检测"), kDetectColumns);
    } else {
        fitText(m_detect->button(0), tr("成品检测"), kDetectColumns);
        fitText(m_detect->button(1), tr("模腔检测"), kDetectColumns);
    }
}

void ImagePickForm_Source::changeEvent(QEvent *event)
{
    // New words may need a different size or break, so retranslate refits every text, not only its
    // wording.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
