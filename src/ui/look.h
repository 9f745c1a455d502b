#pragma once

#include <QIcon>
#include <QString>

class QApplication;
class QPushButton;
class QWidget;

// The shared look of every screen: the style sheet from the resources, the CJK font and the
// icons drawn for this program (":/icons/<name>.svg").
namespace Look {

// The font family used for every text when it is installed.
inline constexpr const char *FontFamily = "Noto Sans CJK SC";

// Sets the style sheet and, when the CJK font is installed, the application font.
// Returns the font family in use.
QString apply(QApplication *app);

// The style sheet text (empty when the resource is missing).
QString styleSheet();

QIcon icon(const QString &name);

// Re-reads the style sheet of a widget after one of its dynamic properties changed.
void restyle(QWidget *w);

// The − and + buttons of a stepping control (objects "pBtnMinus", "pBtnPlus"): 64 × 64, no
// focus, repeating while held.
void stepButtons(QWidget *parent, QPushButton *&minus, QPushButton *&plus);

} // namespace Look
