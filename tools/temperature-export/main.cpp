// Stand-in of the temperature exporter. Command line (as the history recorder passes it):
//   -t "<from>" "<to>" -c <camera> -d <detection> -dir "<folder>/" -w "<workdir>/"
//   [-detail "<description>"]
// Times are "yyyy-MM-dd hh:mm:ss.zzz"; -1 means all cameras or detections. Reads the day files
// of the range (<workdir>/ResStatistics.db for today, <workdir>/ResStatistics/<date>.db for
// other days) and writes <folder>/result.csv with one line per res_report row. Prints
// "export finished\r\n" when the file is complete.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QVariant>

#include <cstdio>

namespace {

// Returns the text unchanged unless it has a comma, double quote or newline; otherwise it doubles
// each quote and wraps the whole field in quotes, so a"b becomes "a""b".
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int usage(const char *why)
{
    // Every failure path in main returns this value directly, so a bad command line or a failed
    // write exits with code 2 after one message on stderr.
    std::fprintf(stderr, "temperature_export: %s\n", why);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name so only options are scanned.
    const QStringList args = app.arguments().mid(1);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
    QDateTime from, to;
    int camera = -1, detection = -1;
    QString folder, workDir = QStringLiteral("."), detail;
    bool haveDetail = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the argument after the option and advances i past it; at the end of the list it
        // returns false and leaves out untouched.
        auto next = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v1, v2;
        if (a == QLatin1String("-t")) {
            if (!next(v1) || !next(v2))
                return usage("-t needs two times");
            // A time not matching the exact format gives an invalid QDateTime, which the check
            // after the loop rejects.
            from = QDateTime::fromString(v1, format);
            to = QDateTime::fromString(v2, format);
        } else if (a == QLatin1String("-c")) {
            if (!next(v1))
                return usage("-c needs a value");
            // QString::toInt yields 0 for text that is not a number, so that filters on camera 0
            // rather than all cameras.
            camera = v1.toInt();
        } else if (a == QLatin1String("-d")) {
            if (!next(v1))
                return usage("-d needs a value");
            detection = v1.toInt();
        } else if (a == QLatin1String("-dir")) {
            if (!next(folder))
                return usage("-dir needs a folder");
        } else if (a == QLatin1String("-w")) {
            if (!next(workDir))
                return usage("-w needs a folder");
        } else if (a == QLatin1String("-detail")) {
            if (!next(detail))
                return usage("-detail needs a text");
            haveDetail = true;
        } else {
            return usage("unknown option");
        }
    }
    // Camera, detection and detail stay optional; only the range and the output folder are
    // required.
    if (!from.isValid() || !to.isValid() || from > to || folder.isEmpty())
        return usage("range and -dir are required");

    QStringList lines;
    lines << QStringLiteral("idx,roundstart,detectstart,idx_camera,idx_detect,roi_detail,roi_result,result,description");
    int rows = 0;
    {
        // A named connection keeps this separate from Qt's default connection; it is removed only
        // after the enclosing block has destroyed db.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export"));
        const QDir work(workDir);
        // Walks every calendar day from the start date to the end date inclusive, one database
        // file per day.
        for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
            const QString file = day == QDate::currentDate()
                                     ? work.filePath(QStringLiteral("ResStatistics.db"))
                                     : work.filePath(QStringLiteral("ResStatistics/%1.db").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
            // A day with no file, or one that fails to open, adds no rows and no error.
            if (!QFileInfo::exists(file))
                continue;
            db.setDatabaseName(file);
            if (!db.open())
                continue;
            {
                QString sql = QStringLiteral("select idx, roundstart, detectstart, idx_camera, idx_detect, roi_detail, "
                                             "roi_result, result, description from res_report where roundstart between ? and ?");
                // Only the first and last days are clipped to the requested times. For a range
                // from 10:00 on one day to 08:00 two days later, the windows are
                // 10:00–23:59:59.999, the whole middle day, then 00:00:00.000–08:00.
                QVariantList binds{(day == from.date() ? from : QDateTime(day, QTime(0, 0))).toString(format),
                                   (day == to.date() ? to : QDateTime(day, QTime(23, 59, 59, 999))).toString(format)};
                // Placeholders are positional, so each optional filter appends its clause and its
                // bind value together in the same order.
                if (camera >= 0) {
                    sql += QStringLiteral(" and idx_camera = ?");
                    binds << camera;
                }
                if (detection >= 0) {
                    sql += QStringLiteral(" and idx_detect = ?");
                    binds << detection;
                }
                if (haveDetail) {
                    sql += QStringLiteral(" and description = ?");
                    binds << detail;
                }
                sql += QStringLiteral(" order by roundstart, idx");
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant &v : binds)
                    q.addBindValue(v);
                // A query that fails to run skips that day silently.
                if (q.exec()) {
                    while (q.next()) {
                        QStringList fields;
                        // Nine columns, matching both the select list and the header line.
                        for (int c = 0; c < 9; ++c)
                            fields << csvField(q.value(c).toString());
                        lines << fields.join(QLatin1Char(','));
                        ++rows;
                    }
                }
            }
            // The connection is closed before the next day's file name is set on it.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("export"));

    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and replaces result.csv only on commit, so a failed
    // export leaves no partial file.
    QSaveFile out(QDir(folder).filePath(QStringLiteral("result.csv")));
    if (!out.open(QIODevice::WriteOnly))
        return usage("cannot write the result file");
    // Lines end in CRLF, including the last one.
    out.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!out.commit())
        return usage("cannot write the result file");
    std::printf("%d rows\r\nexport finished\r\n", rows);
    // Flushing ensures a reading process sees the finish message as soon as the file exists.
    std::fflush(stdout);
    return 0;
}
