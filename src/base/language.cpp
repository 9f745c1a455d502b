/*
 * Holds the screens' language in one atomic int and picks a LangText entry by index, reading any
 * index outside 0..3 as 0. installTranslator loads the language's .qm file from dir/Translator and
 * returns nullptr when the language has no file, the file is absent or the load fails.
 */
#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <atomic>

namespace {
std::atomic<int> g_screenLanguage{0};
}

int screenLanguage()
{
    // Relaxed order is enough because the value is a lone int, and no other data is published
    // along with it.
    return g_screenLanguage.load(std::memory_order_relaxed);
}

void setScreenLanguage(int language)
{
    g_screenLanguage.store(language, std::memory_order_relaxed);
}

QString Text(const LangText &entry, int language)
{
    if (language < 0 || language > 3)
        language = 0;
    return QString::fromUtf8(entry.text[language]);
}

QString Text(const LangText &entry)
{
    return Text(entry, screenLanguage());
}

QString translatorFile(int language)
{
    switch (language) {
    case 1: return QStringLiteral("tr_en.qm");
    case 2: return QStringLiteral("tr_tw.qm");
    case 3: return QStringLiteral("tr_ja.qm");
    default: return QString();
    }
}

QTranslator *installTranslator(QCoreApplication *app, int language, const QString &dir)
{
    const QString name = translatorFile(language);
    if (name.isEmpty())
        return nullptr;
    const QString file = QDir(dir).filePath(QStringLiteral("Translator/") + name);
    if (!QFileInfo::exists(file))
        return nullptr;
    auto *translator = new QTranslator(app);
    if (!translator->load(file)) {
        delete translator;
        return nullptr;
    }
    app->installTranslator(translator);
    return translator;
}
