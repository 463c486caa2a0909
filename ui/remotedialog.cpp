#include "ui/remotedialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int quietZoneModules = 4;  // the white margin a QR reader needs
constexpr int pixelsPerModule = 5;

} // namespace

bool onlyForThisComputer(const QString &url)
{
    const QString host = QUrl(url).host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QrCodeView::QrCodeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("remoteQrCode"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QrCodeView::showCode(const remote::QrCode &code)
{
    shown = code;
    updateGeometry();
    update();
}

QSize QrCodeView::sizeHint() const
{
    const int side = (shown.width + 2 * quietZoneModules) * pixelsPerModule;
    return {side, side};
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    if (shown.width <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int cells = shown.width + 2 * quietZoneModules;
    const int module = std::max(1, std::min(width(), height()) / cells);
    const int origin = quietZoneModules * module;
    const QColor dark = isEnabled() ? QColor(Qt::black) : QColor(Qt::lightGray);
    for (int y = 0; y < shown.width; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (shown.modules[std::size_t(y * shown.width + x)])
                painter.fillRect(origin + x * module, origin + y * module, module, module, dark);
        }
    }
}

RemoteDialog::RemoteDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("remoteDialog"));

    moduleLabel = new QLabel(this);
    moduleLabel->setObjectName(QStringLiteral("remoteModuleLabel"));
    moduleLabel->setWordWrap(true);
    moduleLabel->hide();

    onBox = new QCheckBox(this);
    onBox->setObjectName(QStringLiteral("remoteOnBox"));
    portLabel = new QLabel(this);
    portBox = new QSpinBox(this);
    portBox->setObjectName(QStringLiteral("remotePortBox"));
    portBox->setRange(1, 65535);
    portLabel->setBuddy(portBox);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(portLabel);
    portRow->addWidget(portBox);
    portRow->addStretch(1);

    addressGroup = new QGroupBox(this);
    addressGroup->setObjectName(QStringLiteral("remoteAddressGroup"));
    addressLayout = new QVBoxLayout(addressGroup);
    addressNote = new QLabel(addressGroup);
    addressNote->setWordWrap(true);
    addressLayout->addWidget(addressNote);

    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("remoteStateLabel"));
    stateLabel->setWordWrap(true);
    stateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    pairingGroup = new QGroupBox(this);
    codeLabel = new QLabel(pairingGroup);
    codeLabel->setObjectName(QStringLiteral("remoteCodeLabel"));
    QFont codeFont = codeLabel->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 2.2);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    codeLabel->setFont(codeFont);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    validityLabel = new QLabel(pairingGroup);
    validityLabel->setObjectName(QStringLiteral("remoteValidityLabel"));
    linkLabel = new QLabel(pairingGroup);
    linkLabel->setObjectName(QStringLiteral("remoteLinkLabel"));
    linkLabel->setWordWrap(true);
    linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    qrView = new QrCodeView(pairingGroup);
    qrNote = new QLabel(pairingGroup);
    qrNote->setObjectName(QStringLiteral("remoteQrNote"));
    qrNote->setWordWrap(true);
    qrNote->hide();
    auto *codeColumn = new QVBoxLayout;
    codeColumn->addWidget(codeLabel);
    codeColumn->addWidget(validityLabel);
    codeColumn->addWidget(linkLabel);
    codeColumn->addWidget(qrNote);
    codeColumn->addStretch(1);
    auto *pairingLayout = new QHBoxLayout(pairingGroup);
    pairingLayout->addLayout(codeColumn, 1);
    pairingLayout->addWidget(qrView);

    devicesGroup = new QGroupBox(this);
    deviceTable = new QTableWidget(0, 3, devicesGroup);
    deviceTable->setObjectName(QStringLiteral("remoteDeviceTable"));
    deviceTable->verticalHeader()->hide();
    deviceTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    deviceTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    deviceTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    deviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    deviceTable->setSelectionMode(QAbstractItemView::NoSelection);
    noDevicesLabel = new QLabel(devicesGroup);
    auto *devicesLayout = new QVBoxLayout(devicesGroup);
    devicesLayout->addWidget(noDevicesLabel);
    devicesLayout->addWidget(deviceTable);

    blockedLabel = new QLabel(this);
    blockedLabel->setObjectName(QStringLiteral("remoteBlockedLabel"));
    blockedLabel->setWordWrap(true);
    blockedLabel->hide();

    buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("remoteButtons"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(moduleLabel);
    layout->addWidget(onBox);
    layout->addLayout(portRow);
    layout->addWidget(addressGroup);
    layout->addWidget(stateLabel);
    layout->addWidget(pairingGroup);
    layout->addWidget(blockedLabel);
    layout->addWidget(devicesGroup, 1);
    layout->addWidget(buttons);

    connect(onBox, &QCheckBox::clicked, this, &RemoteDialog::switched);
    connect(portBox, &QSpinBox::editingFinished, this, [this] { emit portChosen(portBox->value()); });

    validityTimer = new QTimer(this);
    connect(validityTimer, &QTimer::timeout, this, &RemoteDialog::showValidity);
    validityTimer->start(1000);
    retranslate();
}

void RemoteDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void RemoteDialog::retranslate()
{
    setWindowTitle(tr("Удалённое управление"));
    onBox->setText(tr("Пульт в браузере телефона &включён"));
    portLabel->setText(tr("&Порт:"));
    addressGroup->setTitle(tr("Адреса, на которых слушать"));
    addressNote->setText(tr("Пока ни один не выбран, пульт доступен только с этого компьютера (127.0.0.1). "
                            "Для телефона выберите адрес сети, в которой он находится."));
    pairingGroup->setTitle(tr("Код для подключения"));
    devicesGroup->setTitle(tr("Подключённые устройства"));
    noDevicesLabel->setText(tr("Пока ни одного."));
    // Qt's own button texts may be English in the Russian window.
    buttons->button(QDialogButtonBox::Close)->setText(tr("Закрыть"));
    deviceTable->setHorizontalHeaderLabels({tr("Устройство"), tr("Подключено"), QString()});
    if (!moduleProblem.isEmpty())
        showModuleMissing(moduleProblem);
    showListening(shownUrls, shownProblem);
    showDevices(shownDevices);
    showValidity();
    showQrNote();
}

void RemoteDialog::showModuleMissing(const QString &details)
{
    moduleProblem = details;
    moduleLabel->setText(tr("Модуль удалённого управления (lumora-remote) не загружается, поэтому пульт в браузере "
                            "недоступен. Шоу играет дальше как обычно."));
    moduleLabel->setToolTip(details);
    moduleLabel->show();
    for (QWidget *part : std::initializer_list<QWidget *>{onBox, portBox, addressGroup, stateLabel, pairingGroup,
                                                          devicesGroup})
        part->setEnabled(false);
}

void RemoteDialog::showAddresses(const QStringList &available, const QStringList &chosen)
{
    qDeleteAll(addressBoxes);
    addressBoxes.clear();
    QStringList all = available;
    // A chosen address that the machine no longer has is still shown, so
    // that it can be unchosen.
    for (const QString &address : chosen) {
        if (!all.contains(address))
            all.append(address);
    }
    for (const QString &address : all) {
        auto *box = new QCheckBox(address, addressGroup);
        box->setObjectName(QStringLiteral("remoteAddress_") + address);
        box->setChecked(chosen.contains(address));
        connect(box, &QCheckBox::clicked, this, [this] { emit addressesChosen(chosenAddresses()); });
        addressLayout->addWidget(box);
        addressBoxes.append(box);
    }
}

QStringList RemoteDialog::chosenAddresses() const
{
    QStringList chosen;
    for (const QCheckBox *box : addressBoxes) {
        if (box->isChecked())
            chosen.append(box->text());
    }
    return chosen;
}

void RemoteDialog::showChoice(bool on, int port)
{
    const QSignalBlocker blockOn(onBox);
    const QSignalBlocker blockPort(portBox);
    onBox->setChecked(on);
    portBox->setValue(port);
}

void RemoteDialog::showListening(const std::vector<std::string> &urls, const QString &problem)
{
    shownUrls = urls;
    shownProblem = problem;
    if (!problem.isEmpty()) {
        stateLabel->setText(tr("Не слушает: %1").arg(problem));
    } else if (urls.empty()) {
        stateLabel->setText(tr("Выключено."));
    } else {
        QStringList list;
        for (const std::string &url : urls)
            list.append(QString::fromStdString(url));
        stateLabel->setText(tr("Страница пульта: %1").arg(list.join(QStringLiteral(", "))));
    }
    pairingGroup->setVisible(problem.isEmpty() && !urls.empty());
}

void RemoteDialog::showCode(const QString &code, qint64 validForMs, const QString &link, const remote::QrCode &qr)
{
    codeLabel->setText(code);
    codeExpiresAt = QDateTime::currentMSecsSinceEpoch() + validForMs;
    linkLabel->setText(link);
    qrView->showCode(qr);
    shownLink = link;
    showValidity();
    showQrNote();
}

// A QR code of this computer's own address would open nothing on a phone.
void RemoteDialog::showQrNote()
{
    const bool onlyHere = onlyForThisComputer(shownLink);
    qrView->setEnabled(!onlyHere);
    qrNote->setVisible(onlyHere);
    qrNote->setText(tr("Этот адрес (%1) открывается только на этом компьютере, не на телефоне. Чтобы подключить "
                       "телефон, выберите выше адрес сети, в которой он находится.")
                        .arg(QUrl(shownLink).host()));
}

void RemoteDialog::showValidity()
{
    const qint64 leftSeconds = std::max<qint64>(0, (codeExpiresAt - QDateTime::currentMSecsSinceEpoch() + 999) / 1000);
    validityLabel->setText(tr("Действует ещё %1:%2, один раз.")
                               .arg(leftSeconds / 60)
                               .arg(leftSeconds % 60, 2, 10, QLatin1Char('0')));
}

void RemoteDialog::showDevices(const std::vector<remote::PairedDevice> &devices)
{
    shownDevices = devices;
    deviceTable->setRowCount(int(devices.size()));
    for (int row = 0; row < int(devices.size()); ++row) {
        const remote::PairedDevice &device = devices[std::size_t(row)];
        deviceTable->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(device.name)));
        const QDateTime pairedAt = QDateTime::fromString(QString::fromStdString(device.pairedAt), Qt::ISODate);
        deviceTable->setItem(row, 1, new QTableWidgetItem(QLocale().toString(pairedAt, QLocale::ShortFormat)));
        auto *forget = new QPushButton(tr("Забыть"), deviceTable);
        forget->setObjectName(QStringLiteral("remoteForget_") + QString::fromStdString(device.id));
        const QString id = QString::fromStdString(device.id);
        connect(forget, &QPushButton::clicked, this, [this, id] { emit forgetWanted(id); });
        deviceTable->setCellWidget(row, 2, forget);
    }
    deviceTable->setVisible(!devices.empty());
    noDevicesLabel->setVisible(devices.empty());
}

void RemoteDialog::showBlocked(const QStringList &notes)
{
    blockedLabel->setText(notes.join(QLatin1Char('\n')));
    blockedLabel->setVisible(!notes.isEmpty());
}
