#pragma once

// Makes the GUI thread run on Qt's own UNIX event dispatcher instead of the
// GLib one. Call before the application object exists.
//
// The window wakes 50 times a second for its status refresh, and each GLib
// round (prepare, query, poll, check, dispatch over every source) costs more
// than Qt's own loop: about a tenth of the GUI thread's time while the show
// plays. Nothing in the program needs GLib's loop (no GTK dialogs, no
// GLib-based plugins). A QT_NO_GLIB that the user set stays as it is.
void preferQtEventDispatcher();
