#include "look.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

// The resources live in this static library: registered by name so the linker keeps them.
static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace Look {

QString styleSheet()
{
    initUiResources();
    QFile f(QStringLiteral(":/style/monitor.qss"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString apply(QApplication *app)
{
    initUiResources();
    if (QFontDatabase().families().contains(QLatin1String(FontFamily))) {
        QFont font{QLatin1String(FontFamily)};
        font.setPixelSize(20);
        app->setFont(font);
    }
    app->setStyleSheet(styleSheet());
    return app->font().family();
}

QIcon icon(const QString &name)
{
    initUiResources();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace Look
