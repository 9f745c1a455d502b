/*
 * A small widget whose title and label texts go through tr().
 */
#pragma once

class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);
    QString title() const { return tr("标题"); }
    void show(int n);
};
