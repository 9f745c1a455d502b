#pragma once

// The saver thread: paints the marked result picture slots (the annotation and the notes over
// the slot's frame), writes them to their folders, keeps each folder below its limit (oldest
// first) and names the files after the time and the first failing region. It polls with short
// sleeps instead of being woken, so the cycle only ever hands a frame and its annotation to a
// slot under the mutex and sets a flag. Under the mutex the saver only copies a slot's content;
// it paints and writes without it.

#include "resultimagestore.h"

#include <QDateTime>
#include <QImage>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>

class SaveFialImageThread : public QThread {
public:
    using Clock = std::function<QDateTime()>;
    using Sleeper = std::function<void(int ms)>;

    // detectionsPerCamera: 2 on a standard machine, 4 on two-colour and turntable machines.
    SaveFialImageThread(ResultImageStore *store, int detectionsPerCamera);

    // Tests and benchmarks replace the time source and the sleeps.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setSleeper(Sleeper sleeper) { m_sleep = std::move(sleeper); }

    // One pass over every camera and detection (the body of run() without the final 100 ms
    // sleep). Returns the number of pictures written.
    int savePass();
    // Ends run() after the current pass (the program itself never stops the saver).
    void requestStop() { m_stop = true; }
    // Pictures written since the start.
    int writtenCount() const { return m_written.load(); }

    // Deletes the oldest "*.jpg" files of folder so that limit - 1 remain.
    static void prune(const QString &folder, int limit);
    // "yyyy-MM-dd_hh.mm.ss", prefixed by "<regionNo>_" when regionNo > 0.
    static QString fileName(const QDateTime &time, int regionNo);
    // Writes image as a JPEG under a temporary name and renames it to path when complete.
    static bool writeJpeg(const QImage &image, const QString &path);

protected:
    void run() override;

private:
    ResultImageStore *m_store;
    int m_detections;
    QVector<QImage> m_images;  // one per camera, the camera's frame size
    QVector<ResultImageStore::Content> m_contents;  // per camera: the slot being written (frame buffer reused)
    Clock m_clock;
    Sleeper m_sleep;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_written{0};
};
