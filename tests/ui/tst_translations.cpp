// The English translation is complete, and the wiring diagram agrees with the
// program: every label translatable, none Russian in English, the README copy
// up to date, and each key, indicator and lamp drawn at the pin the engine
// uses.
#include "visibletexts.h"

#include "engine/frontpanel.h"
#include "engine/indicators.h"
#include "ui/language.h"
#include "ui/wiringdiagram.h"

#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>

namespace {

// Checks the translation file and the wiring diagram against the program. The translation file is
// read as XML, and the diagram's labels are compared with those offered for translation, in
// Russian and after switching to English. For the wiring, the expected pin comes from the engine's
// key codes and display output or, for lamps, from a formula, while the drawn pin comes from label
// positions in the SVG. This struct holds one such label with its position, so that a caption and
// a pin number can be matched by row.
struct Label
{
    double x;
    double y;
    QString text;
};

QList<Label> positionedLabels(const QByteArray &svg)
{
    QList<Label> labels;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("text")) {
            // Position and text must be taken in this order: readElementText() moves the reader on
            // to the end tag, and the start tag's attributes are gone after that. A missing
            // coordinate counts as 0.
            const double x = reader.attributes().value("x").toDouble();
            const double y = reader.attributes().value("y").toDouble();
            labels.append({x, y, reader.readElementText()});
        }
    }
    return labels;
}

QByteArray russianDrawing()
{
    QFile file(QStringLiteral(":/help/wiring.svg"));
    // A missing resource gives an empty array, not a failure, so the tests have to notice it
    // themselves.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool hasCyrillic(const QString &text)
{
    return !cyrillicEntries({{QString(), text}}).isEmpty();
}

// The connector's row of a label: the pin number drawn on the same row, on
// the given side of the connector (keys left of it, lamps and indicators right).
enum class Side { Left, Right };

// First collects the pin numbers, then derives the connector's edges from them, and last looks for
// the caption beyond the edge on the given side. The side matters because a caption such as
// "Реверс" names both a key and an indicator. Gives no value when no pin number shares the
// caption's row.
std::optional<QString> pinOf(const QList<Label> &labels, const QString &text, Side side)
{
    // Extreme starting values, so the first pin number replaces both.
    double connectorLeft = 1e9;
    double connectorRight = 0;
    QList<Label> pinNumbers;
    static const QRegularExpression pinNumber(QStringLiteral("^\\d+$"));
    for (const Label &label : labels) {
        // A label made up of digits alone counts as a pin number, wherever it stands, so another
        // bare number in the drawing would shift the edges found below.
        if (pinNumber.match(label.text).hasMatch())
            pinNumbers.append(label);
    }
    for (const Label &pin : pinNumbers) {
        connectorLeft = std::min(connectorLeft, pin.x - 60);
        connectorRight = std::max(connectorRight, pin.x + 100);
    }
    for (const Label &label : labels) {
        const bool onSide = side == Side::Left ? label.x < connectorLeft : label.x > connectorRight;
        if (label.text != text || !onSide)
            continue;
        // Key captions stand above their wire; the others beside it.
        const double rowBaseline = side == Side::Left ? label.y + 11 : label.y;
        for (const Label &pin : pinNumbers) {
            if (qAbs(pin.y - rowBaseline) < 1)
                return pin.text;
        }
    }
    return std::nullopt;
}

// Counts the shifts until a one reaches the bottom: 8 gives 3. Zero gives 0, the same as a value
// whose bit 0 is set; the test for zero keeps the loop from running forever.
int lowestSetBit(unsigned value)
{
    int bit = 0;
    while (value != 0 && (value & 1u) == 0) {
        value >>= 1;
        ++bit;
    }
    return bit;
}

// The PC parallel port's register bits at the 25-pin connector.
int statusBitPin(int bit)
{
    // Bits 0 to 2 have no pin here and give 0, which no connector pin is numbered. Bit 6, for
    // instance, is pin 10.
    const int pins[8] = {0, 0, 0, 15, 13, 12, 10, 11};
    return pins[bit];
}

int controlBitPin(int bit)
{
    // The argument must be 0 to 3, as the table has an entry for just these four bits.
    const int pins[4] = {1, 14, 16, 17};
    return pins[bit];
}

// Records the control register as outDisp leaves it.
class ControlRegister final : public PortIo
{
public:
    unsigned char control = 0;
    // Reads give back the last control value for whatever address is asked, so code that reads the
    // register, changes one bit and writes it back works as on a port. Writes to other registers
    // are ignored.
    unsigned char read(unsigned long) override { return control; }
    void write(unsigned long address, unsigned char value) override
    {
        if (address == PortRegister::Control)
            control = value;
    }
};

// Switches one indicator off and then on at the same port and compares the two values. The
// exclusive or finds the changed bit whether "on" sets or clears it: 0x00 and 0x04 give bit 2,
// which is pin 16, and so do 0x04 and 0x00.
int controlBitOf(unsigned char indicator)
{
    ControlRegister port;
    outDisp(port, indicator, 0);
    const unsigned char off = port.control;
    outDisp(port, indicator, 1);
    return lowestSetBit(unsigned(off ^ port.control));
}

} // namespace

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsTranslated();
    void everyDiagramLabelIsOfferedForTranslation();
    void englishDiagramHasNoRussian();
    void readmeDiagramIsTheEnglishOne();
    void diagramWiresAsTheEngine_data();
    void diagramWiresAsTheEngine();
};

// lupdate marks a text it adds as unfinished; lrelease would leave it Russian.
void TranslationsTest::everyTextIsTranslated()
{
    QFile file(QStringLiteral(LUMORA_SOURCE_DIR "/translations/lumora_en.ts"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader reader(&file);
    QString context;
    QString source;
    QStringList untranslated;
    int messages = 0;
    // Context name and source text come before the translation in the file, so the two strings
    // hold what belongs to the translation being read.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("name")) {
            context = reader.readElementText();
        } else if (reader.name() == QLatin1String("source")) {
            source = reader.readElementText();
            ++messages;
        } else if (reader.name() == QLatin1String("translation")) {
            // Any type at all counts as untranslated, not just "unfinished". The attribute is read
            // before the text because reading the text moves the reader on.
            const QString type = reader.attributes().value("type").toString();
            const QString translation = reader.readElementText();
            if (!type.isEmpty() || translation.isEmpty() || hasCyrillic(translation))
                untranslated.append(context + QStringLiteral(": ") + source);
        }
    }
    // The loop also ends at malformed XML, so without this check a damaged file could pass on its
    // first part.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Guards against an empty success: a file with no messages would leave the untranslated list
    // empty too.
    QVERIFY2(messages > 100, qPrintable(QString::number(messages)));
    QCOMPARE(untranslated, QStringList());
}

void TranslationsTest::everyDiagramLabelIsOfferedForTranslation()
{
    const QByteArray drawing = russianDrawing();
    QVERIFY2(!drawing.isEmpty(), "the wiring diagram is not among the resources");
    QStringList worded;
    for (const QString &label : svgLabels(drawing)) {
        if (hasCyrillic(label))
            worded.append(label);
    }
    // A caption may be drawn more than once but is offered once. Both lists are sorted so that
    // order does not matter, and the comparison then catches missing labels as well as ones no
    // longer drawn.
    worded.removeDuplicates();
    worded.sort();
    QStringList offered = translatableWiringLabels();
    offered.sort();
    QCOMPARE(worded, offered);
}

void TranslationsTest::englishDiagramHasNoRussian()
{
    LanguageSwitch languages;
    QVERIFY(languages.apply(Language::English));
    const QByteArray english = wiringDiagramSvg();
    // Translated words are put into XML, so this shows that the result still parses as a drawing.
    QVERIFY(QSvgRenderer(english).isValid());
    QStringList russian;
    for (const QString &label : svgLabels(english)) {
        if (hasCyrillic(label))
            russian.append(label);
    }
    QCOMPARE(russian, QStringList());
    // An equal count shows that no label was lost on the way, which the search for Cyrillic alone
    // would not notice.
    QCOMPARE(svgLabels(english).size(), svgLabels(russianDrawing()).size());
    // Taking the translation away gives the Russian drawing back, byte for byte.
    QVERIFY(languages.apply(Language::Russian));
    QCOMPARE(wiringDiagramSvg(), russianDrawing());
}

void TranslationsTest::readmeDiagramIsTheEnglishOne()
{
    LanguageSwitch languages;
    QVERIFY(languages.apply(Language::English));
    QFile readmeCopy(QStringLiteral(LUMORA_SOURCE_DIR "/docs/wiring.svg"));
    QVERIFY2(readmeCopy.open(QIODevice::ReadOnly), qPrintable(readmeCopy.fileName()));
    // Compared byte for byte, but with QVERIFY2, so that a failure prints what to build and not
    // two long byte arrays.
    QVERIFY2(readmeCopy.readAll() == wiringDiagramSvg(),
             "docs/wiring.svg is out of date: build the target readme_wiring_diagram");
}

void TranslationsTest::diagramWiresAsTheEngine_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("pin");
    // The exclusive or with the code for no key leaves the bits that the key changes, whichever
    // level means pressed. The lowest of them is looked up in the status register's pins.
    const auto keyPin = [](unsigned char keyCode) {
        return statusBitPin(lowestSetBit(unsigned(keyCode ^ KeyCode::None)));
    };
    // The side is passed as an int, which spares the enum a metatype declaration; the test casts
    // it back.
    QTest::newRow("reverse key") << "Реверс" << int(Side::Left) << keyPin(KeyCode::Reverse);
    QTest::newRow("delay-up key") << "Задержка +" << int(Side::Left) << keyPin(KeyCode::DelayUp);
    QTest::newRow("delay-reset key") << "Сброс задержки" << int(Side::Left) << keyPin(KeyCode::DelayReset);
    QTest::newRow("sync key") << "Такт" << int(Side::Left) << keyPin(KeyCode::Sync);
    QTest::newRow("effect key") << "Эффект" << int(Side::Left) << keyPin(KeyCode::Effect);
    QTest::newRow("reverse indicator") << "Реверс" << int(Side::Right)
                                       << controlBitPin(controlBitOf(Indicator::Reverse));
    QTest::newRow("random-effect indicator") << "Случайный эффект" << int(Side::Right)
                                             << controlBitPin(controlBitOf(Indicator::RandomEffect));
    QTest::newRow("sync-pulse indicator") << "Такт (синхроимпульс)" << int(Side::Right)
                                          << controlBitPin(controlBitOf(Indicator::SyncPulse));
    QTest::newRow("synchro indicator") << "Внешняя синхронизация" << int(Side::Right)
                                       << controlBitPin(controlBitOf(Indicator::Synchro));
    // Lamp n is data bit n - 1, on pin n + 1.
    for (int lamp = 1; lamp <= 8; ++lamp)
        QTest::addRow("lamp %d", lamp) << QStringLiteral("Лампа %1").arg(lamp) << int(Side::Right) << lamp + 1;
}

void TranslationsTest::diagramWiresAsTheEngine()
{
    QFETCH(QString, label);
    QFETCH(int, side);
    QFETCH(int, pin);
    // The drawing is taken straight from the resources, so the language left by an earlier test
    // has no effect on the captions looked for.
    const std::optional<QString> drawn = pinOf(positionedLabels(russianDrawing()), label, Side(side));
    // On failure QVERIFY2 returns from the test, so the optional is not read below when it is
    // empty.
    QVERIFY2(drawn, qPrintable(label + " is not drawn beside a pin"));
    QCOMPARE(drawn->toInt(), pin);
}

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
