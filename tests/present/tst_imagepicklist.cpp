// The image browser's file lists over real folders in a temporary working directory: pictures
// drawn with OpenCV and written as the saver and the template library write them (JPEG, BMP),
// modification times set on the files. The row texts and their order per source, what lists
// nothing, and the rows' files: a row stays with the file it was listed from when the saver
// prunes or writes meanwhile.

#include "base/language.h"
#include "present/imagepicklist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

namespace {

const QString kTemplates = QStringLiteral("cammer23");  // camera index 1, detection index 2
const QString kOk = QStringLiteral("alarmimage/camera2/detect3/OK");
const QString kNg = QStringLiteral("alarmimage/camera2/detect3/NG");

// A picture that tells itself apart by its width: a grey field with a circle and a bar.
QImage drawn(int width)
{
    cv::Mat m(48, width, CV_8UC3, cv::Scalar(40, 40, 40));
    cv::circle(m, cv::Point(width / 2, 24), 16, cv::Scalar(0, 0, 255), -1);
    cv::rectangle(m, cv::Rect(2, 2, width / 4, 10), cv::Scalar(255, 255, 255), -1);
    QImage image(m.data, m.cols, m.rows, int(m.step), QImage::Format_BGR888);
    return image.copy();
}

QDateTime at(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second));
}

} // namespace

class TestImagePickList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &rel) const { return QDir(m_dir.path()).absoluteFilePath(rel); }

    // Writes a picture of this width (JPEG or BMP by the name) with this modification time.
    void write(const QString &rel, int width, const QDateTime &modified)
    {
        const QString file = path(rel);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        const QByteArray format = rel.endsWith(QLatin1String(".bmp")) ? "BMP" : "JPG";
        QVERIFY2(drawn(width).save(file, format.constData()), qPrintable(file));
        setModified(file, modified);
    }

    void writeText(const QString &rel, const QByteArray &bytes, const QDateTime &modified)
    {
        QFile f(path(rel));
        QVERIFY(QDir().mkpath(QFileInfo(f).absolutePath()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        setModified(f.fileName(), modified);
    }

    static void setModified(const QString &file, const QDateTime &modified)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }

    static QStringList texts(const QVector<ImagePickList::Row> &rows)
    {
        QStringList t;
        for (const ImagePickList::Row &r : rows)
            t << r.text;
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Templates of camera index 1, detection index 2, written in an order unlike the slots.
        write(kTemplates + "/template10.bmp", 70, at(9, 0, 0));
        write(kTemplates + "/template2.bmp", 72, at(8, 30, 5));
        write(kTemplates + "/template0.bmp", 74, at(8, 15, 30));
        write(kTemplates + "/template1.bmp", 76, at(10, 1, 2));
        write(kTemplates + "/ignorepoint.bmp", 78, at(7, 0, 0));
        write(kTemplates + "/template3.jpg", 80, at(7, 0, 0));
        // The neighbours a swapped or 0-based path would read.
        write("cammer32/template0.bmp", 82, at(7, 0, 0));
        write("cammer12/template0.bmp", 84, at(7, 0, 0));
        write("alarmimage/camera3/detect2/OK/2024-05-01_07.00.00.jpg", 86, at(7, 0, 0));
        write("alarmimage/camera1/detect2/NG/2024-05-01_07.00.00.jpg", 88, at(7, 0, 0));
        // OK record: modification times unlike the names' order; other files beside them.
        write(kOk + "/2024-05-01_08.00.00.jpg", 90, at(8, 0, 0));
        write(kOk + "/1_2024-05-01_09.00.00.jpg", 92, at(11, 0, 0));
        write(kOk + "/2024-05-01_10.00.00.jpg", 94, at(10, 0, 0));
        write(kOk + "/2024-05-01_12.00.00.bmp", 96, at(12, 0, 0));
        writeText(kOk + "/2024-05-01_12.00.01.jpg.part", "half", at(12, 0, 1));
        // NG record: two pictures of the same second.
        write(kNg + "/3_2024-05-01_08.15.30.jpg", 98, at(8, 15, 30));
        write(kNg + "/2024-05-01_08.15.30.jpg", 100, at(8, 15, 30));
        write(kNg + "/2024-05-01_09.00.00.jpg", 102, at(9, 0, 0));
    }

    void rows_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("camera");
        QTest::addColumn<int>("detection");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("templates: slot order, name and time") << 0 << 1 << 2 << kTemplates
            << QStringList{"template0.bmp 2024-05-01 08.15.30", "template1.bmp 2024-05-01 10.01.02",
                           "template2.bmp 2024-05-01 08.30.05", "template10.bmp 2024-05-01 09.00.00"};
        QTest::newRow("OK record: newest first, only .jpg") << 3 << 1 << 2 << kOk
            << QStringList{"1_2024-05-01_09.00.00.jpg", "2024-05-01_10.00.00.jpg", "2024-05-01_08.00.00.jpg"};
        QTest::newRow("NG record: same second, greater name first") << 4 << 1 << 2 << kNg
            << QStringList{"2024-05-01_09.00.00.jpg", "3_2024-05-01_08.15.30.jpg", "2024-05-01_08.15.30.jpg"};
        QTest::newRow("live lists nothing") << 1 << 1 << 2 << QString() << QStringList{};
        QTest::newRow("latest NG lists nothing") << 2 << 1 << 2 << QString() << QStringList{};
        QTest::newRow("unknown source") << 5 << 1 << 2 << QString() << QStringList{};
        QTest::newRow("negative source") << -1 << 1 << 2 << QString() << QStringList{};
        QTest::newRow("negative camera") << 0 << -1 << 2 << QString() << QStringList{};
        QTest::newRow("negative detection") << 3 << 1 << -1 << QString() << QStringList{};
        QTest::newRow("missing template folder") << 0 << 5 << 0 << QString() << QStringList{};
        QTest::newRow("missing record folder") << 4 << 1 << 7 << QString() << QStringList{};
    }

    void rows()
    {
        QFETCH(int, source);
        QFETCH(int, camera);
        QFETCH(int, detection);
        QFETCH(QString, folder);
        QFETCH(QStringList, texts);

        const QVector<ImagePickList::Row> rows = ImagePickList::build(m_dir.path(), source, camera, detection);
        QCOMPARE(TestImagePickList::texts(rows), texts);
        // Each row carries the absolute path of the file it names, in the chosen folder.
        for (const ImagePickList::Row &r : rows) {
            const QString name = r.text.section(QLatin1Char(' '), 0, 0);
            QCOMPARE(r.path, path(folder + QLatin1Char('/') + name));
            QVERIFY(QFileInfo(r.path).isAbsolute());
            QVERIFY(!ImagePickList::load(r.path).gone);
        }
    }

    // With cameras 1 and 2 the "all cameras" button has id 2, whose folders start-up never
    // makes: every source lists nothing.
    void allCamerasIdListsNothing()
    {
        QTemporaryDir dir;
        for (int c = 1; c <= 2; ++c) {
            for (int d = 1; d <= 8; ++d) {
                QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("alarmimage/camera%1/detect%2/NG").arg(c).arg(d)));
                QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("alarmimage/camera%1/detect%2/OK").arg(c).arg(d)));
                QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("cammer%1%2").arg(c).arg(d)));
                QVERIFY(drawn(40).save(QDir(dir.path()).filePath(QStringLiteral("cammer%1%2/template0.bmp").arg(c).arg(d))));
                QVERIFY(drawn(40).save(QDir(dir.path()).filePath(QStringLiteral("alarmimage/camera%1/detect%2/NG/a.jpg").arg(c).arg(d))));
                QVERIFY(drawn(40).save(QDir(dir.path()).filePath(QStringLiteral("alarmimage/camera%1/detect%2/OK/a.jpg").arg(c).arg(d))));
            }
        }
        for (int source = 0; source < ImagePickList::kSourceCount; ++source) {
            QCOMPARE(ImagePickList::build(dir.path(), source, 2, 0).size(), 0);
            // The last real camera lists its files where the source has any.
            const bool lists = source == 0 || source == 3 || source == 4;
            QCOMPARE(ImagePickList::build(dir.path(), source, 1, 0).size(), lists ? 1 : 0);
        }
    }

    // The saver prunes the oldest picture the operator is about to tap and writes a new one: the
    // row still stands for its own file, which loads as gone; a fresh listing would have given
    // another picture under that row number.
    void prunedRowLoadsAsGone()
    {
        QTemporaryDir dir;
        const QString ng = QDir(dir.path()).filePath("alarmimage/camera1/detect1/NG");
        QVERIFY(QDir().mkpath(ng));
        const int widths[4] = {60, 62, 64, 66};  // oldest first
        for (int i = 0; i < 4; ++i) {
            const QString f = ng + QStringLiteral("/2024-05-01_08.00.0%1.jpg").arg(i);
            QVERIFY(drawn(widths[i]).save(f));
            setModified(f, at(8, 0, i));
        }
        const QVector<ImagePickList::Row> rows = ImagePickList::build(dir.path(), 4, 0, 0);
        QCOMPARE(rows.size(), 4);
        const int tapped = 3;
        QCOMPARE(ImagePickList::load(rows[tapped].path).image.width(), widths[0]);

        QVERIFY(QFile::remove(rows[tapped].path));
        const QString newest = ng + QStringLiteral("/2024-05-01_08.00.09.jpg");
        QVERIFY(drawn(68).save(newest));
        setModified(newest, at(8, 0, 9));

        const ImagePickList::Picture picture = ImagePickList::load(rows[tapped].path);
        QVERIFY(picture.gone);
        QVERIFY(picture.image.isNull());
        QCOMPARE(rows[tapped].path, ng + QStringLiteral("/2024-05-01_08.00.00.jpg"));
        const QVector<ImagePickList::Row> fresh = ImagePickList::build(dir.path(), 4, 0, 0);
        QCOMPARE(fresh.size(), 4);
        QVERIFY(fresh[tapped].path != rows[tapped].path);
        QCOMPARE(ImagePickList::load(fresh[tapped].path).image.width(), widths[1]);
    }

    // A picture written after the listing: every row still loads the picture it listed.
    void newPictureDoesNotShiftRows()
    {
        QTemporaryDir dir;
        const QString ok = QDir(dir.path()).filePath("alarmimage/camera1/detect2/OK");
        QVERIFY(QDir().mkpath(ok));
        const int widths[3] = {50, 52, 54};  // oldest first
        for (int i = 0; i < 3; ++i) {
            const QString f = ok + QStringLiteral("/2024-05-01_09.00.0%1.jpg").arg(i);
            QVERIFY(drawn(widths[i]).save(f));
            setModified(f, at(9, 0, i));
        }
        const QVector<ImagePickList::Row> rows = ImagePickList::build(dir.path(), 3, 0, 1);
        QCOMPARE(rows.size(), 3);

        const QString newest = ok + QStringLiteral("/2024-05-01_09.00.05.jpg");
        QVERIFY(drawn(58).save(newest));
        setModified(newest, at(9, 0, 5));

        const QVector<ImagePickList::Row> fresh = ImagePickList::build(dir.path(), 3, 0, 1);
        QCOMPARE(fresh.size(), 4);
        for (int row = 0; row < rows.size(); ++row) {
            const ImagePickList::Picture picture = ImagePickList::load(rows[row].path);
            QVERIFY(!picture.gone);
            QCOMPARE(picture.image.width(), widths[2 - row]);
            QVERIFY(fresh[row].path != rows[row].path);
        }
    }

    void load_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");  // 0: gone
        QTest::newRow("JPEG record") << QString(kOk + "/2024-05-01_08.00.00.jpg") << 90;
        QTest::newRow("BMP template") << QString(kTemplates + "/template2.bmp") << 72;
        QTest::newRow("missing file") << QString(kOk + "/2024-05-01_07.59.59.jpg") << 0;
        QTest::newRow("unreadable file") << QStringLiteral("broken/2024-05-01_08.00.00.jpg") << 0;
        QTest::newRow("a folder") << kNg << 0;
        QTest::newRow("no path") << QString() << 0;
    }

    void load()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        if (file.startsWith(QLatin1String("broken/")))
            writeText(file, "not a picture at all", at(8, 0, 0));
        const ImagePickList::Picture picture = ImagePickList::load(file.isEmpty() ? QString() : path(file));
        QCOMPARE(picture.gone, width == 0);
        QCOMPARE(picture.image.isNull(), width == 0);
        if (width)
            QCOMPARE(picture.image.width(), width);
    }

    void goneTextInFourLanguages()
    {
        QSet<QString> seen;
        for (int language = 0; language < 4; ++language) {
            const QString text = Text(ImagePickList::goneText(), language);
            QVERIFY(!text.trimmed().isEmpty());
            seen.insert(text);
        }
        QCOMPARE(seen.size(), 4);
        QCOMPARE(Text(ImagePickList::goneText(), 1), QStringLiteral("Picture no longer on disk"));
    }
};

QTEST_GUILESS_MAIN(TestImagePickList)
#include "tst_imagepicklist.moc"
