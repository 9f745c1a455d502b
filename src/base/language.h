#pragma once

#include <QString>

// Operator-visible texts of the system's own come in four languages, chosen at the moment of
// use: 0 simplified Chinese, 1 English, 2 traditional Chinese, 3 Japanese.
struct LangText {
    const char *text[4];  // UTF-8, in the order above
};

// The entry in language (an out-of-range index reads as simplified Chinese). Everything below
// app/ writes its texts this way, in the language its owner handed it.
QString Text(const LangText &entry, int language);

// The screens' language (app/ and above): the parameter store owns the stored language and
// sets this one when it loads or changes it. Text(entry) reads it. Nothing below app/ reads it
// (a CTest check, layers_lower_without_singletons, holds them to that).
int screenLanguage();
void setScreenLanguage(int language);
QString Text(const LangText &entry);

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
