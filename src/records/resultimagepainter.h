#pragma once

// The annotated result pictures, drawn with QPainter on a QImage (no widgets):
//   SaveFailImage   the result word, the safety-door note, every region's outline in green (OK)
//                   or red (NG) with its found boxes and its label;
//   UpdateFailImage the way an alarm was cleared, written onto the picture of a slot.
// The camera view's slots of the same names call these with what the step's last run left.
// Both only hand their content to the slot (the frame, the regions with copies of their
// shapes, the note); the saver thread paints the picture when it writes it, so the caller's
// thread never paints.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QPainter;

// A found box of a failing region, as the detection run reports it.
struct BlobBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// What the picture needs of one region of the step.
struct AnnotatedRegion {
    QRect bounds;                                // the shape's bounding rectangle
    std::function<void(QPainter &)> drawShape;   // the shape's own draw(), pen already set; draws
                                                 // a copy of the shape, so it may run on the
                                                 // saver thread after the set changed
    bool ok = true;                              // roiOK
    QVector<BlobBox> blobBoxes;
    int function = 0;
    int paramB = 0;
    int paramC = 0;
    int value = 0;                               // roiValue
};

// The step's last run of one camera.
struct StepAnnotation {
    QImage frame;                 // corrected frame: 8-bit grey or 32-bit colour
    bool frameShared = false;     // frame is a read-only reference to a buffer its producer no
                                  // longer writes (StepAnnotationBuilder::shareImage): kept as
                                  // it is, never copied
    bool doorTriggered = false;   // the step was started by the safety door
    QVector<AnnotatedRegion> regions;
    bool showAllParams = false;
    int alarmArea = 0;
};

// The painting itself; the picture store (ResultImageStore) uses it and it knows nothing of the
// store. Texts are written in the language handed in.
class ResultImagePainter {
public:
    // The annotated picture of kind 0 (NG) or 1 (OK). firstNgRegion receives the 1-based number
    // of the first failing region, 0 when none failed.
    static QImage paint(const StepAnnotation &step, int kind, int language, int *firstNgRegion = nullptr);
    // The same into a reused work image (reallocated only when the frame size changes).
    static void paintInto(QImage &work, const StepAnnotation &step, int kind, int language, int *firstNgRegion);

    // The painting behind the slots: step over its widened frame with doorText as the door note.
    static void paintSlot(QImage &work, const StepAnnotation &step, int kind, const QString &doorText);
    // The alarm-clear notes, in order, at the note's place.
    static void drawNotes(QImage &image, const QStringList &notes);
    // The door note in language.
    static QString doorText(int language);
    // 1-based number of the first failing region of step, 0 when none failed.
    static int firstFailingRegion(const StepAnnotation &step);

    static QString limitText(const AnnotatedRegion &region, bool showAllParams, int alarmArea);
    // "%1:%2" or "%1:%2/%3" by the rules of the label.
    static QString labelText(const AnnotatedRegion &region, int regionNo, int regionCount,
                             int imageWidth, bool showAllParams, int alarmArea);
    // The note of an image state in language, empty for states without one.
    static QString noteText(int imageState, int language);
    static int nextState(int imageState);
    // The 32-bit working copy of a frame (grey g becomes g * 0x010101), into out.
    static void widen(const QImage &frame, QImage &out);

private:
    static void paintImpl(QImage &work, const StepAnnotation &step, int kind, const QString &doorText,
                          int *firstNgRegion);
};
