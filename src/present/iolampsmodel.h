#pragma once

#include <QObject>
#include <QString>

struct IoNames;
struct SysParam;
class ControlPort;

// The IO lamps of the bottom dock and of the NG alarm view: ten inputs at their levels and ten
// outputs on or off in the machine's sense (the board's bit taken through the output's idle
// level, so an output whose idle level is 1 is dark while off), with the IO names as labels in
// the screens' language. refresh() reads the port (GUI thread) and reports only the lamps that
// changed, so a lamp is repainted only then.
class IoLampsModel : public QObject {
    Q_OBJECT
public:
    enum Group { Inputs = 0, Outputs = 1 };
    static constexpr int kLamps = 10;
    // The output whose lamp warns when lit (output 3, the alarm).
    static constexpr int kAlarmLamp = 2;

    IoLampsModel(const ControlPort *port, const SysParam *params, const IoNames *names, QObject *parent = nullptr);

    // Lit: the input is active, the output is on.
    bool lit(Group g, int k) const { return (m_words[g] >> k) & 1; }
    // Lit in the colour of a warning (the alarm output) rather than of a plain "on".
    bool warns(Group g, int k) const { return g == Outputs && k == kAlarmLamp; }
    // The IO's name in the screens' language as it is now (a name of name.txt as it was written).
    QString label(Group g, int k) const;
    // Inputs 6..10 are never shown; outputs 6..10 only with the region outputs of the
    // ejector-pulse mode (taken when the dock is built).
    bool visible(Group g, int k) const;
    // Whether output k is on for a physical output word, with the polarity of the settings.
    bool outputOn(int physicalWord, int k) const;

    // Reads the port; emits lampChanged for each lamp whose state changed. Returns how many.
    int refresh();
    // For tests and a port-less preview: input levels and outputs on (logical words).
    int setWords(int inputs, int outputs);

signals:
    void lampChanged(int group, int k, bool lit);
    // The port reported a change of its IO (queued to this model's thread): time to refresh.
    void sigPortChanged();

private:
    int idleLevel(int k) const;

    const ControlPort *m_port;
    const SysParam *m_params;
    const IoNames *m_names;
    int m_words[2] = {0, 0};
    bool m_first = true;
};
