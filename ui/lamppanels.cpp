#include "ui/lamppanels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QProcess>

#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

const QLatin1String panelProgram("lumora-panel");
// A panel ends within a tick of its 50 ms signal watch; one that does not is
// killed rather than left to hold the program's end.
constexpr int panelEndTimeoutMs = 3000;

// The panels this program opened, while they run. A child of the application
// object, so that it is there until the event loop ends and the panels with it.
class OpenedPanels : public QObject
{
public:
    explicit OpenedPanels(QCoreApplication *app) : QObject(app)
    {
        connect(app, &QCoreApplication::aboutToQuit, this, &OpenedPanels::endAll);
    }

    static OpenedPanels &instance()
    {
        static QPointer<OpenedPanels> panels;
        if (!panels)
            panels = new OpenedPanels(QCoreApplication::instance());
        return *panels;
    }

    QString open(const QString &program, const QString &setting)
    {
        // A panel that has ended since is not open: asked without waiting, it says so now.
        for (QProcess *panel : QList<QProcess *>(running)) {
            if (!panel->waitForFinished(0) && panel->arguments().value(1) == setting)
                return {};
        }
        auto *panel = new QProcess(this);
        // Its messages go where the program's go; it reads no input.
        panel->setProcessChannelMode(QProcess::ForwardedChannels);
        panel->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
        // Ends the panel when the program is gone without ending it: killed,
        // crashed. The thread that starts it (the window's) lives as long as
        // the program, so the signal comes only then; a program already gone
        // by the time the panel runs is caught by the parent's changed pid.
        panel->setChildProcessModifier([parent = ::getpid()] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(0);
        });
#endif
        connect(panel, &QProcess::finished, this, [this, panel] { forget(panel); });
        connect(panel, &QProcess::errorOccurred, this, [this, panel](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                forget(panel);
        });
        panel->start(program, {QStringLiteral("--port"), setting});
        if (!panel->waitForStarted()) {
            const QString problem = panel->errorString();
            forget(panel);
            return problem;
        }
        running.append(panel);
        return {};
    }

private:
    void forget(QProcess *panel)
    {
        running.removeAll(panel);
        panel->deleteLater();
    }

    // SIGTERM lets a panel let go of a key held at that moment.
    void endAll()
    {
        const QList<QProcess *> panels = std::exchange(running, {});
        for (QProcess *panel : panels)
            panel->terminate();
        for (QProcess *panel : panels) {
            if (!panel->waitForFinished(panelEndTimeoutMs)) {
                panel->kill();
                panel->waitForFinished();
            }
        }
    }

    QList<QProcess *> running;
};

} // namespace

namespace LampPanels {

QString program(const QString &toolsDir)
{
    const QString path = QDir(toolsDir).filePath(panelProgram);
    return QFileInfo(path).isExecutable() ? path : QString();
}

QString open(const QString &program, const QString &setting)
{
    return OpenedPanels::instance().open(program, setting);
}

} // namespace LampPanels
