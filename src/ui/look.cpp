/*
 * Loads the shared style sheet and icons from the Qt resources built into this library, and sets
 * the application font when the CJK family is installed. Each entry point registers the resources
 * first, so callers may use them in any order.
 */
#include "look.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPushButton>
#include <QStyle>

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
    // Without the family installed the application keeps its default font, and the family returned
    // is that default.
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

void restyle(QWidget *w)
{
    // A changed dynamic property is not picked up by the style sheet on its own; unpolish then
    // polish makes the style match its property selectors again.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

void stepButtons(QWidget *parent, QPushButton *&minus, QPushButton *&plus)
{
    minus = new QPushButton(icon(QStringLiteral("minus")), QString(), parent);
    minus->setObjectName(QStringLiteral("pBtnMinus"));
    plus = new QPushButton(icon(QStringLiteral("plus")), QString(), parent);
    plus->setObjectName(QStringLiteral("pBtnPlus"));
    for (QPushButton *b : {minus, plus}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setIconSize(QSize(32, 32));
        b->setFixedSize(64, 64);
    }
}

} // namespace Look
