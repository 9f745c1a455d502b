#pragma once

#include "present/regioneditsession.h"

#include <QPoint>
#include <QString>
#include <QVector>

#include <memory>

class ROIInterface;

// The drawing tools the editor page sets, shared by every camera view: the shape the next
// press draws, whether a polygon follows the finger, and whether the next press places a copy.
struct RegionTools {
    enum Mode { None = 0, Rectangle = 1, Polygon = 2, Circle = 4 };  // the shape type codes
    int mode = None;
    bool freeHand = false;
    bool copyPending = false;
    void clear() { *this = RegionTools(); }
};

// The pointer on a camera view while regions are drawn and changed (the editor shows the
// templates of one camera): press, move (also hover) and release in image pixels, turned into
// changes of the region edit session.
//
//   drawing mode   a press starts a rectangle or circle (dragged out, kept when both sides are
//                  at least 11 pixels), taps a polygon's vertices (a tap within 10 pixels of the
//                  first vertex adds none; "End Polygon" closes it), or draws a free-hand area
//                  (kept on release with at least 6 points);
//   copy pending   a press asks to place a copy of the selected area there;
//   otherwise      a press selects the area under it (cycling from the last selected one),
//                  grabs a handle of the selected area to resize it, or its body to move it;
//                  a press beside it deselects. Moves of less than 3 pixels in x and in y are
//                  ignored while moving (measured from the last point taken).
// A press, its moves and its release are one change for undo.
class RegionPointer {
public:
    // The interaction under way.
    enum class State { Idle = 0, Drawing = 1, Moving = 2, Resizing = 3, Started = 5 };
    enum class Cursor { Arrow, Cross, Move, SizeFDiag, SizeBDiag, SizeHor, SizeVer };

    // A move of less than this many pixels in x and in y does not move an area.
    static constexpr int kMoveThreshold = 3;
    // A tap this close to the first vertex (in x and in y) adds no vertex.
    static constexpr int kCloseToFirst = 10;
    // The tapped vertices a polygon holds at most (one more refuses the tap).
    static constexpr int kVertexCapacity = 8096;
    // A polygon moved by the pointer keeps its bounding rectangle at least this far inside.
    static constexpr int kPolygonMargin = 3;

    struct Effect {
        bool changed = false;  // the edited set changed
        bool repaint = false;
        Cursor cursor = Cursor::Arrow;
        QString warning;       // for the message box
        bool askCopy = false;  // ask whether to copy the selected area to copyPoint
        QPoint copyPoint;
        bool toolsChanged = false;  // the drawing mode ended (the page's buttons follow)
    };

    explicit RegionPointer(RegionTools &tools);
    ~RegionPointer();

    Effect press(RegionEditSession &session, QPoint p);
    // buttonDown: a drag; otherwise a hover, which only chooses the cursor.
    Effect move(RegionEditSession &session, QPoint p, bool buttonDown);
    Effect release(RegionEditSession &session, QPoint p);

    // "End Polygon": the tapped polygon in progress becomes an area.
    Effect finishPolygon(RegionEditSession &session);
    // Drops what is being drawn and returns to idle (a drawing button, another camera or step).
    void reset();

    State state() const { return m_state; }
    bool polygonInProgress() const { return m_polygon; }
    const QVector<QPoint> &vertices() const { return m_vertices; }
    // The rectangle or circle being dragged out (null when none).
    const ROIInterface *newShape() const { return m_newShape.get(); }
    QPoint lastPoint() const { return m_last; }
    QPoint pressPoint() const { return m_press; }

    // The cursor over handle `code` of shape: a polygon's vertex takes the diagonal one, a
    // rectangle's or circle's handle the one along which it resizes.
    static Cursor handleCursor(const ROIInterface *shape, int code);

private:
    Effect endGesture(RegionEditSession &session, Effect e);
    Effect addPolygon(RegionEditSession &session, bool freeHand);
    static QString messageFor(RegionEditSession::Result r);

    RegionTools &m_tools;
    State m_state = State::Idle;
    std::unique_ptr<ROIInterface> m_newShape;
    QVector<QPoint> m_vertices;
    bool m_polygon = false;  // a polygon is in progress
    int m_handle = -1;       // the handle being dragged (state Resizing)
    QPoint m_last;
    QPoint m_press;
    bool m_inGesture = false;
};
