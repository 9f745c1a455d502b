#include "imagepickform.h"

#include "imagepickform_list.h"
#include "imagepickform_source.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The browser's own look, on top of the monitor's style sheet: the house colours, buttons and
// rows large enough for a gloved finger, the chosen button of each group highlighted.
const char *const kStyleSheet = R"(
QWidget#ImagePickForm, QWidget#ImagePickForm_Source {
    background-color: #1B2126;
}
QLabel[pickTitle="true"] {
    color: #FFD54F;
    font-size: 20px;
    font-weight: bold;
}
QPushButton {
    min-height: 56px;
    min-width: 0px;
    padding: 2px 6px;
    border: 2px solid #6B7784;
    border-radius: 6px;
    background-color: #4F5963;
    color: #FFFFFF;
    font-size: 20px;
    font-weight: normal;
}
QPushButton[dense="true"] {
    font-size: 18px;
}
QPushButton[choose="true"] {
    border: 3px solid #FFFFFF;
    background-color: #2687F2;
    font-weight: bold;
}
QPushButton:pressed {
    background-color: #FFC107;
    color: #11161A;
}
QListView#imageInfoListView {
    background-color: #11161A;
    color: #FFFFFF;
    font-size: 20px;
    border: 2px solid #6B7784;
    outline: none;
}
QListView#imageInfoListView::item {
    min-height: 48px;
    padding: 0px 8px;
    border-bottom: 1px solid #3D4449;
}
QListView#imageInfoListView::item:selected {
    background-color: #2687F2;
    color: #FFFFFF;
}
QListView#imageInfoListView QScrollBar:vertical {
    width: 40px;
    background: #262E34;
}
QListView#imageInfoListView QScrollBar::handle:vertical {
    min-height: 60px;
    background: #6B7784;
    border-radius: 6px;
    margin: 2px;
}
QListView#imageInfoListView QScrollBar::add-line:vertical,
QListView#imageInfoListView QScrollBar::sub-line:vertical {
    height: 0px;
}
)";

} // namespace

ImagePickForm::ImagePickForm(int cameraCount, int machineType, const QString &workDir, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_cameraCount(std::max(0, cameraCount)), m_workDir(workDir)
{
    setObjectName(QStringLiteral("ImagePickForm"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kStyleSheet));
    setFixedWidth(kWidth);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_sourcePanel = new ImagePickForm_Source(m_cameraCount, machineType, this);
    m_listPanel = new ImagePickForm_List(this);
    col->addWidget(m_sourcePanel);
    col->addWidget(m_listPanel, 1);
    // Takes the room of the hidden list while the live picture is chosen, keeping the buttons
    // at the top.
    col->addStretch(0);

    connect(m_sourcePanel->sourceGroup(), &QButtonGroup::idClicked, this, &ImagePickForm::chooseSource);
    connect(m_sourcePanel->cameraGroup(), &QButtonGroup::idClicked, this, &ImagePickForm::chooseCamera);
    connect(m_sourcePanel->detectGroup(), &QButtonGroup::idClicked, this, &ImagePickForm::chooseDetection);
    connect(m_listPanel, &ImagePickForm_List::rowClicked, this, &ImagePickForm::pickRow);

    m_sourcePanel->setChosen(m_sourcePanel->sourceGroup(), m_source);
    m_sourcePanel->setChosen(m_sourcePanel->cameraGroup(), m_camera);
    m_sourcePanel->setChosen(m_sourcePanel->detectGroup(), m_detection);
    refresh();
}

static void clickButton(QButtonGroup *group, int id)
{
    // Ids run from 0 without gaps, so a valid id is one with a button.
    if (QAbstractButton *b = group->button(id))
        b->click();
}

void ImagePickForm::selectSource(int a)
{
    clickButton(m_sourcePanel->sourceGroup(), a);
}

void ImagePickForm::selectCamera(int a)
{
    clickButton(m_sourcePanel->cameraGroup(), a);
}

void ImagePickForm::selectDetection(int a)
{
    clickButton(m_sourcePanel->detectGroup(), a);
}

void ImagePickForm::refresh()
{
    // The "all cameras" id has no folder of its own: nothing to list, even when a folder of that
    // number was left behind by an installation with more cameras.
    m_rows = m_camera >= m_cameraCount ? QVector<ImagePickList::Row>()
                                       : ImagePickList::build(m_workDir, m_source, m_camera, m_detection);
    QStringList texts;
    texts.reserve(m_rows.size());
    for (const ImagePickList::Row &row : qAsConst(m_rows))
        texts << row.text;
    m_listPanel->setTexts(texts);
}

void ImagePickForm::chooseSource(int source)
{
    m_source = source;
    m_sourcePanel->setChosen(m_sourcePanel->sourceGroup(), source);
    // The live picture has no detection to choose and no files to list.
    const bool live = source == ImagePickList::kSourceLive;
    m_sourcePanel->setDetectionVisible(!live);
    m_listPanel->setVisible(!live);
    refresh();
    emit sourceChange(source);
}

void ImagePickForm::chooseCamera(int camera)
{
    m_camera = camera;
    m_sourcePanel->setChosen(m_sourcePanel->cameraGroup(), camera);
    refresh();
    emit cameraChange(camera);
}

void ImagePickForm::chooseDetection(int detection)
{
    m_detection = detection;
    m_sourcePanel->setChosen(m_sourcePanel->detectGroup(), detection);
    refresh();
    emit detectChange(detection);
}

void ImagePickForm::pickRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Copied first: a receiver of imageChange may refresh the list.
    const QString path = m_rows.at(row).path;
    emit imageChange(row);
    emit imagePicked(row, path);
}
