/*
 * Builds a demo working directory for camera 0. It copies the factory PARAM.db and SN.db, saves a
 * four-region detection set for step 1 into PARAM.db, trains three templates from synthetic cavity
 * pictures and writes five test images under images. Every picture comes from cavity, which draws
 * a fixed scene and adds Gaussian noise from a seeded generator, so one seed always yields the
 * same image. Failures to create the directory, copy the databases or write PARAM.db come back as
 * text; an empty string means success.
 */
#include "democase.h"

#include "engine/circle.h"
#include "engine/clustomrect.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const int W = 1280;
const int H = 960;

// The empty cavity with its insert (a bright ring) and sensor noise.
cv::Mat cavity(int seed, bool insert = true)
{
    cv::Mat image(H, W, CV_8UC1, cv::Scalar(90));
    cv::rectangle(image, cv::Rect(200, 150, 400, 200), cv::Scalar(150), cv::FILLED);
    cv::circle(image, cv::Point(900, 600), 120, cv::Scalar(50), cv::FILLED);
    if (insert)
        cv::circle(image, cv::Point(900, 600), 40, cv::Scalar(235), cv::FILLED);
    cv::Mat noise(H, W, CV_16SC1), wide;
    // Each seed gives its own repeatable noise, so templates and test images differ slightly, like
    // separate captures.
    cv::RNG rng(uint64(seed) * 104729 + 7);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.0);
    image.convertTo(wide, CV_16SC1);
    wide += noise;
    // Converting back to 8 bits clamps noisy pixels to 0..255.
    wide.convertTo(image, CV_8UC1);
    return image;
}

} // namespace

QString writeDemoCase(const QString &dir, const QString &factoryDir)
{
    if (!QDir().mkpath(dir) || !QDir().mkpath(QDir(dir).filePath("images")))
        return QStringLiteral("cannot create %1").arg(dir);
    for (const char *name : {"PARAM.db", "SN.db"}) {
        const QString target = QDir(dir).filePath(name);
        // QFile::copy does not overwrite an existing file, so any old copy is removed first.
        QFile::remove(target);
        if (!QFile::copy(QDir(factoryDir).filePath(name), target))
            return QStringLiteral("no factory %1 in %2").arg(name, factoryDir);
        // The copies are made writable for the owner so the later save into PARAM.db can succeed.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }

    SysParam p = initialSysParam();
    p.filterSize = 3;
    p.alarmArea = 100;
    DetectionSet set(0);
    const int step = 1;
    auto rect = [](int l, int t, int r, int b) {
        auto *shape = new ClustomRect;
        shape->setCoords(l, t, r, b);
        return shape;
    };
    // Region indices 0 to 3 follow the order of the addShape calls, which is why each function and
    // parameter is set at [step][k] right after its shape is added.
    set.addShape(step, rect(100, 100, 1179, 859), p, false);
    set.function[step][0] = DetectionSet::FnDefect;
    set.paramA[step][0] = 3;
    set.paramB[step][0] = 25;
    set.paramC[step][0] = 100;
    auto *ring = new Circle;
    ring->setCircle(900, 600, 70, 0);
    set.addShape(step, ring, p, false);
    set.function[step][1] = DetectionSet::FnSpot;
    // Packs two bytes into one value: 200 in the low byte and 255 in the high byte, 65480 in all.
    set.paramA[step][1] = 200 | (255 << 8);
    set.paramB[step][1] = 4000;
    set.paramC[step][1] = 6000;
    set.addShape(step, rect(620, 120, 780, 280), p, false);
    set.function[step][2] = DetectionSet::FnWhiteCount;
    set.paramA[step][2] = 1;
    set.paramB[step][2] = 200;
    set.paramC[step][2] = 0;
    set.addShape(step, rect(1100, 100, 1179, 180), p, false);
    set.function[step][3] = DetectionSet::FnIgnore;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(QDir(dir).filePath("PARAM.db"));
        // The database handle lives inside this block, so it is gone before removeDatabase drops
        // the "demo" connection.
        if (!db.open() || !set.save(db))
            return QStringLiteral("cannot write the demo's PARAM.db");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));

    TemplateLibrary pictures(0, W, H, false, 10, dir);
    pictures.load(2);
    // One resampled picture plus two added ones give the step its three clean templates.
    pictures.resample(step, cavity(1));
    pictures.addTemplate(step, cavity(2));
    pictures.addTemplate(step, cavity(3));

    const QString images = QDir(dir).filePath("images");
    auto save = [&images](const QString &name, const cv::Mat &m) {
        cv::imwrite(QDir(images).filePath(name).toStdString(), m);
    };
    save("clean-1.png", cavity(11));
    save("clean-2.png", cavity(12));
    // Each faulty image starts from a fresh seed and changes one thing: a bright block, a missing
    // insert, or a small bright speck.
    cv::Mat part = cavity(13);
    cv::rectangle(part, cv::Rect(420, 520, 60, 45), cv::Scalar(220), cv::FILLED);
    save("part-left.png", part);
    save("insert-missing.png", cavity(14, false));
    cv::Mat flash = cavity(15);
    cv::circle(flash, cv::Point(700, 200), 6, cv::Scalar(250), cv::FILLED);
    save("white-speck.png", flash);
    return QString();
}
