#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads a small settings file whole, without ever waiting on it and without reading more than
// a fixed amount.
//
// Only a regular file is read. A symbolic link is not followed (it is refused like a special
// file): a settings file that points elsewhere is not this installation's file. A named pipe, a
// device, a socket or a directory is refused without being opened for reading data, and the file
// is opened non-blocking with O_NOCTTY, so that nothing at that path can hold up the caller. A
// file larger than cap is refused as a whole (a part of a settings file is not its settings).
//
// Returns true with the bytes in out. Returns false otherwise: problem is empty when nothing is
// at path (the caller's defaults apply), else it says in plain words why the file was refused
// (for the log and the operation record); out is left empty.
bool readBoundedFile(const QString &path, qint64 cap, QByteArray *out, QString *problem);
