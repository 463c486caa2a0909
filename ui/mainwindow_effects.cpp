// File -> Effect editor.
#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "ui/effecteditor.h"

// One editor at a time. A closed editor is built afresh at the next opening,
// from the effects as saved.
void MainWindow::on_action_14_triggered()
{
    if (effectEditor && effectEditor->isVisible()) {
        effectEditor->raise();
        effectEditor->activateWindow();
        return;
    }
    delete effectEditor;
    effectEditor = new EffectEditor(effectCatalog, sharedState, this);
    effectEditor->show();
}
