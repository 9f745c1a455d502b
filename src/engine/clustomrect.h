/*
 * Declares the rectangle region: the inherited rectangle itself is the shape, so no geometry is
 * stored beside it and updateBounds has nothing to rebuild; only a selection flag is added.
 */
#pragma once

#include "roiinterface.h"

#include <cstdint>

// Rectangle region (type code 1). The bounding rectangle is the shape. Nudge parts: 0 the
// top-left corner, 1 the bottom-right corner.
class ClustomRect : public ROIInterface {
public:
    ClustomRect() = default;

    void fromJson(const QJsonObject &json) override;
    void readText(QTextStream &in, const QJsonObject &context) override;
    void toJson(QJsonObject &out) const override;
    QString toText() const override;
    void draw(QPainter &painter) const override;
    ROIInterface *duplicate() const override { return new ClustomRect(*this); }
    void drawScaled(QPainter &painter, float sx, float sy) const override;
    bool hitHandle(const QPoint &p, int &code) const override;
    void setSelected(bool on) override { selected = on ? 1 : 0; }
    bool isSelected() const override { return selected != 0; }
    void updateBounds() override {}
    bool hitBody(const QPoint &p) const override;
    cv::Mat makeMask() const override;
    void dragHandle(int code, const QPoint &from, const QPoint &to) override;
    void nudgePart(int part, int button, int W, int H) override;
    void moveBy(int dx, int dy, int W, int H) override;
    QPoint origin() const override { return topLeft(); }
    int shapeType() const override { return RectangleType; }
    QString shapeName(int language) const override;
    int partCount() const override { return 2; }

    // setSelected writes 1 or 0; isSelected treats any nonzero value as selected.
    int32_t selected = 0;
};
