#pragma once

#include "roiinterface.h"

#include <QVector>

#include <cstdint>

// Polygon region (type code 2). The bounding rectangle is left = min x, top = min y,
// width = max x - min x, height = max y - min y of the vertices. Nudge parts: one per vertex.
//
// The vertices live in a vector bounded by MAX_POLYGON_POINTS instead of a fixed array of
// that size: a stored polygon with more vertices is cut to the bound when read.
class RePolygon : public ROIInterface {
public:
    static constexpr int MAX_POLYGON_POINTS = 8096;

    RePolygon() = default;

    void fromJson(const QJsonObject &json) override;
    void readText(QTextStream &in, const QJsonObject &context) override;
    void toJson(QJsonObject &out) const override;
    QString toText() const override;
    void draw(QPainter &painter) const override;
    ROIInterface *duplicate() const override { return new RePolygon(*this); }
    void drawScaled(QPainter &painter, float sx, float sy) const override;
    bool hitHandle(const QPoint &p, int &code) const override;
    void setSelected(bool on) override { selected = on ? 1 : 0; }
    bool isSelected() const override { return selected != 0; }
    void updateBounds() override;
    bool hitBody(const QPoint &p) const override;
    cv::Mat makeMask() const override;
    void dragHandle(int code, const QPoint &from, const QPoint &to) override;
    void nudgePart(int part, int button, int W, int H) override;
    void moveBy(int dx, int dy, int W, int H) override;
    QPoint origin() const override { return topLeft(); }
    int shapeType() const override { return PolygonType; }
    QString shapeName(int language) const override;
    int partCount() const override { return pointCount(); }

    int pointCount() const { return points.size(); }
    // Appends a vertex; false (nothing added) when the polygon is full.
    bool appendPoint(const QPoint &p);
    void setPoints(const QVector<QPoint> &vertices);

    QVector<QPoint> points;
    int32_t selected = 0;
};
