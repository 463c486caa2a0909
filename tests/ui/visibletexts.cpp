#include "visibletexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QWidget>

#include <algorithm>

namespace {

QString nameOf(const QObject *object)
{
    if (!object->objectName().isEmpty())
        return object->objectName();
    const QObject *parent = object->parent();
    const int position = parent ? int(parent->children().indexOf(const_cast<QObject *>(object))) : 0;
    return QStringLiteral("%1#%2").arg(QLatin1String(object->metaObject()->className())).arg(position);
}

QString pathOf(const QObject *object, const QObject *root)
{
    QString path = nameOf(object);
    for (const QObject *up = object->parent(); up && object != root; up = up->parent()) {
        path = nameOf(up) + QLatin1Char('/') + path;
        if (up == root)
            break;
    }
    return path;
}

void add(QMap<QString, QString> &texts, const QString &key, const QString &text)
{
    if (!text.isEmpty())
        texts.insert(key, text);
}

void addAction(QMap<QString, QString> &texts, const QString &owner, const QAction *action)
{
    const QString key = owner + QStringLiteral("/action:") + nameOf(action);
    add(texts, key + QStringLiteral(":text"), action->text());
    add(texts, key + QStringLiteral(":iconText"), action->iconText());
    add(texts, key + QStringLiteral(":toolTip"), action->toolTip());
    add(texts, key + QStringLiteral(":statusTip"), action->statusTip());
    add(texts, key + QStringLiteral(":whatsThis"), action->whatsThis());
}

void addWidget(QMap<QString, QString> &texts, const QString &key, const QWidget *widget)
{
    add(texts, key + QStringLiteral(":windowTitle"), widget->windowTitle());
    add(texts, key + QStringLiteral(":toolTip"), widget->toolTip());
    add(texts, key + QStringLiteral(":whatsThis"), widget->whatsThis());
    add(texts, key + QStringLiteral(":statusTip"), widget->statusTip());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        add(texts, key + QStringLiteral(":text"), button->text());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        add(texts, key + QStringLiteral(":text"), label->text());
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        add(texts, key + QStringLiteral(":title"), group->title());
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        for (int item = 0; item < combo->count(); ++item)
            add(texts, key + QStringLiteral(":item%1").arg(item), combo->itemText(item));
    }
    if (const auto *menu = qobject_cast<const QMenu *>(widget))
        add(texts, key + QStringLiteral(":title"), menu->title());
    if (const auto *bar = qobject_cast<const QProgressBar *>(widget))
        add(texts, key + QStringLiteral(":format"), bar->format());
    if (const auto *status = qobject_cast<const QStatusBar *>(widget))
        add(texts, key + QStringLiteral(":message"), status->currentMessage());
    if (const auto *browser = qobject_cast<const QTextBrowser *>(widget))
        add(texts, key + QStringLiteral(":document"), browser->toPlainText());
    for (const QAction *action : widget->actions())
        addAction(texts, key, action);
}

}

QMap<QString, QString> visibleTexts(QWidget *root)
{
    QMap<QString, QString> texts;
    addWidget(texts, nameOf(root), root);
    for (const QWidget *widget : root->findChildren<QWidget *>())
        addWidget(texts, pathOf(widget, root), widget);
    // Actions that sit in no widget still carry texts shown elsewhere
    // (shortcut lists, tool tips of tool buttons made for them later).
    for (const QAction *action : root->findChildren<QAction *>())
        addAction(texts, pathOf(action->parent(), root), action);
    return texts;
}

QStringList cyrillicEntries(const QMap<QString, QString> &texts)
{
    QStringList found;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString &text = it.value();
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
            found.append(it.key() + QStringLiteral(": ") + text);
    }
    return found;
}
