#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

int languageIndex = 0;

QString Text(const LangText &entry, int language)
{
    if (language < 0 || language > 3)
        language = 0;
    return QString::fromUtf8(entry.text[language]);
}

QString Text(const LangText &entry)
{
    return Text(entry, languageIndex);
}

QTranslator *installTranslator(QCoreApplication *app, int language, const QString &dir)
{
    if (language != 1)
        return nullptr;
    const QString file = QDir(dir).filePath(QStringLiteral("Translator/tr_en.qm"));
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
