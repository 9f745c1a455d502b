#include "iolampsmodel.h"

#include "io/controlport.h"
#include "params/parammanager.h"
#include "params/sysparam.h"

IoLampsModel::IoLampsModel(const ControlPort *port, const SysParam *params, const IoNames *names, QObject *parent)
    : QObject(parent), m_port(port), m_params(params), m_names(names)
{
    if (port)
        connect(port, &ControlPort::sigIOChange, this, &IoLampsModel::sigPortChanged, Qt::QueuedConnection);
}

QString IoLampsModel::label(Group g, int k) const
{
    if (k < 0 || k >= kLamps)
        return QString();
    if (k >= 5)
        return QStringLiteral("%1%2").arg(g == Inputs ? QStringLiteral("I-") : QStringLiteral("O-")).arg(k + 1);
    if (!m_names)
        return QString();
    if (m_names->fromFile && m_params) {
        const int choice = g == Inputs ? m_params->inputNameChoice[k] : m_params->outputNameChoice[k];
        if (choice >= 0 && choice < 18 && !m_names->custom[choice].isEmpty())
            return m_names->custom[choice];
    }
    return g == Inputs ? m_names->inputs[k] : m_names->outputs[k];
}

bool IoLampsModel::visible(Group g, int k) const
{
    if (k < 5)
        return true;
    return g == Outputs && m_params && m_params->ejectorPulseOnProdNg;
}

int IoLampsModel::refresh()
{
    if (!m_port)
        return 0;
    int in = 0, out = 0;
    for (int k = 0; k < kLamps; ++k) {
        in |= m_port->InputLevel(k) ? 1 << k : 0;
        out |= m_port->OutputBit(k) ? 1 << k : 0;
    }
    return setWords(in, out);
}

int IoLampsModel::setWords(int inputs, int outputs)
{
    const int words[2] = {inputs, outputs};
    int changed = 0;
    for (int g = 0; g < 2; ++g) {
        const int diff = m_first ? (1 << kLamps) - 1 : (words[g] ^ m_words[g]);
        m_words[g] = words[g];
        for (int k = 0; k < kLamps; ++k) {
            if (diff & (1 << k)) {
                ++changed;
                emit lampChanged(g, k, (words[g] >> k) & 1);
            }
        }
    }
    m_first = false;
    return changed;
}
