#pragma once

#include <QWidget>

#include <array>

class IOWidget_Item;
class IoLampsModel;
class QTimer;

// A row of IO lamps: ten inputs at their levels and ten outputs on or off in the machine's
// sense, as the lamps model reads them (the bottom dock has one; the NG alarm view, which hides
// the dock, has one over the pictures). The lamps follow the port: first 1 ms after they are
// built, then every 20 ms and on every change of the IO the port reports; a lamp repaints only
// when its state changed. Which lamps are shown is taken once, when the row is built; the names
// follow a change of the screens' language.
class IOStatusWidget_2 : public QWidget {
    Q_OBJECT
public:
    // The model is not owned.
    explicit IOStatusWidget_2(IoLampsModel *model, QWidget *parent = nullptr);

    IoLampsModel *model() const { return m_model; }
    // group: IoLampsModel::Inputs or Outputs; k = 0..9.
    IOWidget_Item *lamp(int group, int k) const;

public slots:
    // Reads the port and repaints the lamps that changed (the names first, when the screens'
    // language changed).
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
