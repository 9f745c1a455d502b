#pragma once

#include "roiinterface.h"

#include <cstdint>

// Circle or annulus region (type code 4): centre (xc, yc), outer radius r, inner radius rn
// (0 = full disc). Invariant: 0 <= rn <= r and the bounding rectangle is the square
// (xc - r, yc - r, 2r, 2r). Nudge parts: 0 inner radius, 1 outer radius, 2 centre.
class Circle : public ROIInterface {
public:
    Circle() = default;

    void fromJson(const QJsonObject &json) override;
    void readText(QTextStream &in, const QJsonObject &context) override;
    void toJson(QJsonObject &out) const override;
    QString toText() const override;
    void draw(QPainter &painter) const override;
    ROIInterface *duplicate() const override { return new Circle(*this); }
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
    int shapeType() const override { return CircleType; }
    QString shapeName(int language) const override;
    int partCount() const override { return 3; }

    // Sets centre and radii and restores the invariant.
    void setCircle(int xc, int yc, int r, int rn);
    // Restores 0 <= rn <= r and recomputes the bounding square.
    void restoreInvariant();

    int32_t xc = 0;
    int32_t yc = 0;
    int32_t r = 0;
    int32_t rn = 0;
    int32_t selected = 0;
};
