#pragma once

#include "present/imagepicklist.h"

#include <QString>
#include <QVector>
#include <QWidget>

class ImagePickForm_List;
class ImagePickForm_Source;

// The image browser: a narrow window beside the region editor with which the operator chooses
// what the camera views show. The source panel (picture source, camera, detection) sits on top
// of the list of the chosen folder's files. Every choice is reported by a signal; the browser
// draws no picture itself.
//
// Choosing rebuilds the list from disk (never cached) before the signal goes out, so a receiver
// reading rows() sees the new choice. Each row carries its file: a tapped row is reported with
// the path it was listed from (imagePicked), so a picture the saver wrote or pruned since the
// listing never shifts what the row stands for.
//
// Created once, hidden; the owner sets the height and shows or hides it. GUI thread only.
class ImagePickForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    // cameraCount and machineType (1 two-colour and 2 turntable machines have four detections)
    // as in force at start-up; workDir holds the picture folders.
    ImagePickForm(int cameraCount, int machineType, const QString &workDir, QWidget *parent = nullptr);

    // Clicks button a of its group when a is a valid id, so the same signals follow as for a
    // touch; any other a does nothing.
    void selectSource(int a);
    void selectCamera(int a);
    void selectDetection(int a);

    int source() const { return m_source; }
    int camera() const { return m_camera; }
    int detection() const { return m_detection; }
    // The id of the "all cameras" button (= the number of cameras).
    int allCameras() const { return m_cameraCount; }

    // The rows shown, each with its file.
    const QVector<ImagePickList::Row> &rows() const { return m_rows; }
    // Lists the folder of the current choice again (no signal).
    void refresh();

    ImagePickForm_Source *sourcePanel() const { return m_sourcePanel; }
    ImagePickForm_List *listPanel() const { return m_listPanel; }

signals:
    void sourceChange(int source);
    void cameraChange(int camera);
    void detectChange(int detection);
    // A row of the list was tapped: its number, then the file it was listed from.
    void imageChange(int row);
    void imagePicked(int row, const QString &path);

private:
    void chooseSource(int source);
    void chooseCamera(int camera);
    void chooseDetection(int detection);
    void pickRow(int row);

    int m_cameraCount;
    QString m_workDir;
    int m_source = ImagePickList::kSourceTemplates;
    int m_camera = 0;
    int m_detection = 0;
    QVector<ImagePickList::Row> m_rows;
    ImagePickForm_Source *m_sourcePanel;
    ImagePickForm_List *m_listPanel;
};
