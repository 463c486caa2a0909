#include "windowtestsupport.h"

#include "ui/cachedlcdnumber.h"
#include "ui/levelbar.h"
#include "ui/mainwindow.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QSettings>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextStream>

namespace {

const char organization[] = "Tarsk Inc.";
const char application[] = "Lumora";

QMutex warningsMutex;
QStringList collectedWarnings;
QtMessageHandler previousHandler = nullptr;

void collectSlotWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("No matching signal"))
        || message.contains(QLatin1String("QMetaObject::connectSlotsByName"))) {
        QMutexLocker lock(&warningsMutex);
        collectedWarnings.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

SettingsSandbox::SettingsSandbox()
{
    if (dir.isValid())
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
}

QString SettingsSandbox::settingsFile() const
{
    return dir.filePath(QStringLiteral("Tarsk Inc./Lumora.conf"));
}

void SettingsSandbox::clear()
{
    QSettings settings(organization, application);
    settings.clear();
    settings.sync();
}

void SettingsSandbox::store(const QVariantMap &values)
{
    QSettings settings(organization, application);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

QVariantMap SettingsSandbox::storedValues() const
{
    QSettings settings(organization, application);
    QVariantMap values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

QString SettingsSandbox::rawValue(const QString &key) const
{
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The INI writer escapes spaces in keys as %20.
    const QString prefix = QString(key).replace(QLatin1Char(' '), QLatin1String("%20")) + QLatin1Char('=');
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

SlotConnectionWarnings::SlotConnectionWarnings()
{
    QMutexLocker lock(&warningsMutex);
    collectedWarnings.clear();
    previousHandler = qInstallMessageHandler(collectSlotWarnings);
}

SlotConnectionWarnings::~SlotConnectionWarnings()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList SlotConnectionWarnings::messages() const
{
    QMutexLocker lock(&warningsMutex);
    return collectedWarnings;
}

std::unique_ptr<MainWindow> buildWindow(QStringList *warnings)
{
    SlotConnectionWarnings watch;
    auto window = std::make_unique<MainWindow>();
    if (warnings)
        *warnings = watch.messages();
    return window;
}

MiniDisplayWidgets::MiniDisplayWidgets(QObject *window)
    : miniLcd(child<CachedLcdNumber>(window, "miniLcd")), flashBar(child<LevelBar>(window, "flashBar"))
{
    for (int bit = 0; bit < 8; ++bit)
        ledBars[bit] = child<LevelBar>(window, qPrintable(QStringLiteral("ledBar%1").arg(bit)));
}

void runRefresh(MainWindow &window)
{
    if (!QMetaObject::invokeMethod(&window, "updateCaption", Qt::DirectConnection))
        qFatal("MainWindow has no slot updateCaption()");
}

QString toolTipShows(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    return QTextDocumentFragment::fromHtml(toolTip).toPlainText().replace(QChar(0xA0), QLatin1Char(' '));
}
