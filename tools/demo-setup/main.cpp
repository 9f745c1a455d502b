// demo-setup DIR FACTORY_DIR [CAMERAS]
//
// Prepares a monitor working directory for the demo: the factory databases with both cameras
// judging the mould step (a defect region over the cavity, three learned templates), and the
// pictures the simulated cameras replay: cammer15 and cammer25 hold template0.bmp and
// template1.bmp (a clean cavity) plus good.bmp and faulty.bmp (a part left in the cavity).
// The demo script copies faulty.bmp over the replayed pictures to make a cycle NG. The simulated
// cameras are bound by their serials (this set-up is for them).
#include "engine/bmpfile.h"
#include "engine/clustomrect.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

const int W = 1920;
const int H = 1080;

// The opened mould: cavity, ejector pins and sensor noise.
cv::Mat cavity(int seed, int camera)
{
    cv::Mat image(H, W, CV_8UC1, cv::Scalar(70 + 10 * camera));
    cv::rectangle(image, cv::Rect(360, 240, 1200, 600), cv::Scalar(140), cv::FILLED);
    cv::rectangle(image, cv::Rect(520, 360, 880, 360), cv::Scalar(60), cv::FILLED);
    for (int i = 0; i < 4; ++i)
        cv::circle(image, cv::Point(640 + 220 * i, 540), 28, cv::Scalar(200), cv::FILLED);
    cv::Mat noise(H, W, CV_16SC1), wide;
    cv::RNG rng(uint64(seed) * 7919 + 13);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.0);
    image.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(image, CV_8UC1);
    return image;
}

// The same cavity with a moulded part left in it.
cv::Mat withPartLeft(int seed, int camera)
{
    cv::Mat image = cavity(seed, camera);
    cv::rectangle(image, cv::Rect(760, 430, 260, 160), cv::Scalar(235), cv::FILLED);
    return image;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    return QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
}

bool setRow(QSqlDatabase &db, const QString &name, const QString &value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update sysparam set value=? where name=?"));
    q.addBindValue(value);
    q.addBindValue(name);
    if (!q.exec())
        return false;
    if (q.numRowsAffected() > 0)
        return true;
    q.prepare(QStringLiteral("insert into sysparam(name, value) values(?, ?)"));
    q.addBindValue(name);
    q.addBindValue(value);
    return q.exec();
}

// The simulated cameras a machine without cameras runs with.
constexpr int kSimulatedCameras = 2;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4) {
        err << "usage: demo-setup DIR FACTORY_DIR [CAMERAS]\n";
        return 2;
    }
    const int cameras = args.size() == 4 ? qBound(1, args[3].toInt(), 8) : 2;
    const QDir dir(args[1]);
    const QDir factory(args[2]);
    if (!QDir().mkpath(dir.path()))
        return 1;
    for (const char *db : {"PARAM.db", "SN.db"}) {
        if (!copyFile(factory.filePath(db), dir.filePath(db))) {
            err << "demo-setup: no factory " << db << " in " << factory.path() << "\n";
            return 1;
        }
    }

    SysParam p = initialSysParam();
    p.filterSize = 3;
    p.alarmArea = 100;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(dir.filePath("PARAM.db"));
        if (!db.open()) {
            err << "demo-setup: PARAM.db cannot be opened\n";
            return 1;
        }
        // Product 0.5 s and cavity 1.0 s after mould open; no automatic re-detection, so a
        // part left in the mould stops the machine until the door cycle re-detects it.
        bool ok = setRow(db, QStringLiteral("trigInDelay"), QStringLiteral("5 10 10 10 10 10 10 10")) &&
                  setRow(db, QStringLiteral("system1"), QStringLiteral("0 1 0 -1 0 0 0 50 0"));
        // The simulated cameras are the ones this set-up is for: bound by their serials, the
        // start-up does not ask whether the cameras of a real machine were lost.
        for (int c = 0; c < std::min(cameras, kSimulatedCameras) && ok; ++c)
            ok = setRow(db, QStringLiteral("serialNB%1").arg(c), QStringLiteral("simulated-camera-%1").arg(c + 1));
        for (int c = 0; c < cameras && ok; ++c) {
            DetectionSet set(c);
            auto *area = new ClustomRect;
            area->setCoords(400, 280, 1519, 799);
            set.addShape(1, area, p, false);
            set.function[1][0] = DetectionSet::FnDefect;
            set.paramA[1][0] = 3;
            set.paramB[1][0] = 25;
            set.paramC[1][0] = 100;
            ok = set.save(db);
        }
        db.close();
        if (!ok) {
            err << "demo-setup: PARAM.db cannot be written\n";
            return 1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));

    for (int c = 0; c < cameras; ++c) {
        TemplateLibrary pictures(c, W, H, false, 10, dir.path());
        pictures.load(2);
        pictures.resample(1, cavity(1, c));
        pictures.addTemplate(1, cavity(2, c));
        pictures.addTemplate(1, cavity(3, c));

        const QString replay = dir.filePath(QStringLiteral("cammer%1").arg(10 * c + 15));
        QDir().mkpath(replay);
        const cv::Mat good = cavity(10, c);
        bool ok = BmpFile::write(QDir(replay).filePath("good.bmp"), good) &&
                  BmpFile::write(QDir(replay).filePath("faulty.bmp"), withPartLeft(11, c)) &&
                  BmpFile::write(QDir(replay).filePath("template0.bmp"), good) &&
                  BmpFile::write(QDir(replay).filePath("template1.bmp"), good);
        if (!ok) {
            err << "demo-setup: pictures cannot be written in " << replay << "\n";
            return 1;
        }
    }
    QTextStream(stdout) << "demo working directory prepared in " << dir.path() << "\n";
    return 0;
}
