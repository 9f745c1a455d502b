/*
 * Builds two rows of IOWidget_Item lamps, inputs first, then outputs, from the lamps model and
 * keeps them in step with it. Each lamp takes its label, warning colour, visibility and first
 * state from the model once, at construction. Later states arrive only through the model's
 * lampChanged signal. refresh calls the model's refresh on a 20 ms timer, on sigPortChanged and
 * once just after construction; before that it relabels every lamp when the screens' language
 * differs from the stored one.
 */
#include "iostatuswidget_2.h"

#include "iowidget_item.h"
#include "base/language.h"
#include "present/iolampsmodel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>

IOStatusWidget_2::IOStatusWidget_2(IoLampsModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("IOStatusWidget_2"));
    // The lamps draw themselves: none of the shared look of push buttons.
    setStyleSheet(QStringLiteral("IOWidget_Item { min-width: 36px; min-height: 60px; padding: 0px; border: none; "
                                 "background: transparent; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(10);
    // The language is stored before the labels are read, so the first refresh does not relabel
    // needlessly.
    m_language = screenLanguage();
    for (int g = 0; g < 2; ++g) {
        auto *group = new QHBoxLayout;
        group->setSpacing(3);
        for (int k = 0; k < IoLampsModel::kLamps; ++k) {
            auto *item = new IOWidget_Item(this);
            const auto grp = IoLampsModel::Group(g);
            // Object names count from 1 while k counts from 0: lampIn1 is input k = 0 and
            // lampOut10 is output k = 9.
            item->setObjectName(QStringLiteral("%1%2").arg(g == 0 ? QStringLiteral("lampIn") : QStringLiteral("lampOut")).arg(k + 1));
            item->setLabel(m_model->label(grp, k));
            item->setWarning(m_model->warns(grp, k));
            item->setVisible(m_model->visible(grp, k));
            item->setLampState(m_model->lit(grp, k));
            group->addWidget(item);
            m_lamps[size_t(g)][size_t(k)] = item;
        }
        row->addLayout(group);
    }

    // lamp returns nullptr for an out-of-range group or k, so a signal with bad indices changes
    // nothing.
    connect(m_model, &IoLampsModel::lampChanged, this, [this](int group, int k, bool lit) {
        if (IOWidget_Item *item = lamp(group, k))
            item->setLampState(lit);
    });
    // The first look soon after start, then the steady 20 ms rhythm; a change of the published
    // outputs shows at once.
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &IOStatusWidget_2::refresh);
    // The first refresh waits for the event loop instead of running inside the constructor; the
    // periodic timer is started only after it.
    QTimer::singleShot(1, this, [this] {
        refresh();
        m_timer->start();
    });
    connect(m_model, &IoLampsModel::sigPortChanged, this, &IOStatusWidget_2::refresh);
}

IOWidget_Item *IOStatusWidget_2::lamp(int group, int k) const
{
    // Valid indices are group 0..1 and k 0..kLamps−1; anything else gives nullptr instead of
    // indexing outside the array.
    if (group < 0 || group > 1 || k < 0 || k >= IoLampsModel::kLamps)
        return nullptr;
    return m_lamps[size_t(group)][size_t(k)];
}

void IOStatusWidget_2::refresh()
{
    // The screens' language may change under a running window: the names follow it.
    if (screenLanguage() != m_language)
        relabel();
    m_model->refresh();
}

void IOStatusWidget_2::relabel()
{
    // The new language is stored first, so the next refresh sees no difference and does not
    // relabel again.
    m_language = screenLanguage();
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < IoLampsModel::kLamps; ++k)
            m_lamps[size_t(g)][size_t(k)]->setLabel(m_model->label(IoLampsModel::Group(g), k));
}

void IOStatusWidget_2::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}
