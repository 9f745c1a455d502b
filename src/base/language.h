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

// The translator file of a language: "tr_en.qm" (1), "tr_tw.qm" (2), "tr_ja.qm" (3); none for
// simplified Chinese, the source language of every tr(...) text.
QString translatorFile(int language);

// Installs "<dir>/Translator/<translatorFile(language)>" when the file exists. Without it the
// tr(...) texts keep their Chinese source. Returns the installed translator (owned by app) or
// nullptr.
QTranslator *installTranslator(QCoreApplication *app, int language,
                               const QString &dir = QStringLiteral("."));
