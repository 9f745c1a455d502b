/*
 * Turns pointer presses, moves and releases on a camera view into changes of a RegionEditSession,
 * using m_state to record whether a shape is being dragged out, a region moved or a region
 * resized. Every call returns an Effect that tells the view whether to repaint, which cursor to
 * show, what warning to display and whether the shared RegionTools changed. Grabbing a region
 * opens a session gesture in press(), and release() closes it through endGesture(), so the whole
 * drag becomes one undo step. Tapped polygon vertices collect in m_vertices until finishPolygon()
 * hands them over; free-hand points collect during the drag until release() hands them over.
 */
#include "regionpointer.h"

#include "engine/enginetexts.h"
#include "engine/roiinterface.h"

#include <QRect>

#include <cstdlib>

namespace {

// How many free-hand points a stroke keeps at most.
constexpr int kFreeHandCapacity = RegionPointer::kVertexCapacity - 1;

// A null shape counts as no polygon, so handleCursor() with null falls through to the handle-code
// switch.
bool isPolygon(const ROIInterface *shape)
{
    return shape && shape->shapeType() == ROIInterface::PolygonType;
}

} // namespace

RegionPointer::RegionPointer(RegionTools &tools) : m_tools(tools) {}

RegionPointer::~RegionPointer() = default;

// Opposite handles share a cursor: 0/7 the falling diagonal, 2/5 the rising one, 3/4 horizontal,
// 1/6 vertical. Any other code, such as -1, gives the arrow. A polygon's vertex always takes the
// falling diagonal.
RegionPointer::Cursor RegionPointer::handleCursor(const ROIInterface *shape, int code)
{
    if (isPolygon(shape))
        return Cursor::SizeFDiag;
    switch (code) {
    case 0:
    case 7: return Cursor::SizeFDiag;
    case 2:
    case 5: return Cursor::SizeBDiag;
    case 3:
    case 4: return Cursor::SizeHor;
    case 1:
    case 6: return Cursor::SizeVer;
    default: return Cursor::Arrow;
    }
}

// Only a full step produces a message; TooSmall, TooFew and the other refusals return an empty
// string, so no box is shown.
QString RegionPointer::messageFor(RegionEditSession::Result r)
{
    return r == RegionEditSession::Result::RefusedFull ? Text(EngineTexts::AreaLimitReached) : QString();
}

// m_inGesture and the shared tools are left as they are; an open gesture is closed by the next
// press or release.
void RegionPointer::reset()
{
    m_state = State::Idle;
    m_newShape.reset();
    m_vertices.clear();
    m_polygon = false;
    m_handle = -1;
}

RegionPointer::Effect RegionPointer::press(RegionEditSession &session, QPoint p)
{
    Effect e;
    e.repaint = true;
    if (m_inGesture) {  // a release that never came
        session.endGesture();
        m_inGesture = false;
    }
    m_press = p;
    m_last = p;

    // A pending copy takes precedence over drawing and selection. The flag is used up by this
    // press, and the session is not changed here: the view asks first and places the copy itself.
    if (m_tools.copyPending) {
        m_tools.copyPending = false;
        e.toolsChanged = true;
        e.askCopy = true;
        e.copyPoint = p;
        return e;
    }

    if (m_tools.mode != RegionTools::None) {
        e.cursor = Cursor::Cross;
        if (m_tools.mode == RegionTools::Polygon) {
            m_polygon = true;
            if (m_tools.freeHand)
                return e;  // the stroke's points come with the moves
            // Once kVertexCapacity vertices are held, the tap adds nothing, the last stored vertex
            // is removed, and a warning is returned.
            if (m_vertices.size() >= kVertexCapacity) {
                m_vertices.removeLast();
                e.warning = Text(EngineTexts::PolygonVertexLimit);
                return e;
            }
            // Example: with the first vertex at (100,100), a tap at (108,95) is within 10 in both
            // x and y and adds nothing, while a tap at (110,95) is added. The polygon closes only
            // through finishPolygon().
            const bool nearFirst = !m_vertices.isEmpty() && std::abs(p.x() - m_vertices.first().x()) < kCloseToFirst &&
                                   std::abs(p.y() - m_vertices.first().y()) < kCloseToFirst;
            if (!nearFirst)
                m_vertices << p;
            return e;
        }
        // The mode value is passed on as the shape type code. The shape starts as a single point
        // at p, and the first drag move turns Started into Drawing.
        m_newShape.reset(ROIInterface::create(m_tools.mode));
        m_newShape->setCoords(p.x(), p.y(), p.x(), p.y());
        m_state = State::Started;
        return e;
    }

    const int k = session.selected();
    if (k >= 0) {
        const ROIInterface *shape = session.edited().roi(session.step(), k);
        int code = -1;
        // Handles are tested before the body, so a handle lying over the body starts a resize
        // rather than a move.
        if (shape->hitHandle(p, code)) {
            m_state = State::Resizing;
            m_handle = code;
            e.cursor = handleCursor(shape, code);
        } else if (shape->hitBody(p)) {
            m_state = State::Moving;
            e.cursor = Cursor::Move;
        } else {
            // A press beside the selection only deselects; a region under p is not selected until
            // the next press.
            session.deselect();
            e.cursor = Cursor::Cross;
            return e;
        }
        session.beginGesture();
        m_inGesture = true;
        return e;
    }

    // With nothing selected, a press on a region both selects it and starts moving it, so press
    // and drag moves it at once.
    if (session.selectAt(p) >= 0) {
        m_state = State::Moving;
        e.cursor = Cursor::Move;
        session.beginGesture();
        m_inGesture = true;
    }
    return e;
}

RegionPointer::Effect RegionPointer::move(RegionEditSession &session, QPoint p, bool buttonDown)
{
    Effect e;
    const QSize frame = session.frameSize();
    if (buttonDown && m_state == State::Started) {
        m_state = State::Drawing;
        m_newShape->setBottomRight(p);
        m_newShape->updateBounds();
        e.repaint = true;
        e.cursor = Cursor::Cross;
        return e;
    }
    if (buttonDown && m_state == State::Drawing && m_newShape) {
        // The dragged corner is clamped into the frame while it is drawn; the session clamps again
        // when the shape is added.
        const QPoint q(ROIInterface::clampCoord(p.x(), frame.width()), ROIInterface::clampCoord(p.y(), frame.height()));
        m_newShape->setBottomRight(q);
        m_newShape->updateBounds();
        e.repaint = true;
        e.cursor = Cursor::Cross;
        return e;
    }
    if (buttonDown && m_state == State::Moving) {
        e.cursor = Cursor::Move;
        // Example: from a last point of (50,50), a move to (52,51) is ignored and m_last stays
        // put; a further move to (53,51) then gives dx = 3 and moves the region by 3.
        const int dx = p.x() - m_last.x();
        const int dy = p.y() - m_last.y();
        if (std::abs(dx) < kMoveThreshold && std::abs(dy) < kMoveThreshold)
            return e;  // measured again from the same last point
        m_last = p;
        const int k = session.selected();
        const ROIInterface *shape = k >= 0 ? session.edited().roi(session.step(), k) : nullptr;
        if (!shape)
            return e;
        if (isPolygon(shape)) {
            // A polygon moves only while it stays inside by the margin (never squeezed).
            const QRect moved = QRect(shape->topLeft(), shape->bottomRight()).translated(dx, dy);
            // Example: in a 640-pixel-wide frame the moved right edge must stay at or below 636.
            // Because m_last has already advanced, a refused step is lost, not added to the next
            // one.
            if (moved.left() < kPolygonMargin || moved.top() < kPolygonMargin ||
                moved.right() > frame.width() - 1 - kPolygonMargin || moved.bottom() > frame.height() - 1 - kPolygonMargin)
                return e;
        }
        e.changed = session.moveSelected(dx, dy) == RegionEditSession::Result::Done;
        e.repaint = e.changed;
        return e;
    }
    if (buttonDown && m_state == State::Resizing) {
        const int k = session.selected();
        const ROIInterface *shape = k >= 0 ? session.edited().roi(session.step(), k) : nullptr;
        e.cursor = handleCursor(shape, m_handle);
        // Resizing has no threshold. The session applies the step m_last -> p, and m_last advances
        // even when the resize is refused.
        e.changed = session.resizeSelected(m_handle, m_last, p) == RegionEditSession::Result::Done;
        m_last = p;
        e.repaint = e.changed;
        return e;
    }
    // A free-hand stroke is in state Idle (its press set only m_polygon), so its points arrive
    // here on every drag move.
    if (buttonDown && m_polygon && m_tools.mode == RegionTools::Polygon && m_tools.freeHand) {
        if (m_vertices.size() < kFreeHandCapacity)
            m_vertices << p;
        m_last = p;
        e.repaint = true;
        e.cursor = Cursor::Cross;
        return e;
    }

    // Hover: the cursor tells what a press would do.
    if (m_tools.mode != RegionTools::None) {
        e.cursor = Cursor::Cross;
        return e;
    }
    // A handle of the selected region is tested first, then the bodies of all regions in index
    // order; nothing under p leaves the arrow.
    const int k = session.selected();
    if (k >= 0) {
        const ROIInterface *shape = session.edited().roi(session.step(), k);
        int code = -1;
        if (shape->hitHandle(p, code)) {
            e.cursor = handleCursor(shape, code);
            return e;
        }
    }
    for (int i = 0; i < session.regionCount(); ++i) {
        if (session.edited().roi(session.step(), i)->hitBody(p)) {
            e.cursor = Cursor::Move;
            return e;
        }
    }
    return e;
}

// The vertices and the drawing mode are dropped whatever the session answers. Unlike a too-small
// rectangle, a refused polygon does not keep the tool for another try.
RegionPointer::Effect RegionPointer::addPolygon(RegionEditSession &session, bool freeHand)
{
    Effect e;
    e.repaint = true;
    const RegionEditSession::Result r = session.drawPolygon(m_vertices, freeHand);
    e.changed = r == RegionEditSession::Result::Done;
    e.warning = messageFor(r);
    m_vertices.clear();
    m_polygon = false;
    m_tools.clear();
    e.toolsChanged = true;
    return e;
}

RegionPointer::Effect RegionPointer::finishPolygon(RegionEditSession &session)
{
    // Free-hand strokes finish on release, so only a tapped polygon in progress can be finished
    // here; otherwise an empty Effect (no repaint) is returned.
    if (!m_polygon || m_tools.freeHand) {
        Effect e;
        return e;
    }
    return addPolygon(session, false);
}

// The session gesture is closed only when press() opened one. Drawing opens none, because each
// draw call is a single change on its own.
RegionPointer::Effect RegionPointer::endGesture(RegionEditSession &session, Effect e)
{
    if (m_inGesture) {
        session.endGesture();
        m_inGesture = false;
    }
    m_state = State::Idle;
    m_handle = -1;
    e.repaint = true;
    return e;
}

RegionPointer::Effect RegionPointer::release(RegionEditSession &session, QPoint p)
{
    (void)p;
    Effect e;
    switch (m_state) {
    case State::Drawing: {
        const QPoint from = m_newShape->topLeft();
        const QPoint to = m_newShape->bottomRight();
        // Any drawing mode other than Circle adds a rectangle, using the corners the last drag
        // move set.
        const RegionEditSession::Result r = m_tools.mode == RegionTools::Circle ? session.drawCircle(from, to)
                                                                                 : session.drawRectangle(from, to);
        m_newShape.reset();
        e.changed = r == RegionEditSession::Result::Done;
        e.warning = messageFor(r);
        // Too small: dropped without a word, the tool stays for another try.
        if (r != RegionEditSession::Result::TooSmall) {
            m_tools.clear();
            e.toolsChanged = true;
        }
        return endGesture(session, e);
    }
    case State::Started:
        // A press without a drag ends the drawing mode without a shape.
        m_newShape.reset();
        m_tools.clear();
        e.toolsChanged = true;
        return endGesture(session, e);
    case State::Moving:
    case State::Resizing:
        return endGesture(session, e);
    case State::Idle:
        break;
    }
    // In state Idle a free-hand stroke ends with the release: its points become an area, and the
    // gesture and state are then reset.
    if (m_polygon && m_tools.mode == RegionTools::Polygon && m_tools.freeHand)
        return endGesture(session, addPolygon(session, true));
    return endGesture(session, e);
}
