#pragma once

#include <QString>

// The virtual front panels (lumora-panel) that the program opens on its
// simulated port, from the status bar or the port dialog. A panel shows the
// lamps only while the program plays them: left open after the program has
// ended, it would show them frozen. So a panel the program opened ends with
// the program: when its event loop ends, and, should the program be killed
// or crash, by the signal the kernel sends a child whose parent has gone.
// A panel the user started by hand is not the program's to end.
namespace LampPanels {

// lumora-panel in toolsDir; empty when it is not there.
QString program(const QString &toolsDir);

// Opens program on the simulated port setting ("sim:/path"); a panel that
// this program opened on the same setting and that is still open is enough.
// Needs the application object. Empty, or why the panel could not start.
QString open(const QString &program, const QString &setting);

} // namespace LampPanels
