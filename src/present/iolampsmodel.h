#pragma once

#include <QObject>
#include <QString>

struct IoNames;
struct SysParam;
class ControlPort;

// The IO lamps of the bottom dock: ten inputs at their levels and ten outputs at their
// physical bits (so an output whose idle level is 1 is lit while logically off), with the IO
// names as labels. refresh() reads the port (GUI thread) and reports only the lamps that
// changed, so a lamp is repainted only then.
class IoLampsModel : public QObject {
    Q_OBJECT
public:
    enum Group { Inputs = 0, Outputs = 1 };
    static constexpr int kLamps = 10;

    IoLampsModel(const ControlPort *port, const SysParam *params, const IoNames *names, QObject *parent = nullptr);

    bool lit(Group g, int k) const { return (m_words[g] >> k) & 1; }
    QString label(Group g, int k) const;
    // Inputs 6..10 are never shown; outputs 6..10 only with the region outputs of the
    // ejector-pulse mode (taken when the dock is built).
    bool visible(Group g, int k) const;

    // Reads the port; emits lampChanged for each lamp whose state changed. Returns how many.
    int refresh();
    // For tests and a port-less preview: the raw words.
    int setWords(int inputs, int outputs);

signals:
    void lampChanged(int group, int k, bool lit);
    // The port reported a change of its IO (queued to this model's thread): time to refresh.
    void sigPortChanged();

private:
    const ControlPort *m_port;
    const SysParam *m_params;
    const IoNames *m_names;
    int m_words[2] = {0, 0};
    bool m_first = true;
};
