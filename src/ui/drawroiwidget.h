#pragma once

#include <QVector>
#include <QWidget>

class CycleCommands;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class RegionEditor;

// The region editor's page in the menu column while regions are edited: which camera, which
// step and which pictures the views show; the drawing buttons whose effect on the views the
// pointer rules say; deleting areas; undo and redo; the templates (browse, delete); and the
// save, the return (after a re-sampling: take the new templates) and, after a re-sampling, the
// discard. In the NG alarm view, where it shows while the templates are drawn on, Return goes
// back to the live picture and "Re-detected" saves and judges the stopped step again. Two
// groups of buttons share the middle ("Areas", "Pictures"). Every button calls RegionEditor
// (questions, refusals and the save's question are its own) or the cycle's commands; while a
// save trains the page shows it and takes nothing.
class DrawROIWidget : public QWidget {
    Q_OBJECT
public:
    DrawROIWidget(RegionEditor *editor, CycleCommands *commands, QWidget *parent = nullptr);

    // The camera buttons (one per camera and "all") and the step buttons (2 or 4).
    void setCameras(int count);
    void setSteps(int count, int machineType);
    // A re-sampling waits for its choice: Return takes the new templates, Discard is offered.
    void showResampleChoice(bool resampled);

    QPushButton *cameraButton(int camera) const { return m_cameraButtons.value(camera); }
    QPushButton *stepButton(int step) const { return m_stepButtons.value(step); }
    QPushButton *sourceButton(int source) const { return m_sourceButtons.value(source); }
    QPushButton *areasGroupButton() const { return m_areasTab; }
    QPushButton *picturesGroupButton() const { return m_picturesTab; }
    QPushButton *rectangleButton() const { return m_rectangle; }
    QPushButton *circleButton() const { return m_circle; }
    QPushButton *polygonButton() const { return m_polygon; }
    QPushButton *freeHandButton() const { return m_freeHand; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }
    QPushButton *undoButton() const { return m_undo; }
    QPushButton *redoButton() const { return m_redo; }
    QPushButton *previousTemplateButton() const { return m_previous; }
    QPushButton *nextTemplateButton() const { return m_next; }
    QPushButton *deleteTemplateButton() const { return m_deleteTemplate; }
    QPushButton *deleteAllTemplatesButton() const { return m_deleteAllTemplates; }
    QPushButton *addTemplateButton() const { return m_addTemplate; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *tryButton() const { return m_try; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *recheckButton() const { return m_recheck; }
    QPushButton *returnButton() const { return m_return; }
    QPushButton *discardButton() const { return m_discard; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *infoLabel() const { return m_info; }
    QLabel *busyLabel() const { return m_busy; }

signals:
    // The image browser beside the page is wanted (shown), or not.
    void sigBrowse(bool show);
    // The record trial beside the page is wanted (shown), or not.
    void sigTry(bool show);

public slots:
    // Texts, choices and enabled buttons from the editor (also after a change of language).
    void refresh();

private:
    static constexpr int kButtonHeight = 48;  // big enough for a gloved finger; the page leaves the panel its room at 768 px
    static constexpr int kButtonMaxHeight = 80;  // what the drawing and picture buttons grow to on a taller panel
    static constexpr int kColumns = 3;
    static constexpr int kSources = 5;

    QPushButton *button(QWidget *parent, const char *name);
    void growButtons(QWidget *group);
    void choose(QPushButton *chosen, const QVector<QPushButton *> &group);

    RegionEditor *m_editor;
    CycleCommands *m_commands;
    bool m_resampled = false;
    int m_machineType = 0;
    QLabel *m_title;
    QLabel *m_info;
    QLabel *m_busy;
    QGridLayout *m_cameraGrid;
    QGridLayout *m_stepGrid;
    QVector<QPushButton *> m_cameraButtons;
    QVector<QPushButton *> m_stepButtons;
    QVector<QPushButton *> m_sourceButtons;
    QPushButton *m_areasTab;
    QPushButton *m_picturesTab;
    QStackedWidget *m_groups;
    QPushButton *m_rectangle;
    QPushButton *m_circle;
    QPushButton *m_polygon;
    QPushButton *m_freeHand;
    QPushButton *m_copy;
    QPushButton *m_delete;
    QPushButton *m_deleteAll;
    QPushButton *m_undo;
    QPushButton *m_redo;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_deleteTemplate;
    QPushButton *m_deleteAllTemplates;
    QPushButton *m_addTemplate;
    QPushButton *m_browse;
    QPushButton *m_save;
    QPushButton *m_recheck;
    QPushButton *m_return;
    QPushButton *m_discard;
    QPushButton *m_try;
};
