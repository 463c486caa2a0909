#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <array>
#include <memory>

class CachedLcdNumber;
class LevelBar;
class MainWindow;

// The settings store of a test program: a fresh XDG_CONFIG_HOME. Create it in
// initTestCase, before anything opens a QSettings (the store's location is
// fixed at the first use for the life of the process).
class SettingsSandbox
{
public:
    SettingsSandbox();
    bool isValid() const { return dir.isValid(); }
    QString settingsFile() const;
    // Removes every stored key: the next window starts as on a first run.
    void clear();
    // Stores these keys as an earlier run (or a hand edit) would have left them.
    void store(const QVariantMap &values);
    QVariantMap storedValues() const;
    // The file's "key=value" text for one key, as written on disk.
    QString rawValue(const QString &key) const;

private:
    QTemporaryDir dir;
};

// Collects the warnings that connectSlotsByName gives for a slot without a
// matching signal, while it lives. Other messages pass on.
class SlotConnectionWarnings
{
public:
    SlotConnectionWarnings();
    ~SlotConnectionWarnings();
    QStringList messages() const;
};

// A window built while SlotConnectionWarnings watches; the warnings go to *warnings.
std::unique_ptr<MainWindow> buildWindow(QStringList *warnings = nullptr);

// A named child of the window (the form's object names); aborts the test
// program with the name if there is none, so a renamed object is plain to see.
template<typename T>
T *child(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// The mini display's widgets in window, found by their object names.
struct MiniDisplayWidgets
{
    explicit MiniDisplayWidgets(QObject *window);
    CachedLcdNumber *miniLcd;
    LevelBar *flashBar;
    std::array<LevelBar *, 8> ledBars;
};

// One run of the status refresh, as the 20 ms timer would run it.
void runRefresh(MainWindow &window);

// What a tooltip shows, by Qt's own rule: a text that looks like markup is
// shown as markup, any other as it is.
QString toolTipShows(const QString &toolTip);
