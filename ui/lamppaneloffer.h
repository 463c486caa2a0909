#pragma once

#include "loader/portlibraryinfo.h"

#include <QPushButton>

#include <optional>

// The status bar's way to the lamps on a first start without a port: where
// the driver library's own choice ended on the simulated port (there is no
// real port, or none that can be used), the lamps burn only there, and
// nothing on the screen showed them. The button opens the virtual front
// panel (lumora-panel, found in toolsDir) on that port; the port note beside
// it says why the simulated port plays. A port the user chose (DLPORTIO_PORT,
// the stored choice, the port dialog) needs no such offer: whoever chose the
// simulated port knows how to look at it.
class LampPanelOffer : public QPushButton
{
    Q_OBJECT

public:
    LampPanelOffer(const QString &toolsDir, QWidget *parent = nullptr);

    // Shown for a state in which the automatic choice plays the simulated
    // port, while lumora-panel is there; hidden for any other.
    void follow(const std::optional<PortLibraryState> &state);
    // What a click opens the panel on; empty while there is no offer.
    QString panelSetting() const { return setting; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void openPanel();

    QString program;
    QString setting;
};
