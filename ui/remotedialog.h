#pragma once

#include "remote/remotemodule.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QTableWidget;
class QTimer;
class QVBoxLayout;

// Whether a page's address (http://HOST:PORT/...) leads only to this
// computer: a loopback address, or localhost. No phone reaches it.
bool onlyForThisComputer(const QString &url);

// The QR code of the page's address, drawn module by module; grey while it
// is disabled (it leads nowhere a phone can go).
class QrCodeView : public QWidget
{
    Q_OBJECT

public:
    explicit QrCodeView(QWidget *parent = nullptr);
    void showCode(const remote::QrCode &code);
    const remote::QrCode &code() const { return shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    remote::QrCode shown;
};

// The Remote control dialog: on or off, the port, the addresses to listen on,
// the pairing code with the QR code of the address that carries it (greyed,
// with a word on choosing an address, while that address is this computer's
// own), the paired devices, each with Forget, and Close. It only shows and
// asks; RemoteControls does the work.
class RemoteDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RemoteDialog(QWidget *parent = nullptr);

    // The module could not be loaded: the dialog says so (details: why, for
    // the tooltip) and offers nothing to change.
    void showModuleMissing(const QString &details);

    // The addresses that the machine has now, and the ones chosen.
    void showAddresses(const QStringList &available, const QStringList &chosen);
    void showChoice(bool on, int port);
    // Listening (urls: the page on each address) or why not (problem).
    void showListening(const std::vector<std::string> &urls, const QString &problem);
    // The code, until when it holds (ms from now), and the QR code of link.
    void showCode(const QString &code, qint64 validForMs, const QString &link, const remote::QrCode &qr);
    void showDevices(const std::vector<remote::PairedDevice> &devices);
    // Addresses that tried too many wrong codes and wait now.
    void showBlocked(const QStringList &notes);

signals:
    void switched(bool on);
    void portChosen(int port);
    void addressesChosen(const QStringList &addresses);
    void forgetWanted(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showValidity();
    void showQrNote();
    QStringList chosenAddresses() const;

    QLabel *moduleLabel;
    QCheckBox *onBox;
    QLabel *portLabel;
    QSpinBox *portBox;
    QGroupBox *addressGroup;
    QVBoxLayout *addressLayout;
    QLabel *addressNote;
    QList<QCheckBox *> addressBoxes;
    QLabel *stateLabel;
    QGroupBox *pairingGroup;
    QLabel *codeLabel;
    QLabel *validityLabel;
    QLabel *linkLabel;
    QrCodeView *qrView;
    QLabel *qrNote;
    QGroupBox *devicesGroup;
    QTableWidget *deviceTable;
    QLabel *noDevicesLabel;
    QLabel *blockedLabel;
    QDialogButtonBox *buttons;
    QTimer *validityTimer;

    QString moduleProblem;
    std::vector<std::string> shownUrls;
    QString shownProblem;
    std::vector<remote::PairedDevice> shownDevices;
    qint64 codeExpiresAt = 0;  // QDateTime ms since epoch
    QString shownLink;
};
