#pragma once

#include <QWidget>

#include <array>

class IOWidget_Item;
class IoLampsModel;
class QTimer;

// The IO lamps of the bottom dock: ten inputs at their levels and ten outputs at their
// physical bits, in one row, as the lamps model reads them. The lamps follow the port: first
// 1 ms after they are built, then every 20 ms and on every change of the IO the port reports;
// a lamp repaints only when its state changed. Which lamps are shown is taken once, when the
// panel is built.
class IOStatusWidget_2 : public QWidget {
    Q_OBJECT
public:
    // The model is not owned.
    explicit IOStatusWidget_2(IoLampsModel *model, QWidget *parent = nullptr);

    IoLampsModel *model() const { return m_model; }
    // group: IoLampsModel::Inputs or Outputs; k = 0..9.
    IOWidget_Item *lamp(int group, int k) const;

public slots:
    // Reads the port and repaints the lamps that changed.
    void refresh();

private:
    IoLampsModel *m_model;
    std::array<std::array<IOWidget_Item *, 10>, 2> m_lamps{};
    QTimer *m_timer;
};
