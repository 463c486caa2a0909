#include "tools/lumora-panel/panelwindow.h"

#include "port/simport.h"
#include "tools/lumora-panel/lampwidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The display's pace: a frame a little faster than 60 Hz.
constexpr int refreshIntervalMs = 16;

struct KeyLook
{
    const char *caption;
    Qt::Key keyboardKey;
    const char *objectName;
};

// In PanelKey order. Digits, because they sit in the same place on a Russian
// and a Latin keyboard layout.
const KeyLook keyLooks[panelKeyCount] = {
    {QT_TRANSLATE_NOOP("PanelWindow", "Реверс"), Qt::Key_1, "keyReverse"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Задержка +"), Qt::Key_2, "keyDelayUp"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Сброс задержки"), Qt::Key_3, "keyDelayReset"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Такт"), Qt::Key_4, "keySync"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Эффект"), Qt::Key_5, "keyEffect"},
};

struct IndicatorLook
{
    const char *caption;
    QColor colour;
    const char *objectName;
};

// In Indicator order.
const IndicatorLook indicatorLooks[indicatorCount] = {
    {QT_TRANSLATE_NOOP("PanelWindow", "Реверс"), QColor(255, 60, 40), "indicatorReverse"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Случайный эффект"), QColor(60, 230, 60), "indicatorRandomEffect"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Такт"), QColor(255, 255, 255), "indicatorSyncPulse"},
    {QT_TRANSLATE_NOOP("PanelWindow", "Внешняя синхронизация"), QColor(80, 160, 255), "indicatorSynchro"},
};

const QColor lampColour(255, 190, 40);

std::optional<PanelKey> panelKeyFor(int keyboardKey)
{
    for (int key = 0; key < panelKeyCount; ++key) {
        if (keyLooks[key].keyboardKey == keyboardKey)
            return PanelKey(key);
    }
    return std::nullopt;
}

QString keyboardKeyName(Qt::Key key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

PanelWindow::PanelWindow(dlportio::SimPort &port, QWidget *parent) : QWidget(parent), port(port)
{
    setWindowTitle(tr("Lumora — передняя панель"));
    // The window itself takes the keyboard; the buttons never take the focus,
    // so that a key held here always reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    portLine = new QLabel(this);
    portLine->setObjectName(QStringLiteral("portLine"));
    portLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildLamps());
    layout->addWidget(buildIndicators());
    layout->addWidget(buildKeys());
    layout->addWidget(portLine);

    writeCursor = port.writeCount();
    lines.reset(port.data(), port.control());
    poll(dlportio::monotonicNowNs());

    connect(&refreshTimer, &QTimer::timeout, this, [this] { poll(dlportio::monotonicNowNs()); });
}

PanelWindow::~PanelWindow()
{
    // Leave no key held on the port when the panel goes away.
    releaseAllKeys();
}

QWidget *PanelWindow::buildLamps()
{
    auto *box = new QGroupBox(tr("Выходы (линии данных D0–D7)"), this);
    auto *grid = new QGridLayout(box);
    for (int bit = 0; bit < dataLineCount; ++bit) {
        auto *lamp = new LampWidget(lampColour, box);
        lamp->setObjectName(QStringLiteral("lamp%1").arg(bit + 1));
        lamp->setToolTip(tr("Выход %1 (линия D%2)").arg(bit + 1).arg(bit));
        dataLamps[bit] = lamp;
        auto *number = new QLabel(QString::number(bit + 1), box);
        number->setAlignment(Qt::AlignHCenter);
        grid->addWidget(lamp, 0, bit, Qt::AlignHCenter);
        grid->addWidget(number, 1, bit, Qt::AlignHCenter);
    }
    return box;
}

QWidget *PanelWindow::buildIndicators()
{
    auto *box = new QGroupBox(tr("Индикаторы"), this);
    auto *grid = new QGridLayout(box);
    for (int line = 0; line < indicatorCount; ++line) {
        const IndicatorLook &look = indicatorLooks[line];
        auto *lamp = new LampWidget(look.colour, box);
        lamp->setObjectName(QString::fromLatin1(look.objectName));
        const QString caption = tr(look.caption);
        lamp->setToolTip(tr("%1: горит при высоком уровне на линии. Короткий импульс держит лампу "
                            "зажжённой не меньше 60 мс, чтобы его было видно.").arg(caption));
        indicatorLamps[line] = lamp;
        auto *label = new QLabel(caption, box);
        label->setAlignment(Qt::AlignHCenter);
        grid->addWidget(lamp, 0, line, Qt::AlignHCenter);
        grid->addWidget(label, 1, line, Qt::AlignHCenter);
    }
    return box;
}

QWidget *PanelWindow::buildKeys()
{
    auto *box = new QGroupBox(tr("Клавиши"), this);
    auto *row = new QHBoxLayout(box);
    for (int key = 0; key < panelKeyCount; ++key) {
        const KeyLook &look = keyLooks[key];
        const QString keyName = keyboardKeyName(look.keyboardKey);
        auto *button = new QPushButton(tr("%1\n[%2]").arg(tr(look.caption), keyName), box);
        button->setObjectName(QString::fromLatin1(look.objectName));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tr("Нажата, пока держите кнопку мыши или клавишу %1").arg(keyName));
        button->setMinimumHeight(48);
        connect(button, &QPushButton::pressed, this, [this, key] { setHeld(HoldSource::Mouse, PanelKey(key), true); });
        connect(button, &QPushButton::released, this, [this, key] { setHeld(HoldSource::Mouse, PanelKey(key), false); });
        keyButtons[key] = button;
        row->addWidget(button);
    }
    return box;
}

void PanelWindow::startRefresh()
{
    refreshTimer.start(refreshIntervalMs);
}

void PanelWindow::poll(std::uint64_t nowNs)
{
    const dlportio::RegisterWrites news = port.readWrites(writeCursor);
    for (const dlportio::RegisterWrite &write : news.writes)
        lines.apply(write);
    lines.settle(port.data(), port.control(), nowNs);

    // A data lamp shows every line that was lit at any moment of the frame, as
    // the eye would see a lamp that blinks faster than the frames.
    for (int bit = 0; bit < dataLineCount; ++bit)
        dataLamps[bit]->setLit(lines.dataLine(bit).litSince(lastPollNs));
    const std::uint64_t holdFrom = nowNs > indicatorHoldNs ? nowNs - indicatorHoldNs : 0;
    for (int line = 0; line < indicatorCount; ++line)
        indicatorLamps[line]->setLit(lines.indicatorLine(Indicator(line)).litSince(holdFrom));

    const std::optional<std::uint64_t> lastWrite = port.lastWriteNs();
    const bool writing = lastWrite && *lastWrite + writerActiveNs > nowNs;
    if (portLine->text().isEmpty() || writing != writerSeen) {
        writerSeen = writing;
        portLine->setText(portLineText());
    }
    lastPollNs = nowNs;
}

QString PanelWindow::portLineText() const
{
    const QString name = QStringLiteral("sim:") + QString::fromStdString(port.path());
    return writerSeen ? tr("Порт: %1 — программа пишет в порт").arg(name)
                      : tr("Порт: %1 — в порт никто не пишет").arg(name);
}

bool PanelWindow::event(QEvent *event)
{
    // A key held while the window loses the keyboard would never see its
    // release: let go of everything, as a hand taken off the panel would.
    if (event->type() == QEvent::WindowDeactivate)
        releaseAllKeys();
    return QWidget::event(event);
}

void PanelWindow::keyPressEvent(QKeyEvent *event)
{
    if (!followKeyboard(event, true))
        QWidget::keyPressEvent(event);
}

void PanelWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (!followKeyboard(event, false))
        QWidget::keyReleaseEvent(event);
}

bool PanelWindow::followKeyboard(QKeyEvent *event, bool pressed)
{
    const std::optional<PanelKey> key = panelKeyFor(event->key());
    if (!key)
        return false;
    // Auto-repeat is the keyboard's, not the hand's: the key is simply still held.
    if (!event->isAutoRepeat())
        setHeld(HoldSource::Keyboard, *key, pressed);
    event->accept();
    return true;
}

void PanelWindow::focusOutEvent(QFocusEvent *event)
{
    releaseAllKeys();
    QWidget::focusOutEvent(event);
}

void PanelWindow::setHeld(HoldSource source, PanelKey key, bool held)
{
    HeldKeys &keys = source == HoldSource::Mouse ? heldByMouse : heldByKeyboard;
    keys[keyIndex(key)] = held;
    applyHeldKeys();
}

void PanelWindow::releaseAllKeys()
{
    heldByMouse.reset();
    heldByKeyboard.reset();
    applyHeldKeys();
}

void PanelWindow::applyHeldKeys()
{
    const HeldKeys held = heldByMouse | heldByKeyboard;
    // A key held from the keyboard shows its button pressed too.
    for (int key = 0; key < panelKeyCount; ++key) {
        if (keyButtons[key] && keyButtons[key]->isDown() != held[key])
            keyButtons[key]->setDown(held[key]);
    }
    if (held == heldOnPort)
        return;
    heldOnPort = held;
    port.setStatus(dlportio::statusWithKeysHeld(held));
}
