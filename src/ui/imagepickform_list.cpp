/*
 * Builds a fixed-width panel holding one read-only, single-selection list view over a string
 * model, and turns a tap on a valid row into rowClicked with that row's number. setTexts replaces
 * the whole string list, drops any selection and scrolls back to the top. texts reads the current
 * list back from the model.
 */
#include "imagepickform_list.h"

#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

ImagePickForm_List::ImagePickForm_List(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImagePickForm_List"));
    setFixedWidth(kPanelWidth);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_model = new QStringListModel(this);
    m_model->setObjectName(QStringLiteral("imageInfoListModel"));
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("imageInfoListView"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // NoFocus lets a tap select a row without the list taking the keyboard focus.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A row too long for the panel (a long file name) wraps at its blank rather than being cut.
    m_view->setWordWrap(true);
    m_view->setTextElideMode(Qt::ElideMiddle);
    col->addWidget(m_view);

    // The row number is the model's, so it is the position in the list last passed to setTexts.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowClicked(index.row());
    });
}

void ImagePickForm_List::setTexts(const QStringList &texts)
{
    m_model->setStringList(texts);
    m_view->clearSelection();
    m_view->scrollToTop();
}

QStringList ImagePickForm_List::texts() const
{
    return m_model->stringList();
}
