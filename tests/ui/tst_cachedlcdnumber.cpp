// The mini display's counter must look like the QLCDNumber it stands for:
// each case paints both on the same gradient backdrop and compares the
// pixels.

#include "ui/cachedlcdnumber.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A backdrop like the toolbar's: a gradient that shows through wherever the
// display does not paint.
class Backdrop : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(240, 230, 200));
        gradient.setColorAt(1, QColor(90, 120, 180));
        painter.fillRect(rect(), gradient);
    }
};

using Change = std::function<void(QLCDNumber &)>;

// A display on its backdrop, as the window has it.
struct Scene
{
    Backdrop backdrop;
    QLCDNumber *lcd = nullptr;

    explicit Scene(QLCDNumber *display) : lcd(display)
    {
        backdrop.resize(320, 120);
        lcd->setParent(&backdrop);
        lcd->setFrameStyle(QFrame::Panel);
        lcd->setSegmentStyle(QLCDNumber::Flat);
        lcd->setGeometry(7, 5, 130, 50);
    }

    QImage picture() { return backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
};

// The pictures hold the antialiased edges of the segments as premultiplied
// colours with their coverage, and blending them onto the backdrop rounds
// once more than drawing there directly: an edge pixel may differ by a level
// or two of 255. A wrong digit, a slice cut in the wrong place or a stale
// picture differs by far more.
constexpr int roundingLevels = 2;

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(pa) - qRed(pb)), qAbs(qGreen(pa) - qGreen(pb)),
                            qAbs(qBlue(pa) - qBlue(pb)), qAbs(qAlpha(pa) - qAlpha(pb))});
        }
    }
    return largest;
}

void showNumber(QLCDNumber &lcd, int number)
{
    if (auto *cached = qobject_cast<CachedLcdNumber *>(&lcd))
        cached->display(number);
    else
        lcd.display(number);
}

Change showing(int number)
{
    return [number](QLCDNumber &lcd) { showNumber(lcd, number); };
}

Change then(Change first, Change second)
{
    return [first, second](QLCDNumber &lcd) {
        first(lcd);
        second(lcd);
    };
}

} // namespace

class CachedLcdNumberTest : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeQLcdNumber_data();
    void looksLikeQLcdNumber();
    void followsAChangeAfterItWasDrawn_data();
    void followsAChangeAfterItWasDrawn();
};

void CachedLcdNumberTest::looksLikeQLcdNumber_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("fromPictures");

    QTest::newRow("as made") << Change([](QLCDNumber &) {}) << true;
    QTest::newRow("zero") << showing(0) << true;
    QTest::newRow("one digit") << showing(7) << true;
    QTest::newRow("digits 1 to 5") << showing(12345) << true;
    QTest::newRow("digits 6 to 0") << showing(67890) << true;
    QTest::newRow("negative") << showing(-42) << true;
    QTest::newRow("too many digits keep the last number") << then(showing(314), showing(100000)) << true;
    QTest::newRow("filled segments") << then([](QLCDNumber &lcd) { lcd.setSegmentStyle(QLCDNumber::Filled); },
                                             showing(2468)) << true;
    QTest::newRow("outlined segments") << then([](QLCDNumber &lcd) { lcd.setSegmentStyle(QLCDNumber::Outline); },
                                               showing(1357)) << true;
    QTest::newRow("larger") << then([](QLCDNumber &lcd) { lcd.resize(300, 110); }, showing(60504)) << true;
    QTest::newRow("too small to cut") << then([](QLCDNumber &lcd) { lcd.resize(12, 10); }, showing(88888)) << false;
    QTest::newRow("disabled") << then([](QLCDNumber &lcd) { lcd.setEnabled(false); }, showing(321)) << true;
    QTest::newRow("sunken box frame") << then(
        [](QLCDNumber &lcd) {
            lcd.setFrameStyle(QFrame::Box | QFrame::Sunken);
            lcd.setLineWidth(3);
            lcd.setMidLineWidth(2);
        },
        showing(4711)) << true;
    QTest::newRow("eight places") << then([](QLCDNumber &lcd) { lcd.setDigitCount(8); }, showing(1234567)) << true;
}

void CachedLcdNumberTest::looksLikeQLcdNumber()
{
    QFETCH(Change, change);
    QFETCH(bool, fromPictures);
    Scene reference(new QLCDNumber);
    auto *display = new CachedLcdNumber;
    Scene cached(display);
    change(*reference.lcd);
    change(*cached.lcd);

    const QImage expected = reference.picture();
    const QImage actual = cached.picture();
    QCOMPARE(display->paintedFromPictures(), fromPictures);
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE_LE(largestDifference(actual, expected), roundingLevels);
}

// The pictures are drawn at the first paint; a later change of size, colours,
// style or state must be seen in the next paint.
void CachedLcdNumberTest::followsAChangeAfterItWasDrawn_data()
{
    QTest::addColumn<Change>("change");

    QTest::newRow("resized") << Change([](QLCDNumber &lcd) { lcd.resize(200, 70); });
    QTest::newRow("new colours") << Change([](QLCDNumber &lcd) {
        QPalette palette = lcd.palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        palette.setColor(QPalette::Light, Qt::yellow);
        palette.setColor(QPalette::Dark, Qt::darkGreen);
        lcd.setPalette(palette);
    });
    QTest::newRow("new style") << Change([](QLCDNumber &lcd) {
        QStyle *style = QStyleFactory::create(QStringLiteral("Windows"));
        style->setParent(&lcd);
        lcd.setStyle(style);
    });
    QTest::newRow("disabled") << Change([](QLCDNumber &lcd) { lcd.setEnabled(false); });
    QTest::newRow("segment style") << Change([](QLCDNumber &lcd) { lcd.setSegmentStyle(QLCDNumber::Outline); });
    QTest::newRow("frame") << Change([](QLCDNumber &lcd) { lcd.setFrameStyle(QFrame::Box | QFrame::Raised); });
}

void CachedLcdNumberTest::followsAChangeAfterItWasDrawn()
{
    QFETCH(Change, change);
    Scene reference(new QLCDNumber);
    auto *display = new CachedLcdNumber;
    Scene cached(display);
    for (Scene *scene : {&reference, &cached})
        showNumber(*scene->lcd, 2026);
    cached.picture();  // draws the pictures

    change(*reference.lcd);
    change(*cached.lcd);
    for (Scene *scene : {&reference, &cached})
        showNumber(*scene->lcd, 1215);

    QCOMPARE_LE(largestDifference(cached.picture(), reference.picture()), roundingLevels);
    QVERIFY(display->paintedFromPictures());
}

QTEST_MAIN(CachedLcdNumberTest)
#include "tst_cachedlcdnumber.moc"
