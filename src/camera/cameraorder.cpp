/*
 * Widget-free logic for the camera-order dialog and the hardware page. confirm rejects a binding
 * in which two stations share a slot and otherwise saves the serials through the registry.
 * hardwareRows turns a tab-separated configuration file into name/value pairs for display.
 */
#include "camera/cameraorder.h"

#include "base/boundedfile.h"
#include "base/texts.h"
#include "camera/cameraregistry.h"
#include "camera/camerastation.h"
#include "camera/cameratexts.h"

#include <QTextStream>

int CameraOrder::duplicateSlot(const QList<CameraStation *> &stations)
{
    // Checks each pair once and skips null stations. Slots 0, 2, 2 give 2; if there are several
    // clashes, the one whose first station comes earliest is returned.
    for (int i = 0; i < stations.size(); ++i)
        for (int j = i + 1; j < stations.size(); ++j)
            if (stations[i] && stations[j] && stations[i]->cameraSlot == stations[j]->cameraSlot)
                return stations[i]->cameraSlot;
    return -1;
}

bool CameraOrder::confirm(CameraRegistry &registry, const QList<CameraStation *> &stations,
                          const MessageCallback &message)
{
    const int slot = duplicateSlot(stations);
    if (slot >= 0) {
        // The slot is shown counted from 1.
        if (message)
            message(Text(CameraTexts::SlotRepeating, registry.language()).arg(slot + 1));
        return false;
    }
    registry.saveCameraSerials(false, stations);
    return true;
}

QList<QPair<QString, QString>> CameraOrder::hardwareRows(const QString &confPath, int cameraCount,
                                                         bool simulated)
{
    QList<QPair<QString, QString>> rows;
    // Read bounded: a pipe or a link in its place never holds the page (no rows then).
    QByteArray text;
    QString refused;
    // A file that cannot be read or is refused yields no rows at all.
    if (!readBoundedFile(confPath, kMaxConfBytes, &text, &refused))
        return rows;
    QTextStream in(&text);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int tab = line.indexOf(QLatin1Char('\t'));
        // A line without a tab becomes a name with an empty value.
        QString name = tab < 0 ? line : line.left(tab);
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        QString value = tab < 0 ? QString() : line.mid(tab + 1);
        value.replace(QLatin1Char('_'), QLatin1Char(' '));
        // Names that are blank after trimming are skipped, but kept names are shown untrimmed.
        if (name.trimmed().isEmpty())
            continue;
        // The value written in the file is ignored for this row.
        if (name == QLatin1String("Count"))
            value = QString::number(simulated ? 0 : cameraCount);
        rows.append({name, value});
    }
    return rows;
}
