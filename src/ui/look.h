#pragma once

#include <QIcon>
#include <QString>

class QApplication;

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

} // namespace Look
