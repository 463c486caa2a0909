#include "ui/helpcontent.h"

#include "engine/keyholds.h"
#include "engine/monotonicpacer.h"

#include <QCoreApplication>
#include <QLocale>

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
        {tr("Эффект"), tr("Список из девятнадцати встроенных эффектов: выбранный играет сразу.")},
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
              "восемь полосок выходов. Его можно оторвать в отдельное окно; меню «Настройки → Плавающий "
              "минидисплей» прячет и показывает его.")},
        {tr("Меню «Файл»"),
         tr("Установка доступа к порту (драйвер), редактор эффектов, выход.")},
        {tr("Меню «Настройки»"),
         tr("Порт, язык окна, сохранение настроек сейчас и при выходе, минидисплей.")},
        {tr("Меню «Справка»"), tr("О программе и эта справка (F1).")},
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
                            "(sim, sim:/путь или /dev/parportN), строка port= в файле "
                            "~/.config/DLPortIO/port.conf, первый порт /dev/parportN, который можно открыть, "
                            "иначе имитация порта. Для настоящего порта нужен модуль ppdev и группа lp: их "
                            "устанавливает «Файл → Установить драйвер»."))
           + paragraph(tr("«Настройки → Порт» показывает все выходы, которые видит драйвер: какой из них играет, "
                            "можно ли им пользоваться и что сделать, если нельзя. Выбранный там выход драйвер "
                            "запоминает в своём файле port.conf; он заиграет после перезапуска программы, который "
                            "окно предложит сразу. Заданная переменная DLPORTIO_PORT важнее этого выбора."));
}

QString tickSeconds(int ticks, Language language)
{
    const QLocale locale(language == Language::English ? QLocale::English : QLocale::Russian);
    const double seconds = double(ticks) * double(MonotonicPacer::tickNs) / 1e9;
    return locale.toString(seconds, 'g', 3);
}

QString helpHtml(Language language)
{
    return HelpSections::controls() + HelpSections::keys(language) + HelpSections::indicators()
           + HelpSections::wiring() + HelpSections::port();
}
