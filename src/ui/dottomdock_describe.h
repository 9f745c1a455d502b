#pragma once

#include <QWidget>

class CycleStatusModel;
class DottomDock_Describe_part1;

// The clock area of the bottom dock (at least 220 pixels wide), holding the clock and the
// cycle time.
class DottomDock_Describe : public QWidget {
    Q_OBJECT
public:
    explicit DottomDock_Describe(const CycleStatusModel *model, QWidget *parent = nullptr);

    DottomDock_Describe_part1 *part1() const { return m_part1; }

private:
    DottomDock_Describe_part1 *m_part1;
};
