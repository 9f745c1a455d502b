#pragma once

#include <QString>

// Operator-visible texts of the system's own come in four languages, chosen at the moment of
// use: 0 simplified Chinese, 1 English, 2 traditional Chinese, 3 Japanese.
extern int languageIndex;

struct LangText {
    const char *text[4];  // UTF-8, in the order above
};

// The entry of the current language (an out-of-range index reads as simplified Chinese).
QString Text(const LangText &entry);
QString Text(const LangText &entry, int language);

class QCoreApplication;
class QTranslator;

// Installs "<dir>/Translator/tr_en.qm" when the language is English and the file exists.
// tr(...) texts keep their Chinese source in every other language. Returns the installed
// translator (owned by app) or nullptr.
QTranslator *installTranslator(QCoreApplication *app, int language,
                               const QString &dir = QStringLiteral("."));
