#pragma once

#include "app/cyclestate.h"
#include "engine/detectionengine.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QVector>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

class DetectionSet;
class QPainter;
class ROIInterface;
class ViewZoom;
struct SysParam;
struct WindowSettings;

// Everything one camera view paints from. Nothing here is owned: the pointers and the
// matrices refer to the station's buffers and to the editor's state, and must stay valid for
// the paint call only.
struct CameraViewScene {
    // What the view shows (the region editor's picture source).
    enum Source {
        SourceClosed = -1,     // the editor is closed: the live picture
        SourceTemplate = 0,    // the step's templates (drawing and editing allowed)
        SourceLive = 1,        // the live picture
        SourceNgPictures = 2,  // the latest NG pictures, put into the capture buffer
        SourceOkRecord = 3,    // a picture of the OK record
        SourceNgRecord = 4     // a picture of the NG record
    };

    int pictureSource = SourceClosed;
    ScreenMode screenMode = ScreenMode::Monitoring;
    int currentDetect = 0;     // the step judged (monitoring, verdict, NG view)
    int editedStep = 0;        // the editor's step (template source)
    bool shownCamera = false;  // this view's camera is the one shown alone: zoom and pan apply
    double zoomFactor = 1.0;
    QPointF panOffset;         // view pixels

    // The capture buffer: CV_8UC1 grey or CV_8UC4 (blue, green, red, 0). A colour frame is
    // painted through a QImage over the same memory; a grey one is widened into the painter's
    // display image. Neither is copied otherwise.
    cv::Mat frame;
    // The record picture loaded by the editor (sources 3 and 4); null when none is loaded.
    QImage recordPicture;

    const DetectionSet *running = nullptr;  // the running set (monitoring, verdicts)
    // Keeps the published copy of the running set alive while the scene is painted (running
    // points into it).
    std::shared_ptr<const DetectionSet> heldRunning;
    const DetectionSet *edited = nullptr;   // the edited set (template source); running when null
    // roiOK, roiValue and resultImage (the regions found by the run, or by the live preview).
    const DetectionEngine::Results *results = nullptr;
    // Keeps a published copy of the results alive while the scene is painted (results points
    // into it).
    std::shared_ptr<const DetectionEngine::Results> heldResults;
    cv::Mat ignoreImage;         // 8-bit ignore image of editedStep; empty when it has no point
    bool previewMarked = false;  // the live preview of the selected region is to be shown

    int selectedRoi = -1;        // selected region of editedStep, -1 none
    int moveMode = 0;            // 2: the move buttons act on every region
    const ROIInterface *newShape = nullptr;  // rectangle or circle being drawn (image pixels)
    QVector<QPoint> polygon;     // vertices of a polygon in progress (image pixels)

    int blinkPhase = 0;          // 1: NG spots are red
    bool cameraOk = true;        // the camera's OK flag

    // The frame around the whole view: none, NG (the camera stopped the machine: red), or
    // cleared by the operator (its own colour, with frameText on a plate at the top).
    enum PanelFrame { FrameNone = 0, FrameNg = 1, FrameCleared = 2 };
    int panelFrame = FrameNone;
    QString frameText;

    // System values.
    bool realtimeRoi = false;
    bool showAllParams = false;
    int filterSize = 0;
    int alarmArea = 0;

    void setSystemValues(const SysParam &params);
    void setSystemValues(const WindowSettings &settings);
    void setZoom(const ViewZoom &zoom);
};

// Paints one camera view into any QPainter: a QImage in tests, the widget later.
//
// The frame is drawn once, scaled to the view; the region outlines, labels and aids go on top
// with the view scales. Pixel marks (NG spots in red, ignored points and the live preview in
// cyan) are drawn as small images over the part of a region's bounding rectangle where they
// are set. A colour frame is drawn straight from the capture buffer; a grey one is widened
// once per paint into a display image allocated once. No other frame-sized image is made.
//
// Keep one painter per view: it caches the label layouts. GUI thread only.
class CameraViewPainter {
public:
    static constexpr int kLabelWidth = 400;
    static constexpr int kLabelHeight = 25;
    // The frame of an NG or cleared camera: wide enough to see at two metres.
    static constexpr int kFrameWidth = 8;
    // The plate under a region's label, a little wider than the text: nearly opaque black under
    // a light text, nearly opaque white under a dark one (the dark blue of monitoring), so the
    // label reads on a bright part as on a dark cavity.
    static constexpr QRgb kLabelPlate = 0xF0000000;
    static constexpr QRgb kLightLabelPlate = 0xF0FFFFFF;
    static constexpr int kLabelPlatePadding = 3;
    // The plate for a label of this colour.
    static QRgb labelPlate(const QColor &text);
    // A step cleared by the operator: neither the green of OK nor the red of NG.
    static QColor clearedColour() { return QColor(0xD0, 0x7C, 0xFF); }

    struct Label {
        int roi = -1;     // region index
        QString text;
        QRect box;        // in view pixels before zoom and pan
        QColor colour;
    };

    CameraViewPainter();

    // Paints the view of size `view` at (0, 0) of the painter.
    void paint(QPainter &painter, QSize view, const CameraViewScene &scene);

    // Whether the regions are drawn at all in this scene.
    static bool drawsRegions(const CameraViewScene &scene);
    // The labels the painter draws, in drawing order.
    static QVector<Label> labels(const CameraViewScene &scene, QSize view);
    // The limit part of a label: function 6 B; 1 "B--C"; 9 the signed low halves of B and C;
    // 0 without all parameters the system alarm area; any other C.
    static QString limitText(int function, int paramB, int paramC, bool showAllParams, int alarmArea);
    // The outline colour of region k of step (dark blue while monitoring; else by the verdict).
    static QColor outlineColour(const CameraViewScene &scene, int step, int k);

    // A QImage over the capture buffer (grey or 32-bit), sharing its memory.
    static QImage frameImage(const cv::Mat &frame);

private:
    struct Pass;
    void paintFull(QPainter &painter, QSize view, const CameraViewScene &scene);
    // The frame as a 32-bit image: a colour frame as it is, any other converted into the
    // display image (allocated once per frame size).
    QImage displayImage(const cv::Mat &frame);
    void drawLabel(QPainter &painter, const Label &label);
    void paintFrame(QPainter &painter, QSize view, const CameraViewScene &scene);
    struct LabelBitmap;
    LabelBitmap labelBitmap(const Label &label) const;

    QFont m_font;
    QFont m_legendFont;
    qreal m_labelTop = 0;  // from the box top to the top of the text line
    qreal m_ascent = 0;
    cv::Mat m_display;     // CV_8UC4, the frame's size
    struct MarkWork {
        cv::Mat overlay;               // 32-bit, at most one region's size
        std::vector<uchar> columns;    // columns holding a set pixel
    };
    MarkWork m_mark;
    // Labels drawn once into small images, by colour and text: the values of a step repeat
    // from paint to paint, and a bitmap is far cheaper to draw than its glyphs.
    struct LabelBitmap {
        QImage image;   // the inked part of the text (null for blank text)
        QPoint offset;  // of the inked part from the top-left of the text line
    };
    using LabelKey = QPair<QRgb, QString>;
    QHash<LabelKey, LabelBitmap> m_labelImages;
    QHash<QString, QStaticText> m_texts;  // for zoomed views, where a bitmap would blur
};
