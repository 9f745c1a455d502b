#pragma once

#include <QStringList>
#include <QWidget>

class QListView;
class QStringListModel;

// The lower panel of the image browser: the rows of the chosen folder, one text each, in a
// list view ("imageInfoListView") over a list of texts ("imageInfoListModel"). Rows are at least
// kRowMinHeight high for a gloved finger; the scroll bar is kScrollBarWidth wide.
class ImagePickForm_List : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 420;
    static constexpr int kRowMinHeight = 48;
    static constexpr int kScrollBarWidth = 40;

    explicit ImagePickForm_List(QWidget *parent = nullptr);

    // Resets the model with these rows (no row chosen).
    void setTexts(const QStringList &texts);
    QStringList texts() const;

    QListView *view() const { return m_view; }
    QStringListModel *model() const { return m_model; }

signals:
    // A row was tapped.
    void rowClicked(int row);

private:
    QListView *m_view;
    QStringListModel *m_model;
};
