#include "ui/helpcontent.h"

#include "audio/taptempo.h"
#include "engine/effectlibrary.h"
#include "engine/keyholds.h"
#include "engine/monotonicpacer.h"
#include "remote/pairing.h"
#include "remote/serverlimits.h"
#include "settings/remotechoice.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace {

QString heading(const QString &title)
{
    return QStringLiteral("<h2>%1</h2>").arg(title);
}

QString paragraph(const QString &content)
{
    return QStringLiteral("<p>%1</p>").arg(content);
}

QString row(const QStringList &cells)
{
    QString html = QStringLiteral("<tr>");
    for (const QString &cell : cells)
        html += QStringLiteral("<td>%1</td>").arg(cell);
    return html + QStringLiteral("</tr>");
}

QString table(const QStringList &header, const QList<QStringList> &rows)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr>");
    for (const QString &cell : header)
        html += QStringLiteral("<th>%1</th>").arg(cell);
    html += QStringLiteral("</tr>");
    for (const QStringList &cells : rows)
        html += row(cells);
    return html + QStringLiteral("</table>");
}

// A menu entry the help names, by the menu's own text: the help says what the
// menus say, in either language.
struct MenuEntry
{
    const char *context;
    const char *text;
};

constexpr MenuEntry fileMenu{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Файл")};
constexpr MenuEntry installDriverEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Установить &драйвер")};
constexpr MenuEntry effectEditorEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Редактор эффектов")};
constexpr MenuEntry exitEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Выход")};
constexpr MenuEntry settingsMenu{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Настройки")};
constexpr MenuEntry soundSyncEntry{"SoundSyncControls", QT_TRANSLATE_NOOP("SoundSyncControls", "Синхронизация по &звуку…")};
constexpr MenuEntry remoteEntry{"RemoteControls", QT_TRANSLATE_NOOP("RemoteControls", "Удалённое управление…")};
constexpr MenuEntry portEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Порт")};
constexpr MenuEntry languageEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Язык")};
constexpr MenuEntry saveSettingsEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Сохранить настройки")};
constexpr MenuEntry autoSaveEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Автосохранение пры выходе")};
constexpr MenuEntry miniDisplayEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Плавающий мини&дисплей")};
constexpr MenuEntry helpMenu{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Справка")};
constexpr MenuEntry aboutEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&О программе")};
constexpr MenuEntry helpEntry{"MainWindow", QT_TRANSLATE_NOOP("MainWindow", "&Помощь")};

// As the menu shows it, without the mnemonic's marker; the "…" that marks
// an entry opening a window is left to the menu.
QString entryName(MenuEntry entry)
{
    QString name = QCoreApplication::translate(entry.context, entry.text);
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    name.replace(mnemonic, QStringLiteral("\\1"));
    if (name.endsWith(QChar(0x2026)))
        name.chop(1);
    return name.trimmed().toHtmlEscaped();
}

// Every menu path the help names is set in bold, and every arrow in the help
// belongs to one: that is how a reader, and a check, tells a path from prose.
QString menuPath(std::initializer_list<MenuEntry> entries)
{
    QStringList names;
    for (const MenuEntry &entry : entries)
        names << entryName(entry);
    return QStringLiteral("<b>%1</b>").arg(names.join(QStringLiteral(" → ")));
}

// A menu's row of the window's table: each entry in bold, then what it does.
QString menuEntries(const QList<QPair<MenuEntry, QString>> &entries)
{
    QStringList lines;
    for (const auto &[entry, what] : entries)
        lines << QStringLiteral("<b>%1</b> — %2").arg(entryName(entry), what);
    return lines.join(QStringLiteral("<br>"));
}

QString list(const QStringList &items)
{
    QString html = QStringLiteral("<ul>");
    for (const QString &item : items)
        html += QStringLiteral("<li>%1</li>").arg(item);
    return html + QStringLiteral("</ul>");
}

QString seconds(double value, Language language)
{
    const QLocale locale(language == Language::English ? QLocale::English : QLocale::Russian);
    return locale.toString(value, 'g', 3);
}

// The sections of the help; their texts are in the help window's context.
class HelpSections
{
    Q_DECLARE_TR_FUNCTIONS(HelpWindow)

public:
    static QString controls();
    static QString keys(Language language);
    static QString indicators();
    static QString wiring();
    static QString port();
    static QString outputs();
    static QString ownEffects();
    static QString soundSync();
    static QString linkAndTap(Language language);
    static QString remote();
    static QString languageChoice();
};

}

// The control, then what it does.
QString HelpSections::controls()
{
    const QList<QStringList> rows = {
        {tr("Разрешить выходы"),
         tr("Восемь флажков, слева направо выходы 1–8 (выводы 2–9 разъёма). Снятый флажок гасит свой выход "
              "в любом эффекте.")},
        {tr("Задержка (x10 мс)"),
         tr("Ползунок и поле: пауза между шагами эффекта в десятках миллисекунд; шаг делается раз в "
              "(задержка + 1) × 10 мс. Два нижних ползунка задают наименьшую и наибольшую случайную задержку; "
              "их границу можно двигать мышью, рядом видны оба значения.")},
        {tr("Эффект"),
         tr("Список эффектов: девятнадцать встроенных, за ними ваши собственные (раздел «Свои эффекты»). "
              "Выбранный играет сразу.")},
        {tr("Реверс"), tr("Эффект идёт в обратную сторону.")},
        {tr("Случайный эффект"),
         tr("Эффекты сменяются сами, в случайном порядке и через случайное время; при каждой смене меняется "
              "и направление. Счётчик в рамке показывает, сколько шагов осталось до смены, кнопка «\"0\"» "
              "сменяет эффект на следующем шаге. «Случайная задержка» при каждой смене выбирает задержку "
              "между наименьшей и наибольшей.")},
        {tr("Стробоскоп и мс"),
         tr("Каждый шаг горит только заданное число миллисекунд, остаток шага выходы погашены.")},
        {tr("Тактовый генератор"),
         tr("Шаги идут сами, с заданной задержкой. Без него эффект шагает только по синхроимпульсам.")},
        {tr("Внешняя синхронизация"),
         tr("Каждый синхроимпульс делает шаг: клавиша «Такт» на панели или кнопка «Такт» в окне. Квадратик "
              "рядом вспыхивает при импульсе.")},
        {tr("Пуск / Стоп"),
         tr("Запускает и приостанавливает эффект; надпись говорит, что сделает следующее нажатие. "
              "Клавиши и индикаторы работают и при остановке.")},
        {tr("Минидисплей"),
         tr("Счётчик (шаги после «Пуск» или, при случайном эффекте, шаги до смены), полоса вспышки шага и "
              "восемь полосок выходов. Его можно оторвать в отдельное окно; %1 прячет и показывает его.")
             .arg(menuPath({settingsMenu, miniDisplayEntry}))},
        {tr("Меню «%1»").arg(entryName(fileMenu)),
         menuEntries({{installDriverEntry, tr("доступ к параллельному порту (модуль ppdev и группа lp).")},
                      {effectEditorEntry, tr("свои эффекты.")},
                      {exitEntry, tr("закрывает программу.")}})},
        {tr("Меню «%1»").arg(entryName(settingsMenu)),
         menuEntries({{soundSyncEntry, tr("шаги по такту музыки, Ableton Link или нажатий.")},
                      {remoteEntry, tr("пульт в браузере телефона.")},
                      {portEntry, tr("выходы: параллельный порт, имитация порта, Art-Net, sACN, USB-DMX.")},
                      {languageEntry, tr("язык окна.")},
                      {saveSettingsEntry, tr("сохраняет настройки сейчас.")},
                      {autoSaveEntry,
                       tr("когда отмечено, настройки сохраняются при выходе и вскоре после каждого "
                          "изменения.")},
                      {miniDisplayEntry, tr("показывает и прячет минидисплей.")}})},
        {tr("Меню «%1»").arg(entryName(helpMenu)),
         menuEntries({{aboutEntry, tr("версия программы.")}, {helpEntry, tr("эта справка (F1).")}})},
    };
    return heading(tr("Окно")) + table({tr("Элемент"), tr("Что делает")}, rows);
}

QString HelpSections::keys(Language language)
{
    const auto seconds = [language](int ticks) { return tickSeconds(ticks, language); };
    const QList<QStringList> rows = {
        {tr("Реверс"), QStringLiteral("10 (Ack)"), tr("Сменить направление эффекта."), QStringLiteral("—")},
        {tr("Задержка +"), QStringLiteral("12 (Paper-out)"), tr("Задержка на 1 больше (после 255 — 0)."),
         tr("После %1 с задержка растёт на 1 каждые 10 мс.").arg(seconds(KeyHold::delayUpRepeatTick))},
        {tr("Сброс задержки"), QStringLiteral("13 (Select)"), tr("Задержка 0: самый быстрый шаг."),
         tr("При случайном эффекте: через %1 с включает или выключает случайную задержку, затем снова каждые "
              "%2 с.")
             .arg(seconds(KeyHold::randomDelayToggleTick), seconds(KeyHold::randomDelayTogglePeriod))},
        {tr("Такт"), QStringLiteral("15 (Error)"),
         tr("Синхроимпульс: при внешней синхронизации — шаг; индикатор «Такт» вспыхивает всегда."),
         tr("Через %1 с включает или выключает внешнюю синхронизацию, затем снова каждые %2 с.")
             .arg(seconds(KeyHold::synchroToggleTick), seconds(KeyHold::synchroTogglePeriod))},
        {tr("Эффект"), QStringLiteral("11 (Busy)"), tr("Следующий эффект (после последнего — первый)."),
         tr("Через %1 с включает или выключает случайный эффект, затем снова каждые %2 с.")
             .arg(seconds(KeyHold::randomEffectToggleTick), seconds(KeyHold::randomEffectTogglePeriod))},
    };
    return heading(tr("Клавиши передней панели"))
           + paragraph(tr("Клавиша замыкает свой вывод разъёма на землю. Две клавиши сразу не действуют."))
           + table({tr("Клавиша"), tr("Вывод"), tr("Короткое нажатие"), tr("Удержание")}, rows);
}

QString HelpSections::indicators()
{
    const QList<QStringList> rows = {
        {tr("Реверс"), QStringLiteral("1 (Strobe)"), tr("горит, пока эффект идёт в обратную сторону")},
        {tr("Случайный эффект"), QStringLiteral("14 (Auto-feed)"), tr("горит, пока включён случайный эффект")},
        {tr("Такт (синхроимпульс)"), QStringLiteral("16 (Init)"), tr("вспыхивает на 10 мс при каждом синхроимпульсе")},
        {tr("Внешняя синхронизация"), QStringLiteral("17 (Select-in)"),
         tr("горит, пока включена внешняя синхронизация")},
    };
    return heading(tr("Индикаторы"))
           + paragraph(tr("Индикатор горит, когда на его выводе высокий уровень."))
           + table({tr("Индикатор"), tr("Вывод"), tr("Когда горит")}, rows);
}

QString HelpSections::wiring()
{
    return heading(tr("Подключение"))
           + paragraph(QStringLiteral("<img src=\"%1\">").arg(QLatin1String(wiringImageName)))
           + paragraph(tr("Выводы 2–9 (D0–D7) — выходы 1–8, выводы 18–25 — общий провод (земля)."))
           + paragraph(QStringLiteral("<b>%1</b>")
                           .arg(tr("Лампы подключайте только через силовой ключ: транзистор, реле или "
                                     "твердотельное реле. Никогда не подключайте лампу прямо к выводу порта: "
                                     "вывод даёт лишь несколько миллиампер, и лампа может его сжечь.")));
}

QString HelpSections::port()
{
    return heading(tr("Порт"))
           + paragraph(tr("Порт выбирает библиотека драйвера, по порядку: переменная окружения DLPORTIO_PORT "
                            "(sim, sim:/путь, /dev/parportN или выходы DMX: artnet:…, sacn:…, dmxusb:…), строка "
                            "port= в файле ~/.config/DLPortIO/port.conf, первый порт /dev/parportN, который можно "
                            "открыть, иначе имитация порта. Для настоящего порта нужен модуль ppdev и группа lp: их "
                            "устанавливает %1.")
                           .arg(menuPath({fileMenu, installDriverEntry})))
           + paragraph(tr("Когда порт /dev/parportN есть, но им нельзя пользоваться, строка состояния говорит "
                            "почему, а играет имитация порта. Заданная переменная DLPORTIO_PORT важнее выбора, "
                            "сохранённого в окне выходов."));
}

QString HelpSections::outputs()
{
    return heading(tr("Выходы"))
           + paragraph(tr("%1 показывает каждый вид выхода, который знает драйвер: играет ли он, можно ли им "
                            "пользоваться и что сделать, если нельзя. Отметьте те, что должны играть (можно "
                            "несколько сразу), настройте каждый в его форме справа и нажмите «Запомнить выбор». "
                            "Строка «Настройка» показывает выбор так, как его принимают port.conf и DLPORTIO_PORT. "
                            "Выбор заиграет сразу; с драйвером, который не умеет менять выходы на ходу, окно "
                            "предложит перезапустить программу.")
                           .arg(menuPath({settingsMenu, portEntry})))
           + list({tr("«Параллельный порт»: порт из найденных; где к нему нет доступа — кнопка "
                      "«Установить драйвер…»."),
                   tr("«Имитация порта»: порт в файле, без оборудования. «Открыть панель» открывает виртуальную "
                      "переднюю панель lumora-panel на этом файле: её лампы горят, её клавиши нажимаются мышью или "
                      "клавишами 1–5. Когда программа играет на имитации порта, строка состояния говорит об этом."),
                   tr("«Art-Net»: узел из найденных кнопкой «Искать узлы» (она опрашивает сеть и перечисляет "
                      "ответившие узлы с их вселенными), один узел по адресу или все узлы сети; вселенная (она "
                      "видна и как Net, Sub-Net, Universe), первый канал, уровень горящей лампы и, если нужно, "
                      "индикаторы на четырёх каналах после ламп."),
                   tr("«sACN (E1.31)»: групповая рассылка (multicast) вселенной или один приёмник по адресу; "
                      "вселенная, приоритет, первый канал и уровень."),
                   tr("«USB-DMX»: интерфейс на микросхеме FTDI из подключённых; для доступа к нему нужна группа "
                      "dialout (окно показывает команду).")})
           + paragraph(tr("«Проверить выход» зажигает по очереди восемь ламп выхода выбранной строки, около двух "
                            "секунд, только на нём: на других выходах шоу играет дальше. Для Art-Net окно затем "
                            "говорит, ответил ли узел на опрос."));
}

QString HelpSections::ownEffects()
{
    return heading(tr("Свои эффекты"))
           + paragraph(tr("%1 открывает редактор. В его списке девятнадцать встроенных эффектов (курсивом: их "
                            "можно смотреть и копировать, но не менять), за ними ваши. «Новый» начинает эффект, "
                            "«Копировать как новый» даёт изменяемую копию. В сетке строка — шаг, столбец — лампа "
                            "(лампа 1 слева): щелчок зажигает или гасит лампу, протяжка мышью делает так же со "
                            "всеми лампами на пути.")
                           .arg(menuPath({fileMenu, effectEditorEntry})))
           + paragraph(tr("Клавиши сетки: стрелки, Home, End; пробел и 1–8 — лампа; Insert — новый шаг, Ctrl+D — "
                            "копия шага, Delete — удалить шаг, Alt+стрелка вверх или вниз — передвинуть шаг; Ctrl+Z "
                            "и Ctrl+Shift+Z — отменить и повторить."))
           + paragraph(tr("«Просмотр» играет эффект в редакторе с задержкой и направлением окна. Ни лампы, ни файл "
                            "не меняются до «Сохранить»; «Играть» сохраняет и делает выбранный эффект текущим. Свои "
                            "эффекты идут после встроенных в списке «Эффект» и на клавише «Эффект»; случайная смена "
                            "берёт только встроенные. Своих эффектов может быть до %1, в каждом от 1 до %2 шагов. "
                            "«*» в заголовке редактора отмечает несохранённую работу: при закрытии редактора или "
                            "программы она спросит, сохранить ли её.")
                           .arg(UserEffects::maxCount)
                           .arg(UserEffects::maxSteps))
           + paragraph(tr("«Экспорт…» записывает выбранный эффект в файл JSON, чтобы поделиться им; «Импорт…» "
                            "добавляет все целые эффекты такого файла (занятое имя получает номер)."));
}

QString HelpSections::soundSync()
{
    return heading(tr("Синхронизация по звуку"))
           + paragraph(tr("Лампы могут шагать по такту музыки: того, что играет компьютер, микрофона или линейного "
                            "входа. Шаги по такту — это синхроимпульсы, поэтому в окне включите «Внешняя "
                            "синхронизация», а чтобы лампы шагали только по такту, выключите «Тактовый генератор»; "
                            "пока внешняя синхронизация выключена, окно синхронизации напоминает об этом."))
           + paragraph(tr("В %1 отметьте «Шаг по такту музыки» и выберите «Источник такта» «Звук со входа», вход "
                            "(«Звук компьютера: …» — то, что играет компьютер; «По умолчанию» — микрофон или "
                            "линейный вход по умолчанию; «Обновить» перечитывает список) и «Шаг»: каждая доля, "
                            "каждая вторая доля или каждый такт из 4 долей. Окно показывает уровень звука, "
                            "вспышку на каждом импульсе, темп и состояние: «в такт» — шаги приходятся на доли. Выбор "
                            "сохраняется, и со следующего запуска программа сразу слушает музыку.")
                           .arg(menuPath({settingsMenu, soundSyncEntry})))
           + paragraph(tr("Если звукового сервера, входа или модуля синхронизации нет или вход пропал, строка "
                            "состояния говорит об этом, синхронизация выключается, а шоу играет дальше. Проверить "
                            "запись, не играя её вслух: lumora --audio-file песня.flac (WAV, FLAC или OGG)."));
}

QString HelpSections::linkAndTap(Language language)
{
    return heading(tr("Ableton Link и отстукивание такта"))
           + paragraph(tr("Вместо звука шаги могут идти по долям сессии Ableton Link, которую ведут многие "
                            "DJ-программы, DAW и приложения для телефона, или по такту, отстуканному вручную. Как "
                            "и со звуком, шаги идут, только когда включена «Внешняя синхронизация»."))
           + paragraph(tr("Link: включите Link в музыкальной программе (компьютеры должны быть в одной сети), в %1 "
                            "отметьте «Шаг по такту музыки» и выберите «Ableton Link (сеть)». Окно показывает темп "
                            "сессии и число других участников; без них идёт последний темп. «Каждый такт» "
                            "считается от начала такта сессии. Программа сама темп сессии не меняет: его меняет "
                            "только темп, набранный в поле «Темп», или отстуканный. На один запуск: lumora --link.")
                           .arg(menuPath({settingsMenu, soundSyncEntry})))
           + paragraph(tr("Отстукивание: выберите «Нажатия (Tap)» и нажимайте T в главном окне (или кнопку "
                            "«Отстучать (T)») в такт музыке, %1 раза или больше, не реже чем раз в %2 с. Темп — "
                            "среднее последних %3 промежутков (%4–%5 уд/мин), последнее нажатие начинает такт; "
                            "шаги идут по этой сетке до следующих нажатий. С выбранным Link нажатия задают темп всей "
                            "сессии.")
                           .arg(TapTempo::tapsNeeded)
                           .arg(seconds(double(TapTempo::longestGapNs) / 1e9, language))
                           .arg(TapTempo::intervalsAveraged)
                           .arg(TapTempo::slowestBpm)
                           .arg(TapTempo::fastestBpm));
}

QString HelpSections::remote()
{
    return heading(tr("Пульт на телефоне"))
           + paragraph(tr("Шоу можно вести из браузера телефона (или любого устройства) в той же сети: страница "
                            "показывает лампы и индикаторы, на ней пять клавиш передней панели (клавиша нажата, "
                            "пока палец на ней, долгое нажатие действует как на панели), список эффектов со "
                            "своими, задержка, реверс, случайный эффект, «Пуск»/«Стоп» и синхронизация по звуку. "
                            "Страницу отдаёт сама программа, интернет не нужен; язык страницы — язык окна."))
           + paragraph(tr("Включение: в %1 отметьте «Пульт в браузере телефона включён», оставьте порт %2 или "
                            "задайте другой и в «Адреса, на которых слушать» отметьте адрес сети, в которой "
                            "телефон. Пока ни один адрес не выбран, пульт открывается только на этом компьютере "
                            "(127.0.0.1). Окно показывает адрес страницы. Строка состояния главного окна говорит, "
                            "когда пульт включён. На один запуск: lumora --remote (адрес и код печатаются в "
                            "терминале).")
                           .arg(menuPath({settingsMenu, remoteEntry}))
                           .arg(RemoteChoice::defaultPort))
           + paragraph(tr("Подключение: окно показывает код из 6 цифр и QR-код адреса страницы с этим кодом. "
                            "Наведите на QR-код камеру телефона или откройте адрес и введите код. Код действует "
                            "%1 минут и для одного устройства; новый появляется при каждом открытии окна, после "
                            "каждого подключения и когда старый истёк. Подключённое устройство запоминается и "
                            "входит снова без кода; «Забыть» в списке «Подключённые устройства» сразу закрывает "
                            "его страницу, и устройству надо подключиться заново.")
                           .arg(PairingRules::codeLifetimeMs / 60000))
           + paragraph(tr("Что нужно знать: телефон видит пульт только в той же сети, через интернет — нет. "
                            "Открыто может быть до %1 страниц сразу. После нескольких неверных кодов адрес, с "
                            "которого их вводили, должен подождать, и окно говорит об этом. Клавиша, которую "
                            "держит страница, отпускается, когда страницу скрыли или связь пропала. Пульт работает, "
                            "пока работает программа.")
                           .arg(ServerLimits{}.maxWebSockets));
}

QString HelpSections::languageChoice()
{
    return heading(tr("Язык"))
           + paragraph(tr("В %1 выберите «Русский» или «English»: язык меняется сразу во всех открытых окнах и "
                            "запоминается. Пока язык не выбран, программа при каждом запуске берёт язык системы: "
                            "английский для английской локали, русский для любой другой. Страница пульта говорит "
                            "на языке окна, панель lumora-panel берёт его при своём запуске.")
                           .arg(menuPath({settingsMenu, languageEntry})));
}

QString tickSeconds(int ticks, Language language)
{
    return seconds(double(ticks) * double(MonotonicPacer::tickNs) / 1e9, language);
}

QString helpHtml(Language language)
{
    return HelpSections::controls() + HelpSections::keys(language) + HelpSections::indicators()
           + HelpSections::wiring() + HelpSections::port() + HelpSections::outputs() + HelpSections::ownEffects()
           + HelpSections::soundSync() + HelpSections::linkAndTap(language) + HelpSections::remote()
           + HelpSections::languageChoice();
}
