#pragma once

// Makes Qt on X11 send the window's repainted parts to the X server through
// its connection instead of through shared memory (MIT-SHM). Call before the
// application object exists.
//
// The mini display repaints a few small parts after each step, 26 times a
// second at the default delay. Through shared memory, each of them comes back
// as a completion event that wakes Qt's X event thread and then the GUI
// thread: under Xvfb 18 and 11 wake-ups a second more, and the X server 9. A
// small part costs less to copy through the socket than those wake-ups. A
// QT_XCB_NO_MITSHM that the user set stays as it is.
void preferWindowImagesThroughTheConnection();
