#pragma once

#include <QWidget>

#include <array>

class IOWidget_Item;
class IoLampsModel;
class QTimer;

// IO lamps: ten inputs at their levels and ten outputs on or off in the machine's sense, as the
// lamps model reads them. The bottom dock has them in one row of full-size lamps; the NG alarm
// view has a compact panel under its actions: rows of five lamps, the inputs over the outputs.
// The lamps follow the port: first 1 ms after they are built, then every 20 ms and on every
// change of the IO the port reports; a lamp repaints only when its state changed. Which lamps
// are shown is taken once, when the panel is built; the names follow a change of language.
class IOStatusWidget_2 : public QWidget {
    Q_OBJECT
public:
    enum Layout { DockRow = 0, CompactRows = 1 };
    // The compact panel's lamps: a 22-pixel circle over a 12-pixel name in a 44 x 42 cell.
    static constexpr int kCompactLampPx = 22;
    static constexpr int kCompactLabelPx = 12;
    static constexpr int kCompactCellWidth = 44;
    static constexpr int kCompactCellHeight = 42;
    static constexpr int kCompactRowLength = 5;

    // The model is not owned.
    explicit IOStatusWidget_2(IoLampsModel *model, QWidget *parent = nullptr, Layout layout = DockRow);

    IoLampsModel *model() const { return m_model; }
    // group: IoLampsModel::Inputs or Outputs; k = 0..9.
    IOWidget_Item *lamp(int group, int k) const;

public slots:
    // Reads the port and repaints the lamps that changed.
    void refresh();
    // The names again, in the screens' language of now.
    void relabel();

protected:
    void changeEvent(QEvent *event) override;

private:
    IoLampsModel *m_model;
    std::array<std::array<IOWidget_Item *, 10>, 2> m_lamps{};
    QTimer *m_timer;
    int m_language = -1;  // the screens' language the names are in
};
