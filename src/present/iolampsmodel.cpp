/*
 * Turns the control port's input levels and output word into the lamp states and labels of ten
 * inputs and ten outputs. refresh() reads the port and packs one bit per lamp into an input word
 * and an output word, with each output corrected for its idle level through outputOn(). setWords()
 * compares those words with the last ones and emits lampChanged for each differing bit, and for
 * every bit on its first call. Labels come from the name.txt choices in the settings when names
 * were read from file, or else from the stored IO names shown in the current screen language.
 */
#include "iolampsmodel.h"

#include "base/language.h"
#include "base/texts.h"
#include "io/controlport.h"
#include "params/parammanager.h"
#include "params/sysparam.h"

namespace {
// Outputs 6..10 share the idle level of output 5.
constexpr int kLastOwnIdleLevel = 4;
// Output 4 may repeat output 1..3 (output4Function); it then has that output's polarity.
constexpr int kOutput4 = 3;
constexpr int kNamedLamps = 5;       // lamps 6..10 are named by number
constexpr int kCustomNames = 18;     // names an IO may choose from name.txt

// Every name the IO lamps take from the language tables: a stored name is found here in any
// language and shown in the screens' language of now.
const LangText *const kIoNameTexts[] = {
    &Texts::IoOpen,      &Texts::IoSafety,   &Texts::IoBack,      &Texts::IoReserved,     &Texts::IoClamp,
    &Texts::IoThimble,   &Texts::IoAlarm,    &Texts::IoLeftMold,  &Texts::IoRightMold,    &Texts::IoTransferMold,
    &Texts::IoShiftLeft, &Texts::IoResetKey, &Texts::IoStartKey,  &Texts::IoShiftRight};
// The number of strings searched in each LangText.
constexpr int kLanguages = 4;

// A name stored in any of the four languages, e.g. the English text of IoAlarm, comes back in the
// current language. A name found in no table is returned unchanged.
QString inScreenLanguage(const QString &stored)
{
    for (const LangText *t : kIoNameTexts)
        for (int lang = 0; lang < kLanguages; ++lang)
            if (stored == QString::fromUtf8(t->text[lang]))
                return Text(*t);
    return stored;
}
} // namespace

IoLampsModel::IoLampsModel(const ControlPort *port, const SysParam *params, const IoNames *names, QObject *parent)
    : QObject(parent), m_port(port), m_params(params), m_names(names)
{
    // Queued, so sigPortChanged is emitted from this model's thread, whatever thread the port
    // signals from.
    if (port)
        connect(port, &ControlPort::sigIOChange, this, &IoLampsModel::sigPortChanged, Qt::QueuedConnection);
}

QString IoLampsModel::label(Group g, int k) const
{
    if (k < 0 || k >= kLamps)
        return QString();
    // Lamps 6 to 10 get a fixed label: output k = 7 gives "O-8" and input k = 5 gives "I-6".
    if (k >= kNamedLamps)
        return QStringLiteral("%1%2").arg(g == Inputs ? QStringLiteral("I-") : QStringLiteral("O-")).arg(k + 1);
    if (!m_names)
        return QString();
    // A custom name applies only when names came from the file and settings exist. A choice
    // outside 0..17, or one naming an empty entry, falls back to the stored name.
    if (m_names->fromFile && m_params) {
        const int choice = g == Inputs ? m_params->inputNameChoice[k] : m_params->outputNameChoice[k];
        if (choice >= 0 && choice < kCustomNames && !m_names->custom[choice].isEmpty())
            return m_names->custom[choice];
    }
    return inScreenLanguage(g == Inputs ? m_names->inputs[k] : m_names->outputs[k]);
}

bool IoLampsModel::visible(Group g, int k) const
{
    if (k < kNamedLamps)
        return true;
    // Inputs 6 to 10 are never visible, whatever the settings say.
    return g == Outputs && m_params && m_params->ejectorPulseOnProdNg;
}

int IoLampsModel::idleLevel(int k) const
{
    if (!m_params || k < 0)
        return 0;
    // output4Function 1..10 names the repeated output, 1-based: a value of 2 returns idleLevel(1).
    // A value of 4 would point back to output 4 and is ignored, so the recursion always ends after
    // one step.
    if (k == kOutput4) {
        const int repeated = m_params->output4Function;
        if (repeated >= 1 && repeated <= kLamps && repeated - 1 != kOutput4)
            return idleLevel(repeated - 1);
    }
    // Outputs 6 to 10 (k 5..9) all read outInitState[4].
    return m_params->outInitState[k <= kLastOwnIdleLevel ? k : kLastOwnIdleLevel] ? 1 : 0;
}

bool IoLampsModel::outputOn(int physicalWord, int k) const
{
    // XOR with the idle level: with idle level 1, a physical 0 is on and a physical 1 is off.
    return (((physicalWord >> k) & 1) ^ idleLevel(k)) != 0;
}

int IoLampsModel::refresh()
{
    if (!m_port)
        return 0;
    int in = 0, out = 0;
    const int physical = m_port->outputImage();
    for (int k = 0; k < kLamps; ++k) {
        in |= m_port->InputLevel(k) ? 1 << k : 0;
        out |= outputOn(physical, k) ? 1 << k : 0;
    }
    return setWords(in, out);
}

int IoLampsModel::setWords(int inputs, int outputs)
{
    const int words[2] = {inputs, outputs};
    int changed = 0;
    for (int g = 0; g < 2; ++g) {
        // On the first call the mask is (1 << 10) - 1 = 1023, so all ten lamps of each group are
        // emitted once and the view paints the starting state.
        const int diff = m_first ? (1 << kLamps) - 1 : (words[g] ^ m_words[g]);
        // Stored before the emits, so a slot that calls lit() already sees the new state.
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
