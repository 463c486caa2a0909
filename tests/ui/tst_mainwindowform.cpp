// The Designer form as setupUi builds it, before the window changes anything.
#include "ui_mainwindow.h"

#include <QSignalSpy>
#include <QTest>

// The tests are mostly tables: a row names a widget by its object name and gives the value
// expected from the form. Renaming a widget in Designer therefore breaks rows here at run time,
// not at compile time.
class MainWindowFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkStates_data();
    void checkStates();
    void geometries_data();
    void geometries();
    void texts_data();
    void texts();
    void effectNames_data();
    void effectNames();
    void ranges_data();
    void ranges();
    void menusInOrder();
    void gridPlacement_data();
    void gridPlacement();
    void delayPairStaysEqual_data();
    void delayPairStaysEqual();
    void strobeSpinBoxClamps_data();
    void strobeSpinBoxClamps();
    void hidingTheToolbarUnchecksAction9();

private:
    // Finds a widget or action by class and object name together; the right name on another class
    // counts as missing.
    template<typename T>
    T *formChild(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        // qFatal ends the whole program, so callers use the result without a null check, and a
        // missing widget stops the tests that would have followed.
        if (!found)
            qFatal("the form has no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }

    // Both are made anew by init and deleted by cleanup around each data row, so a value changed
    // in one row never reaches the next.
    QMainWindow *window = nullptr;
    Ui_MainWindow *ui = nullptr;
};

void MainWindowFormTest::init()
{
    window = new QMainWindow;
    ui = new Ui_MainWindow;
    ui->setupUi(window);
}

void MainWindowFormTest::cleanup()
{
    // Ui_MainWindow only holds pointers. The widgets belong to the window and go with it, so
    // nothing is deleted twice.
    delete ui;
    delete window;
}

void MainWindowFormTest::checkStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    // These eight are the output boxes, which all start checked. Of the option boxes after them,
    // only checkBox_14 does.
    for (const char *output : {"checkBox", "checkBox_2", "checkBox_3", "checkBox_4", "checkBox_5", "checkBox_6",
                               "checkBox_7", "checkBox_8"})
        QTest::newRow(output) << QString::fromLatin1(output) << true;
    QTest::newRow("checkBox_9 reverse") << "checkBox_9" << false;
    QTest::newRow("checkBox_10 random effect") << "checkBox_10" << false;
    QTest::newRow("checkBox_11 random delay") << "checkBox_11" << false;
    QTest::newRow("checkBox_12 stroboscope") << "checkBox_12" << false;
    QTest::newRow("checkBox_13 synchro") << "checkBox_13" << false;
    QTest::newRow("checkBox_14 clock generator") << "checkBox_14" << true;
}

void MainWindowFormTest::checkStates()
{
    QFETCH(QString, name);
    QFETCH(bool, checked);
    QCOMPARE(formChild<QCheckBox>(name.toLatin1())->isChecked(), checked);
}

void MainWindowFormTest::geometries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The first box has no number in its name, so i = 0 gives "checkBox" at x = 10 and i = 7 gives
    // "checkBox_8" at x = 150. The step of 20 is one less than the width of 21, so neighbours
    // overlap by a pixel.
    for (int i = 0; i < 8; ++i) {
        const QString name = i == 0 ? QStringLiteral("checkBox") : QStringLiteral("checkBox_%1").arg(i + 1);
        QTest::newRow(qPrintable(name)) << name << QRect(10 + 20 * i, 30, 21, 17);
    }
    // Positions are relative to the parent widget, which is why comboBox and lcdNumber can both
    // stand at 10, 20.
    QTest::newRow("comboBox") << "comboBox" << QRect(10, 20, 351, 22);
    QTest::newRow("checkBox_9") << "checkBox_9" << QRect(10, 50, 70, 17);
    QTest::newRow("checkBox_10") << "checkBox_10" << QRect(10, 70, 200, 17);
    QTest::newRow("groupBox_4") << "groupBox_4" << QRect(210, 50, 161, 91);
    QTest::newRow("lcdNumber") << "lcdNumber" << QRect(10, 20, 111, 41);
    QTest::newRow("checkBox_11") << "checkBox_11" << QRect(10, 70, 131, 17);
    QTest::newRow("pushButton_2") << "pushButton_2" << QRect(120, 20, 31, 41);
    QTest::newRow("checkBox_12") << "checkBox_12" << QRect(10, 90, 81, 17);
    QTest::newRow("spinBox_2") << "spinBox_2" << QRect(100, 90, 42, 22);
    QTest::newRow("label") << "label" << QRect(150, 90, 21, 16);
    QTest::newRow("checkBox_13") << "checkBox_13" << QRect(10, 130, 151, 17);
    QTest::newRow("progressBar") << "progressBar" << QRect(170, 130, 21, 21);
    QTest::newRow("checkBox_14") << "checkBox_14" << QRect(10, 110, 141, 17);
    QTest::newRow("horizontalSlider") << "horizontalSlider" << QRect(10, 30, 160, 19);
    QTest::newRow("spinBox") << "spinBox" << QRect(170, 30, 42, 22);
    QTest::newRow("label_2") << "label_2" << QRect(172, 58, 46, 13);
    QTest::newRow("splitter") << "splitter" << QRect(9, 57, 161, 19);
    QTest::newRow("menuBar") << "menuBar" << QRect(0, 0, 460, 21);
}

void MainWindowFormTest::geometries()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // Read without showing the window, so these are the rectangles left by setupUi, before a shown
    // window's layout could move anything.
    QCOMPARE(formChild<QWidget>(name.toLatin1())->geometry(), geometry);
}

void MainWindowFormTest::texts_data()
{
    QTest::addColumn<QString>("name");
    // Names the Qt property that holds the text: buttons, labels and actions use "text", group
    // boxes and menus "title", the progress bar "format".
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");
    // The ampersand marks the mnemonic and is part of the stored text, so moving it to another
    // letter fails the row.
    QTest::newRow("action") << "action" << QByteArray("text") << "&О программе";
    QTest::newRow("action_2") << "action_2" << QByteArray("text") << "&Выход";
    QTest::newRow("action_3") << "action_3" << QByteArray("text") << "Установить &драйвер…";
    QTest::newRow("action_5") << "action_5" << QByteArray("text") << "&Порт…";
    QTest::newRow("action_6") << "action_6" << QByteArray("text") << "&Сохранить настройки";
    QTest::newRow("action_8") << "action_8" << QByteArray("text") << "&Автосохранение пры выходе";
    QTest::newRow("action_9") << "action_9" << QByteArray("text") << "Плавающий мини&дисплей";
    QTest::newRow("action_11") << "action_11" << QByteArray("text") << "&Помощь";
    QTest::newRow("action_13") << "action_13" << QByteArray("text") << "&Язык";
    QTest::newRow("action_14") << "action_14" << QByteArray("text") << "&Редактор эффектов…";
    QTest::newRow("groupBox") << "groupBox" << QByteArray("title") << "Разрешить выходы";
    // An unknown property also reads as an empty string, so in rows that expect no text the
    // property's name has to be right for the row to mean anything.
    QTest::newRow("checkBox_8 empty") << "checkBox_8" << QByteArray("text") << "";
    QTest::newRow("groupBox_3") << "groupBox_3" << QByteArray("title") << "Эффект";
    QTest::newRow("checkBox_9") << "checkBox_9" << QByteArray("text") << "&Реверс";
    QTest::newRow("checkBox_10") << "checkBox_10" << QByteArray("text") << "Случайный &эффект";
    QTest::newRow("groupBox_4") << "groupBox_4" << QByteArray("title") << "Случайный эффект";
    QTest::newRow("checkBox_11") << "checkBox_11" << QByteArray("text") << "Случайная &задержка";
    // The quotation marks are part of the button's label; it shows three characters.
    QTest::newRow("pushButton_2") << "pushButton_2" << QByteArray("text") << "\"0\"";
    QTest::newRow("checkBox_12") << "checkBox_12" << QByteArray("text") << "Стро&боскоп";
    QTest::newRow("label") << "label" << QByteArray("text") << "мс";
    QTest::newRow("checkBox_13") << "checkBox_13" << QByteArray("text") << "&Внешняя синхронизация";
    // An empty format means the bar draws no percentage over itself.
    QTest::newRow("progressBar") << "progressBar" << QByteArray("format") << "";
    QTest::newRow("checkBox_14") << "checkBox_14" << QByteArray("text") << "&Тактовый генератор";
    QTest::newRow("pushButton") << "pushButton" << QByteArray("text") << "Стоп";
    QTest::newRow("pushButton_3") << "pushButton_3" << QByteArray("text") << "Такт";
    // The "x" and the last "c" are Latin letters, as the program always showed them.
    QTest::newRow("groupBox_2") << "groupBox_2" << QByteArray("title")
                                << QString::fromUtf8("\xd0\x97\xd0\xb0\xd0\xb4\xd0\xb5\xd1\x80\xd0\xb6\xd0\xba\xd0\xb0"
                                                     " (x10 \xd0\xbc" "c)");
    QTest::newRow("label_2") << "label_2" << QByteArray("text") << "min-max";
    // The two delay sliders carry no caption of their own, so their What's This text is checked
    // instead.
    QTest::newRow("horizontalSlider_2") << "horizontalSlider_2" << QByteArray("whatsThis") << "Минимальная задержка";
    QTest::newRow("horizontalSlider_3") << "horizontalSlider_3" << QByteArray("whatsThis") << "Максимальная задержка";
    QTest::newRow("menu") << "menu" << QByteArray("title") << "&Файл";
    QTest::newRow("menu_2") << "menu_2" << QByteArray("title") << "&Справка";
    QTest::newRow("menu_3") << "menu_3" << QByteArray("title") << "&Настройки";
}

void MainWindowFormTest::texts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);
    // Reading through the property system lets one test serve actions, menus and widgets, which
    // share no text() or title() method.
    QCOMPARE(formChild<QObject>(name.toLatin1())->property(property.constData()).toString(), text);
}

void MainWindowFormTest::effectNames_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    // The position in this list is the combo box index: 0 is the first name and 18 the last.
    // Inserting an effect in the middle shifts the rows after it.
    const char *const names[] = {"Бегущий огонь",
                                 "Бегущая тень",
                                 "Сдвоенный бегущий огонь",
                                 "Бегущий стробоскоп",
                                 "Бегущий огонь с отражением",
                                 "Заполнение",
                                 "Случайное число",
                                 "Случайный огонь",
                                 "Случайный стробоскоп",
                                 "Два бегущих огня",
                                 "4 светят 4 бегущий огонь",
                                 "4 перемигиваются 4 бегущая тень",
                                 "4 перемигиваются 4 бегущий огонь",
                                 "2 не светят 6 бегущий огонь",
                                 "2 светят 6 бегущий огонь",
                                 "2 светят 6 не светят",
                                 "2 не светят 2 светят 4 не светят",
                                 "Все светят",
                                 "2 светят 2 мигают 4 светят"};
    // The limit must equal the number of names above. When an effect is added, change it together
    // with the count in effectNames.
    for (int i = 0; i < 19; ++i)
        QTest::addRow("effect %d", i) << i << QString::fromUtf8(names[i]);
}

void MainWindowFormTest::effectNames()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    // Checked in each row, so an extra effect at the end of the combo box is noticed even though
    // no row names it.
    QCOMPARE(ui->comboBox->count(), 19);
    QCOMPARE(ui->comboBox->itemText(index), name);
}

void MainWindowFormTest::ranges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    // The slider and spinBox need the same range and starting value, since delayPairStaysEqual
    // expects them to show the same number.
    QTest::newRow("horizontalSlider") << "horizontalSlider" << 0 << 999 << 20;
    QTest::newRow("spinBox") << "spinBox" << 0 << 999 << 20;
    QTest::newRow("spinBox_2") << "spinBox_2" << 10 << 500 << 10;
    QTest::newRow("horizontalSlider_2") << "horizontalSlider_2" << 0 << 999 << 0;
    QTest::newRow("horizontalSlider_3") << "horizontalSlider_3" << 0 << 999 << 0;
    // With a range of 0 to 1 the bar can only be empty or full.
    QTest::newRow("progressBar") << "progressBar" << 0 << 1 << 0;
}

void MainWindowFormTest::ranges()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    // Sliders, spin boxes and the progress bar have no common base class with a minimum, maximum
    // and value, but each has properties of those names.
    QObject *widget = formChild<QWidget>(name.toLatin1());
    QCOMPARE(widget->property("minimum").toInt(), minimum);
    QCOMPARE(widget->property("maximum").toInt(), maximum);
    QCOMPARE(widget->property("value").toInt(), value);
}

void MainWindowFormTest::menusInOrder()
{
    // Turns a menu into a list of names: "|" for a separator, the menu's object name for an entry
    // that opens one, and the action's own name otherwise. Separators thus count in the order as
    // well.
    const auto names = [](const QList<QAction *> &actions) {
        QStringList list;
        for (QAction *action : actions)
            list << (action->isSeparator() ? QStringLiteral("|")
                     : action->menu()      ? action->menu()->objectName()
                                           : action->objectName());
        return list;
    };
    // The order on the bar does not follow the numbers: menu_3, the settings, stands before
    // menu_2, the help.
    QCOMPARE(names(ui->menuBar->actions()), QStringList({"menu", "menu_3", "menu_2"}));
    QCOMPARE(names(ui->menu->actions()), QStringList({"action_3", "|", "action_14", "|", "action_2"}));
    QCOMPARE(names(ui->menu_3->actions()),
             QStringList({"action_5", "|", "action_13", "|", "action_6", "|", "action_8", "action_9"}));
    QCOMPARE(names(ui->menu_2->actions()), QStringList({"action", "action_11"}));

    // Both entries have to be checkable and start out checked; hidingTheToolbarUnchecksAction9
    // relies on that start for action_9.
    QVERIFY(ui->action_8->isCheckable());
    QVERIFY(ui->action_8->isChecked());
    QVERIFY(ui->action_9->isCheckable());
    QVERIFY(ui->action_9->isChecked());
    QCOMPARE(window->toolBarArea(ui->mainToolBar), Qt::TopToolBarArea);
    QCOMPARE(ui->mainToolBar->minimumSize(), QSize(0, 50));
    QCOMPARE(ui->mainToolBar->iconSize(), QSize(24, 24));
    QCOMPARE(window->size(), QSize(460, 430));
    QCOMPARE(window->windowTitle(), QStringLiteral("Lumora"));
    QCOMPARE(ui->splitter->handleWidth(), 1);
    // The slider for the minimum delay comes first in the splitter and the one for the maximum
    // second.
    QCOMPARE(ui->splitter->widget(0), ui->horizontalSlider_2);
    QCOMPARE(ui->splitter->widget(1), ui->horizontalSlider_3);
    QCOMPARE(ui->comboBox->currentIndex(), 0);
}

void MainWindowFormTest::gridPlacement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");
    QTest::newRow("groupBox") << "groupBox" << 0 << 0 << 1;
    QTest::newRow("groupBox_2") << "groupBox_2" << 0 << 1 << 1;
    // The effect box fills the second row across both columns; the other rows hold two widgets
    // side by side.
    QTest::newRow("groupBox_3") << "groupBox_3" << 1 << 0 << 2;
    QTest::newRow("pushButton") << "pushButton" << 2 << 0 << 1;
    QTest::newRow("pushButton_3") << "pushButton_3" << 2 << 1 << 1;
}

void MainWindowFormTest::gridPlacement()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columnSpan);
    const int index = ui->gridLayout->indexOf(formChild<QWidget>(name.toLatin1()));
    // indexOf gives -1 for a widget that is not in this layout. The check has to come first,
    // because getItemPosition would then leave the four variables below unset.
    QVERIFY2(index >= 0, "not in the grid");
    int r, c, rowSpan, colSpan;
    ui->gridLayout->getItemPosition(index, &r, &c, &rowSpan, &colSpan);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    // The row span has no column in the table because it is 1 for each of the widgets listed.
    QCOMPARE(rowSpan, 1);
    QCOMPARE(colSpan, columnSpan);
}

void MainWindowFormTest::delayPairStaysEqual_data()
{
    // Chooses which of the two widgets the test sets; the other must follow through the form's own
    // connections.
    QTest::addColumn<bool>("setSlider");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("spin box 300") << false << 300 << 300;
    QTest::newRow("slider 45") << true << 45 << 45;
    // The widget that is set clamps the value itself: 1000 becomes 999, and both must then show
    // 999. No row expects 20, the starting value, so a widget that did not follow would be
    // noticed.
    QTest::newRow("spin box 1000 clamps") << false << 1000 << 999;
    QTest::newRow("slider 1000 clamps") << true << 1000 << 999;
    QTest::newRow("spin box -5 clamps") << false << -5 << 0;
}

void MainWindowFormTest::delayPairStaysEqual()
{
    QFETCH(bool, setSlider);
    QFETCH(int, value);
    QFETCH(int, shown);
    if (setSlider)
        ui->horizontalSlider->setValue(value);
    else
        ui->spinBox->setValue(value);
    QCOMPARE(ui->spinBox->value(), shown);
    QCOMPARE(ui->horizontalSlider->value(), shown);
}

void MainWindowFormTest::strobeSpinBoxClamps_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    // 5 lies below the minimum of 10 and 600 above the maximum of 500, so both are moved to the
    // nearest limit, while 250 stays as it is.
    QTest::newRow("5") << 5 << 10;
    QTest::newRow("250") << 250 << 250;
    QTest::newRow("600") << 600 << 500;
}

void MainWindowFormTest::strobeSpinBoxClamps()
{
    QFETCH(int, value);
    QFETCH(int, shown);
    ui->spinBox_2->setValue(value);
    QCOMPARE(ui->spinBox_2->value(), shown);
}

void MainWindowFormTest::hidingTheToolbarUnchecksAction9()
{
    // The window has to be on screen first: inside a hidden window the toolbar is not visible to
    // begin with, and hiding it would change nothing that can be seen.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ui->mainToolBar->hide();
    QVERIFY(!ui->action_9->isChecked());
    // The way back is checked too, so the entry follows the toolbar in both directions and does
    // not merely lose its mark once.
    ui->mainToolBar->show();
    QVERIFY(ui->action_9->isChecked());
}

QTEST_MAIN(MainWindowFormTest)
#include "tst_mainwindowform.moc"
