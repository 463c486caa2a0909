<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ArtNetForm</name>
    <message>
        <source>Одному узлу, по адресу:</source>
        <translation>One node, at the address:</translation>
    </message>
    <message>
        <source>Всем узлам сети:</source>
        <translation>Every node of the network:</translation>
    </message>
    <message>
        <source>например, 10.0.0.50</source>
        <translation>such as 10.0.0.50</translation>
    </message>
    <message>
        <source>Вселенная:</source>
        <translation>Universe:</translation>
    </message>
    <message>
        <source>введите адрес узла Art-Net</source>
        <translation>type the Art-Net node’s address</translation>
    </message>
    <message>
        <source>адрес узла должен быть адресом IPv4, например 10.0.0.50, а не «%1»</source>
        <translation>the node’s address must be an IPv4 address such as 10.0.0.50, not “%1”</translation>
    </message>
    <message>
        <source>нет сетевого интерфейса для рассылки всем узлам</source>
        <translation>no network interface to reach every node through</translation>
    </message>
    <message>
        <source>Сеть %1, подсеть %2, вселенная %3</source>
        <translation>Net %1, Sub-Net %2, Universe %3</translation>
    </message>
    <message>
        <source>Найденному узлу:</source>
        <translation>A node found:</translation>
    </message>
    <message>
        <source>Искать узлы</source>
        <translation>Search for nodes</translation>
    </message>
    <message>
        <source>найдите узел Art-Net в сети или введите его адрес</source>
        <translation>find an Art-Net node on the network or type its address</translation>
    </message>
    <message>
        <source>ищу узлы Art-Net…</source>
        <translation>searching for Art-Net nodes…</translation>
    </message>
    <message>
        <source>выходов нет</source>
        <translation>no outputs</translation>
    </message>
    <message>
        <source>вселенные %1</source>
        <translation>universes %1</translation>
    </message>
    <message>
        <source>%1 — %2 (%3), %4</source>
        <translation>%1 — %2 (%3), %4</translation>
    </message>
    <message>
        <source>драйвер порта не умеет искать узлы</source>
        <translation>the port driver cannot search for nodes</translation>
    </message>
    <message>
        <source>поиск не удался: %1</source>
        <translation>the search failed: %1</translation>
    </message>
    <message>
        <source>ни один узел не ответил</source>
        <translation>no node answered</translation>
    </message>
    <message>
        <source>ответило узлов: %1</source>
        <translation>nodes that answered: %1</translation>
    </message>
    <message>
        <source>вселенные %1 и ещё %2</source>
        <translation>universes %1 and %2 more</translation>
    </message>
    <message>
        <source>ответило узлов: %1; список обрезан, ещё не меньше %2 узлов в него не вошли</source>
        <translation>nodes that answered: %1; the list is cut, at least %2 more nodes did not fit in it</translation>
    </message>
    <message>
        <source>ответило узлов: %1; список обрезан, ответили и другие узлы</source>
        <translation>nodes that answered: %1; the list is cut, other nodes answered too</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Эффекты для ламп и светодиодов на параллельном порту и на выходах DMX (Art-Net, sACN, USB-DMX).</source>
        <translation>Lamp and LED effects on the parallel port and on DMX outputs (Art-Net, sACN, USB-DMX).</translation>
    </message>
    <message>
        <source>Запуститься со свёрнутым окном и с минидисплеем, плавающим отдельно, чтобы лампы оставались на виду.</source>
        <translation>Start with the window minimized and the mini display floating on its own, so the lamps stay in view.</translation>
    </message>
    <message>
        <source>Играть FILE (WAV, FLAC или OGG) в реальном времени как звуковой вход, беззвучно, и шагать в такт ему: синхронизация по звуку включена на этот запуск.</source>
        <translation>Play FILE (WAV, FLAC or OGG) in real time as the sound input, silently, and step on its beat: sound sync is on for this run.</translation>
    </message>
    <message>
        <source>Шагать на долях сеанса Ableton Link в локальной сети (программа диджея, DAW): синхронизация по звуку включена на этот запуск.</source>
        <translation>Step on the beats of the Ableton Link session on the local network (a DJ program, a DAW): sound sync is on for this run.</translation>
    </message>
    <message>
        <source>Удалённое управление включено на этот запуск: напечатать адрес его страницы и код подключения. Просто --remote слушает там, где указано в окне «Удалённое управление» (сначала 127.0.0.1:8470), --remote=ADDRESS:PORT — там.</source>
        <translation>Remote control on for this run: print the address of its page and the pairing code. Written --remote alone it listens where the Remote control dialog says (127.0.0.1:8470 at first), --remote=ADDRESS:PORT there.</translation>
    </message>
    <message>
        <source>--remote ждёт ADDRESS:PORT, адрес IP и порт 1–65535 (например, --remote=192.168.1.20:8470), а не «%1»</source>
        <translation>--remote wants ADDRESS:PORT, an IP address and a port 1-65535 (e.g. --remote=192.168.1.20:8470), not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--link и --audio-file оба выбирают, откуда берётся такт; укажите что-то одно.</source>
        <translation>--link and --audio-file both choose where the beat comes from; give one of them.</translation>
    </message>
</context>
<context>
    <name>DmxPlacementFields</name>
    <message>
        <source>Индикаторы на четырёх каналах после ламп</source>
        <translation>Indicator lamps on the four channels after the lamps</translation>
    </message>
    <message>
        <source>Первый канал:</source>
        <translation>First channel:</translation>
    </message>
    <message>
        <source>Уровень горящей лампы:</source>
        <translation>Level of a lit lamp:</translation>
    </message>
    <message>
        <source>лампы на каналах %1–%2, индикаторы на %3–%4</source>
        <translation>lamps on channels %1–%2, indicators on %3–%4</translation>
    </message>
    <message>
        <source>лампы на каналах %1–%2</source>
        <translation>lamps on channels %1–%2</translation>
    </message>
</context>
<context>
    <name>EffectCatalog</name>
    <message>
        <source>Файл эффектов повреждён: загружено эффектов %1, пропущено %2. Перед следующей записью он будет сохранён в копию.</source>
        <translation>The effects file is damaged: %1 effects loaded, %2 skipped. A copy of it will be kept before it is next written.</translation>
    </message>
    <message>
        <source>Эффекты не записаны: %1</source>
        <translation>Effects not saved: %1</translation>
    </message>
    <message>
        <source>Повреждённый файл эффектов сохранён как %1</source>
        <translation>The damaged effects file was kept as %1</translation>
    </message>
</context>
<context>
    <name>EffectEditor</name>
    <message>
        <source>переименование</source>
        <translation>rename</translation>
    </message>
    <message>
        <source>У эффекта должно быть имя.</source>
        <translation>An effect must have a name.</translation>
    </message>
    <message>
        <source>Эффект с таким именем уже есть.</source>
        <translation>There is already an effect of that name.</translation>
    </message>
    <message>
        <source>У эффекта нет ни одного шага.</source>
        <translation>The effect has no steps.</translation>
    </message>
    <message>
        <source>У эффекта больше 255 шагов.</source>
        <translation>The effect has more than 255 steps.</translation>
    </message>
    <message>
        <source>Редактор эффектов</source>
        <translation>Effect editor</translation>
    </message>
    <message>
        <source>Новый</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Копировать как новый</source>
        <translation>Copy as new</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Импорт…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>Экспорт…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Имя:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Добавить шаг</source>
        <translation>Add step</translation>
    </message>
    <message>
        <source>Дублировать шаг</source>
        <translation>Duplicate step</translation>
    </message>
    <message>
        <source>Удалить шаг</source>
        <translation>Delete step</translation>
    </message>
    <message>
        <source>Шаг выше</source>
        <translation>Step up</translation>
    </message>
    <message>
        <source>Шаг ниже</source>
        <translation>Step down</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Играть</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Встроенный эффект: только просмотр</source>
        <translation>Built-in effect: view only</translation>
    </message>
    <message>
        <source>Встроенный эффект: его шаги выбираются случайно, скопировать их нельзя.</source>
        <translation>Built-in effect: its steps are drawn at random, so they cannot be copied.</translation>
    </message>
    <message>
        <source>Встроенный эффект не изменяется; «Копировать как новый» даёт изменяемую копию.</source>
        <translation>A built-in effect cannot be changed; “Copy as new” gives a copy you can change.</translation>
    </message>
    <message>
        <source>лампы включены</source>
        <translation>lamps on</translation>
    </message>
    <message>
        <source>лампы выключены</source>
        <translation>lamps off</translation>
    </message>
    <message>
        <source>новый шаг</source>
        <translation>new step</translation>
    </message>
    <message>
        <source>копия шага</source>
        <translation>step copy</translation>
    </message>
    <message>
        <source>удаление шага</source>
        <translation>step deletion</translation>
    </message>
    <message>
        <source>перенос шага</source>
        <translation>step move</translation>
    </message>
    <message>
        <source>Больше %1 своих эффектов не поместится.</source>
        <translation>No more than %1 own effects fit.</translation>
    </message>
    <message>
        <source>Новый эффект</source>
        <translation>New effect</translation>
    </message>
    <message>
        <source>новый эффект</source>
        <translation>new effect</translation>
    </message>
    <message>
        <source>%1 (копия)</source>
        <translation>%1 (copy)</translation>
    </message>
    <message>
        <source>копия эффекта</source>
        <translation>effect copy</translation>
    </message>
    <message>
        <source>удаление эффекта</source>
        <translation>effect deletion</translation>
    </message>
    <message>
        <source>«%1»: %2</source>
        <translation>“%1”: %2</translation>
    </message>
    <message>
        <source>Эффекты играют, но не записаны в файл.</source>
        <translation>The effects play but were not saved to the file.</translation>
    </message>
    <message>
        <source>Сохранено.</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>Эффект не экспортирован.</source>
        <translation>The effect was not exported.</translation>
    </message>
    <message>
        <source>Эффект «%1» записан в %2</source>
        <translation>Effect “%1” written to %2</translation>
    </message>
    <message>
        <source>импорт эффектов</source>
        <translation>effect import</translation>
    </message>
    <message>
        <source>Импортировано эффектов: %1, пропущено: %2.</source>
        <translation>Effects imported: %1, skipped: %2.</translation>
    </message>
    <message>
        <source>В файле %1 нет эффектов.</source>
        <translation>The file %1 holds no effects.</translation>
    </message>
    <message>
        <source>Экспорт эффекта</source>
        <translation>Export effect</translation>
    </message>
    <message>
        <source>Эффекты (*.json)</source>
        <translation>Effects (*.json)</translation>
    </message>
    <message>
        <source>Импорт эффектов</source>
        <translation>Import effects</translation>
    </message>
    <message>
        <source>Сохранить изменения эффектов?</source>
        <translation>Save the changes to the effects?</translation>
    </message>
    <message>
        <source>Отменить: %1</source>
        <translation>Undo: %1</translation>
    </message>
    <message>
        <source>Повторить: %1</source>
        <translation>Redo: %1</translation>
    </message>
    <message>
        <source>возврат работы</source>
        <translation>work brought back</translation>
    </message>
    <message>
        <source>Вернулась несохранённая работа прошлого запуска.</source>
        <translation>The unsaved work of the last run is back.</translation>
    </message>
</context>
<context>
    <name>EffectsFile</name>
    <message>
        <source>эффект %1: %2</source>
        <translation>effect %1: %2</translation>
    </message>
    <message>
        <source>эффект %1 «%2»: %3</source>
        <translation>effect %1 “%2”: %3</translation>
    </message>
    <message>
        <source>запись не является объектом</source>
        <translation>the entry is not an object</translation>
    </message>
    <message>
        <source>нет списка шагов &quot;steps&quot;</source>
        <translation>no list of steps &quot;steps&quot;</translation>
    </message>
    <message>
        <source>шаг %1 не целое число от 0 до 255</source>
        <translation>step %1 is not a whole number from 0 to 255</translation>
    </message>
    <message>
        <source>имя не задано строкой</source>
        <translation>the name is not a string</translation>
    </message>
    <message>
        <source>нет ни одного шага</source>
        <translation>no steps at all</translation>
    </message>
    <message>
        <source>больше 255 шагов</source>
        <translation>more than 255 steps</translation>
    </message>
    <message>
        <source>пустое имя</source>
        <translation>empty name</translation>
    </message>
    <message>
        <source>имя уже есть у эффекта выше</source>
        <translation>an effect above has the same name</translation>
    </message>
    <message>
        <source>больше %1 эффектов, места нет</source>
        <translation>more than %1 effects, no room</translation>
    </message>
    <message>
        <source>файл не разбирается как JSON: %1 (байт %2)</source>
        <translation>the file does not parse as JSON: %1 (byte %2)</translation>
    </message>
    <message>
        <source>файл обрывается посреди эффекта %1</source>
        <translation>the file ends in the middle of effect %1</translation>
    </message>
    <message>
        <source>в файле нет списка эффектов &quot;effects&quot;</source>
        <translation>the file has no list of effects &quot;effects&quot;</translation>
    </message>
    <message>
        <source>версия формата не указана</source>
        <translation>no format version given</translation>
    </message>
    <message>
        <source>неизвестная версия формата: %1</source>
        <translation>unknown format version: %1</translation>
    </message>
    <message>
        <source>файл не читается: %1</source>
        <translation>the file cannot be read: %1</translation>
    </message>
    <message>
        <source>Без имени</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>нет каталога %1</source>
        <translation>no directory %1</translation>
    </message>
    <message>
        <source>не удалось сохранить копию повреждённого файла %1: %2</source>
        <translation>could not keep a copy of the damaged file %1: %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Lumora — помощь</source>
        <translation>Lumora — help</translation>
    </message>
    <message>
        <source>Разрешить выходы</source>
        <translation>Enable outputs</translation>
    </message>
    <message>
        <source>Восемь флажков, слева направо выходы 1–8 (выводы 2–9 разъёма). Снятый флажок гасит свой выход в любом эффекте.</source>
        <translation>Eight boxes, outputs 1–8 from left to right (connector pins 2–9). An unchecked box keeps its output dark in every effect.</translation>
    </message>
    <message>
        <source>Задержка (x10 мс)</source>
        <translation>Delay (x10 ms)</translation>
    </message>
    <message>
        <source>Ползунок и поле: пауза между шагами эффекта в десятках миллисекунд; шаг делается раз в (задержка + 1) × 10 мс. Два нижних ползунка задают наименьшую и наибольшую случайную задержку; их границу можно двигать мышью, рядом видны оба значения.</source>
        <translation>Slider and field: the pause between the steps of the effect in tens of milliseconds; a step is made every (delay + 1) × 10 ms. The two lower sliders set the smallest and the largest random delay; the boundary between them can be dragged with the mouse, and both values are shown beside them.</translation>
    </message>
    <message>
        <source>Эффект</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>Реверс</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>Эффект идёт в обратную сторону.</source>
        <translation>The effect runs the other way.</translation>
    </message>
    <message>
        <source>Случайный эффект</source>
        <translation>Random effect</translation>
    </message>
    <message>
        <source>Эффекты сменяются сами, в случайном порядке и через случайное время; при каждой смене меняется и направление. Счётчик в рамке показывает, сколько шагов осталось до смены, кнопка «&quot;0&quot;» сменяет эффект на следующем шаге. «Случайная задержка» при каждой смене выбирает задержку между наименьшей и наибольшей.</source>
        <translation>The effects change by themselves, in random order and after a random time; every change also reverses the direction. The counter in the frame shows how many steps are left until the change; the button &quot;0&quot; changes the effect at the next step. &quot;Random delay&quot; picks a delay between the smallest and the largest at every change.</translation>
    </message>
    <message>
        <source>Стробоскоп и мс</source>
        <translation>Strobe and ms</translation>
    </message>
    <message>
        <source>Каждый шаг горит только заданное число миллисекунд, остаток шага выходы погашены.</source>
        <translation>Each step is lit only for the given number of milliseconds; for the rest of the step the outputs are dark.</translation>
    </message>
    <message>
        <source>Тактовый генератор</source>
        <translation>Clock generator</translation>
    </message>
    <message>
        <source>Шаги идут сами, с заданной задержкой. Без него эффект шагает только по синхроимпульсам.</source>
        <translation>The steps come by themselves, at the set delay. Without it the effect steps only on sync pulses.</translation>
    </message>
    <message>
        <source>Внешняя синхронизация</source>
        <translation>External sync</translation>
    </message>
    <message>
        <source>Каждый синхроимпульс делает шаг: клавиша «Такт» на панели или кнопка «Такт» в окне. Квадратик рядом вспыхивает при импульсе.</source>
        <translation>Each sync pulse makes a step: the Sync key on the panel or the Sync button in the window. The small square beside it flashes at each pulse.</translation>
    </message>
    <message>
        <source>Пуск / Стоп</source>
        <translation>Start / Stop</translation>
    </message>
    <message>
        <source>Запускает и приостанавливает эффект; надпись говорит, что сделает следующее нажатие. Клавиши и индикаторы работают и при остановке.</source>
        <translation>Starts and pauses the effect; the caption says what the next press does. The keys and the indicators work while it is stopped too.</translation>
    </message>
    <message>
        <source>Минидисплей</source>
        <translation>Mini display</translation>
    </message>
    <message>
        <source>Окно</source>
        <translation>The window</translation>
    </message>
    <message>
        <source>Элемент</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>Что делает</source>
        <translation>What it does</translation>
    </message>
    <message>
        <source>Сменить направление эффекта.</source>
        <translation>Reverses the direction of the effect.</translation>
    </message>
    <message>
        <source>Задержка +</source>
        <translation>Delay +</translation>
    </message>
    <message>
        <source>Задержка на 1 больше (после 255 — 0).</source>
        <translation>Delay one more (after 255 comes 0).</translation>
    </message>
    <message>
        <source>После %1 с задержка растёт на 1 каждые 10 мс.</source>
        <translation>After %1 s the delay rises by 1 every 10 ms.</translation>
    </message>
    <message>
        <source>Сброс задержки</source>
        <translation>Delay reset</translation>
    </message>
    <message>
        <source>Задержка 0: самый быстрый шаг.</source>
        <translation>Delay 0: the fastest stepping.</translation>
    </message>
    <message>
        <source>При случайном эффекте: через %1 с включает или выключает случайную задержку, затем снова каждые %2 с.</source>
        <translation>With random effect on: after %1 s switches random delay on or off, then again every %2 s.</translation>
    </message>
    <message>
        <source>Такт</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Синхроимпульс: при внешней синхронизации — шаг; индикатор «Такт» вспыхивает всегда.</source>
        <translation>A sync pulse: a step when external sync is on; the sync pulse indicator always flashes.</translation>
    </message>
    <message>
        <source>Через %1 с включает или выключает внешнюю синхронизацию, затем снова каждые %2 с.</source>
        <translation>After %1 s switches external sync on or off, then again every %2 s.</translation>
    </message>
    <message>
        <source>Следующий эффект (после последнего — первый).</source>
        <translation>The next effect (after the last comes the first).</translation>
    </message>
    <message>
        <source>Через %1 с включает или выключает случайный эффект, затем снова каждые %2 с.</source>
        <translation>After %1 s switches random effect on or off, then again every %2 s.</translation>
    </message>
    <message>
        <source>Клавиши передней панели</source>
        <translation>Front-panel keys</translation>
    </message>
    <message>
        <source>Клавиша замыкает свой вывод разъёма на землю. Две клавиши сразу не действуют.</source>
        <translation>A key pulls its connector pin to ground. Two keys at once do nothing.</translation>
    </message>
    <message>
        <source>Клавиша</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Вывод</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>Короткое нажатие</source>
        <translation>Short press</translation>
    </message>
    <message>
        <source>Удержание</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>горит, пока эффект идёт в обратную сторону</source>
        <translation>lit while the effect runs backwards</translation>
    </message>
    <message>
        <source>горит, пока включён случайный эффект</source>
        <translation>lit while random effect is on</translation>
    </message>
    <message>
        <source>вспыхивает на 10 мс при каждом синхроимпульсе</source>
        <translation>flashes for 10 ms at each sync pulse</translation>
    </message>
    <message>
        <source>горит, пока включена внешняя синхронизация</source>
        <translation>lit while external sync is on</translation>
    </message>
    <message>
        <source>Индикаторы</source>
        <translation>Indicators</translation>
    </message>
    <message>
        <source>Индикатор горит, когда на его выводе высокий уровень.</source>
        <translation>An indicator is lit while its pin is high.</translation>
    </message>
    <message>
        <source>Индикатор</source>
        <translation>Indicator</translation>
    </message>
    <message>
        <source>Когда горит</source>
        <translation>When it is lit</translation>
    </message>
    <message>
        <source>Подключение</source>
        <translation>Wiring</translation>
    </message>
    <message>
        <source>Выводы 2–9 (D0–D7) — выходы 1–8, выводы 18–25 — общий провод (земля).</source>
        <translation>Pins 2–9 (D0–D7) are outputs 1–8; pins 18–25 are the common ground.</translation>
    </message>
    <message>
        <source>Лампы подключайте только через силовой ключ: транзистор, реле или твердотельное реле. Никогда не подключайте лампу прямо к выводу порта: вывод даёт лишь несколько миллиампер, и лампа может его сжечь.</source>
        <translation>Connect lamps only through a driver stage: a transistor, a relay or a solid-state relay. Never connect a lamp directly to a port pin: a pin gives only a few milliamperes, and a lamp can burn it out.</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Такт (синхроимпульс)</source>
        <translation>Sync pulse</translation>
    </message>
    <message>
        <source>Список эффектов: девятнадцать встроенных, за ними ваши собственные (раздел «Свои эффекты»). Выбранный играет сразу.</source>
        <translation>The list of effects: the nineteen built-in ones, then your own (see “Your own effects”). The one chosen plays at once.</translation>
    </message>
    <message>
        <source>Счётчик (шаги после «Пуск» или, при случайном эффекте, шаги до смены), полоса вспышки шага и восемь полосок выходов. Его можно оторвать в отдельное окно; %1 прячет и показывает его.</source>
        <translation>A counter (the steps since Start or, with random effect, the steps until the change), a bar that flashes at each step and eight bars for the outputs. It can be torn off into a window of its own; %1 hides and shows it.</translation>
    </message>
    <message>
        <source>Меню «%1»</source>
        <translation>%1 menu</translation>
    </message>
    <message>
        <source>доступ к параллельному порту (модуль ppdev и группа lp).</source>
        <translation>access to the parallel port (the ppdev module and the group lp).</translation>
    </message>
    <message>
        <source>свои эффекты.</source>
        <translation>your own effects.</translation>
    </message>
    <message>
        <source>закрывает программу.</source>
        <translation>closes the program.</translation>
    </message>
    <message>
        <source>шаги по такту музыки, Ableton Link или нажатий.</source>
        <translation>steps on the beat of the music, of Ableton Link or of taps.</translation>
    </message>
    <message>
        <source>пульт в браузере телефона.</source>
        <translation>the remote in a phone’s browser.</translation>
    </message>
    <message>
        <source>выходы: параллельный порт, имитация порта, Art-Net, sACN, USB-DMX.</source>
        <translation>the outputs: parallel port, simulated port, Art-Net, sACN, USB-DMX.</translation>
    </message>
    <message>
        <source>язык окна.</source>
        <translation>the window’s language.</translation>
    </message>
    <message>
        <source>сохраняет настройки сейчас.</source>
        <translation>saves the settings now.</translation>
    </message>
    <message>
        <source>когда отмечено, настройки сохраняются при выходе и вскоре после каждого изменения.</source>
        <translation>when checked, the settings are saved on exit and shortly after each change.</translation>
    </message>
    <message>
        <source>показывает и прячет минидисплей.</source>
        <translation>shows and hides the mini display.</translation>
    </message>
    <message>
        <source>версия программы.</source>
        <translation>the program’s version.</translation>
    </message>
    <message>
        <source>эта справка (F1).</source>
        <translation>this help (F1).</translation>
    </message>
    <message>
        <source>Порт выбирает библиотека драйвера, по порядку: переменная окружения DLPORTIO_PORT (sim, sim:/путь, /dev/parportN или выходы DMX: artnet:…, sacn:…, dmxusb:…), строка port= в файле ~/.config/DLPortIO/port.conf, первый порт /dev/parportN, который можно открыть, иначе имитация порта. Для настоящего порта нужен модуль ppdev и группа lp: их устанавливает %1.</source>
        <translation>The driver library chooses the port, in this order: the environment variable DLPORTIO_PORT (sim, sim:/path, /dev/parportN or the DMX outputs: artnet:…, sacn:…, dmxusb:…), a line port= in the file ~/.config/DLPortIO/port.conf, the first /dev/parportN that can be opened, otherwise the simulated port. A real port needs the ppdev module and the group lp: %1 sets up both.</translation>
    </message>
    <message>
        <source>Когда порт /dev/parportN есть, но им нельзя пользоваться, строка состояния говорит почему, а играет имитация порта. Заданная переменная DLPORTIO_PORT важнее выбора, сохранённого в окне выходов.</source>
        <translation>When a /dev/parportN is there but cannot be used, the status bar says why, and the simulated port plays. A DLPORTIO_PORT that is set wins over the choice stored in the outputs’ window.</translation>
    </message>
    <message>
        <source>Выходы</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>%1 показывает каждый вид выхода, который знает драйвер: играет ли он, можно ли им пользоваться и что сделать, если нельзя. Отметьте те, что должны играть (можно несколько сразу), настройте каждый в его форме справа и нажмите «Запомнить выбор». Строка «Настройка» показывает выбор так, как его принимают port.conf и DLPORTIO_PORT. Выбор заиграет сразу; с драйвером, который не умеет менять выходы на ходу, окно предложит перезапустить программу.</source>
        <translation>%1 shows every kind of output the driver knows: whether it plays, whether it can be used and what to do when it cannot. Check those that are to play (several may play together), set each up in its form on the right and press “Store choice”. The “Setting” line shows the choice as port.conf and DLPORTIO_PORT take it. The choice plays at once; with a driver that cannot change its outputs while it plays, the window offers to restart the program.</translation>
    </message>
    <message>
        <source>«Параллельный порт»: порт из найденных; где к нему нет доступа — кнопка «Установить драйвер…».</source>
        <translation>“Parallel port”: a port of those found; where there is no access to it, the button “Install driver…”.</translation>
    </message>
    <message>
        <source>«Имитация порта»: порт в файле, без оборудования. «Открыть панель» открывает виртуальную переднюю панель lumora-panel на этом файле: её лампы горят, её клавиши нажимаются мышью или клавишами 1–5. Когда программа играет на имитации порта, строка состояния говорит об этом.</source>
        <translation>“Simulated port”: a port in a file, with no hardware. “Open panel” opens the virtual front panel lumora-panel on that file: its lamps light, its keys are pressed with the mouse or the keys 1–5. When the program plays on the simulated port, the status bar says so.</translation>
    </message>
    <message>
        <source>«Art-Net»: узел из найденных кнопкой «Искать узлы» (она опрашивает сеть и перечисляет ответившие узлы с их вселенными), один узел по адресу или все узлы сети; вселенная (она видна и как Net, Sub-Net, Universe), первый канал, уровень горящей лампы и, если нужно, индикаторы на четырёх каналах после ламп.</source>
        <translation>“Art-Net”: a node found with “Search for nodes” (it polls the network and lists the nodes that answer, with their universes), one node at an address, or every node of a network; the universe (also shown as Net, Sub-Net, Universe), the first channel, the level of a lit lamp and, if wanted, the indicator lamps on the four channels after the lamps.</translation>
    </message>
    <message>
        <source>«sACN (E1.31)»: групповая рассылка (multicast) вселенной или один приёмник по адресу; вселенная, приоритет, первый канал и уровень.</source>
        <translation>“sACN (E1.31)”: the universe’s multicast group or one receiver at an address; the universe, the priority, the first channel and the level.</translation>
    </message>
    <message>
        <source>«USB-DMX»: интерфейс на микросхеме FTDI из подключённых; для доступа к нему нужна группа dialout (окно показывает команду).</source>
        <translation>“USB-DMX”: an FTDI-based interface of those plugged in; access to it needs the group dialout (the window shows the command).</translation>
    </message>
    <message>
        <source>«Проверить выход» зажигает по очереди восемь ламп выхода выбранной строки, около двух секунд, только на нём: на других выходах шоу играет дальше. Для Art-Net окно затем говорит, ответил ли узел на опрос.</source>
        <translation>“Test output” lights the eight lamps of the selected row’s output one after another, for about two seconds, on that output alone: the show plays on on the others. For Art-Net the window then says whether the node answered a poll.</translation>
    </message>
    <message>
        <source>Свои эффекты</source>
        <translation>Your own effects</translation>
    </message>
    <message>
        <source>%1 открывает редактор. В его списке девятнадцать встроенных эффектов (курсивом: их можно смотреть и копировать, но не менять), за ними ваши. «Новый» начинает эффект, «Копировать как новый» даёт изменяемую копию. В сетке строка — шаг, столбец — лампа (лампа 1 слева): щелчок зажигает или гасит лампу, протяжка мышью делает так же со всеми лампами на пути.</source>
        <translation>%1 opens the editor. Its list holds the nineteen built-in effects (in italics: they can be looked at and copied, not changed), then your own. “New” starts an effect, “Copy as new” gives a copy you can change. In the grid a row is a step and a column a lamp (lamp 1 on the left): a click lights or darkens a lamp, a drag does the same to every lamp it passes.</translation>
    </message>
    <message>
        <source>Клавиши сетки: стрелки, Home, End; пробел и 1–8 — лампа; Insert — новый шаг, Ctrl+D — копия шага, Delete — удалить шаг, Alt+стрелка вверх или вниз — передвинуть шаг; Ctrl+Z и Ctrl+Shift+Z — отменить и повторить.</source>
        <translation>The grid’s keys: the arrows, Home, End; Space and 1–8 toggle a lamp; Insert adds a step, Ctrl+D copies the step, Delete removes it, Alt with the up or down arrow moves it; Ctrl+Z and Ctrl+Shift+Z undo and redo.</translation>
    </message>
    <message>
        <source>«Просмотр» играет эффект в редакторе с задержкой и направлением окна. Ни лампы, ни файл не меняются до «Сохранить»; «Играть» сохраняет и делает выбранный эффект текущим. Свои эффекты идут после встроенных в списке «Эффект» и на клавише «Эффект»; случайная смена берёт только встроенные. Своих эффектов может быть до %1, в каждом от 1 до %2 шагов. «*» в заголовке редактора отмечает несохранённую работу: при закрытии редактора или программы она спросит, сохранить ли её.</source>
        <translation>“Preview” plays the effect in the editor at the window’s delay and direction. Neither the lamps nor the file change until “Save”; “Play” saves and makes the chosen effect the one that plays. Your effects follow the built-in ones in the Effect list and on the Effect key; the random effect change picks built-in effects only. There can be up to %1 effects of your own, each of 1 to %2 steps. A “*” in the editor’s title marks unsaved work: closing the editor or the program asks whether to save it.</translation>
    </message>
    <message>
        <source>«Экспорт…» записывает выбранный эффект в файл JSON, чтобы поделиться им; «Импорт…» добавляет все целые эффекты такого файла (занятое имя получает номер).</source>
        <translation>“Export…” writes the chosen effect to a JSON file, to share it; “Import…” adds every whole effect of such a file (a name already taken gets a number).</translation>
    </message>
    <message>
        <source>Синхронизация по звуку</source>
        <translation>Sync to music</translation>
    </message>
    <message>
        <source>Лампы могут шагать по такту музыки: того, что играет компьютер, микрофона или линейного входа. Шаги по такту — это синхроимпульсы, поэтому в окне включите «Внешняя синхронизация», а чтобы лампы шагали только по такту, выключите «Тактовый генератор»; пока внешняя синхронизация выключена, окно синхронизации напоминает об этом.</source>
        <translation>The lamps can step on the beat of the music: of what the computer plays, of a microphone or of a line input. Steps on the beat are sync pulses, so switch on “External sync” in the window, and for steps on the beat alone switch off “Clock generator”; while external sync is off, the sync window says so.</translation>
    </message>
    <message>
        <source>В %1 отметьте «Шаг по такту музыки» и выберите «Источник такта» «Звук со входа», вход («Звук компьютера: …» — то, что играет компьютер; «По умолчанию» — микрофон или линейный вход по умолчанию; «Обновить» перечитывает список) и «Шаг»: каждая доля, каждая вторая доля или каждый такт из 4 долей. Окно показывает уровень звука, вспышку на каждом импульсе, темп и состояние: «в такт» — шаги приходятся на доли. Выбор сохраняется, и со следующего запуска программа сразу слушает музыку.</source>
        <translation>In %1, check “Step on the beat of the music”, choose “Sound input” as the “Beat source”, the input (“Computer sound: …” is what the computer plays; “Default” is the default microphone or line input; “Refresh” reads the list again) and the “Step”: every beat, every second beat or every bar of 4 beats. The window shows the sound’s level, a flash at each pulse, the tempo and the state: “on the beat” means the steps fall on the beats. The choice is saved, and from the next start on the program listens to the music at once.</translation>
    </message>
    <message>
        <source>Если звукового сервера, входа или модуля синхронизации нет или вход пропал, строка состояния говорит об этом, синхронизация выключается, а шоу играет дальше. Проверить запись, не играя её вслух: lumora --audio-file песня.flac (WAV, FLAC или OGG).</source>
        <translation>If the sound server, the input or the sync module is missing, or the input goes away, the status bar says so, sync switches off and the show plays on. To check a recording without playing it aloud: lumora --audio-file song.flac (WAV, FLAC or OGG).</translation>
    </message>
    <message>
        <source>Ableton Link и отстукивание такта</source>
        <translation>Ableton Link and tap tempo</translation>
    </message>
    <message>
        <source>Вместо звука шаги могут идти по долям сессии Ableton Link, которую ведут многие DJ-программы, DAW и приложения для телефона, или по такту, отстуканному вручную. Как и со звуком, шаги идут, только когда включена «Внешняя синхронизация».</source>
        <translation>Instead of the sound, the steps can follow the beats of an Ableton Link session, which many DJ programs, DAWs and phone apps share, or a beat tapped by hand. As with the sound, the steps come only while “External sync” is on.</translation>
    </message>
    <message>
        <source>Link: включите Link в музыкальной программе (компьютеры должны быть в одной сети), в %1 отметьте «Шаг по такту музыки» и выберите «Ableton Link (сеть)». Окно показывает темп сессии и число других участников; без них идёт последний темп. «Каждый такт» считается от начала такта сессии. Программа сама темп сессии не меняет: его меняет только темп, набранный в поле «Темп», или отстуканный. На один запуск: lumora --link.</source>
        <translation>Link: switch Link on in the music program (the computers must be on the same network); in %1, check “Step on the beat of the music” and choose “Ableton Link (network)”. The window shows the session’s tempo and how many other peers are in it; with none, the last tempo runs on. “Every bar” is counted from the session’s bar start. The program never changes the session’s tempo by itself: only a tempo typed into “Tempo”, or tapped, does. For one run: lumora --link.</translation>
    </message>
    <message>
        <source>Отстукивание: выберите «Нажатия (Tap)» и нажимайте T в главном окне (или кнопку «Отстучать (T)») в такт музыке, %1 раза или больше, не реже чем раз в %2 с. Темп — среднее последних %3 промежутков (%4–%5 уд/мин), последнее нажатие начинает такт; шаги идут по этой сетке до следующих нажатий. С выбранным Link нажатия задают темп всей сессии.</source>
        <translation>Tapping: choose “Taps” and press T in the main window (or the button “Tap (T)”) on the beat, %1 times or more, each within %2 s of the one before. The tempo is the mean of the last %3 intervals (%4–%5 BPM), the last tap starts the bar; the steps follow that grid until the next taps. With Link chosen, the taps set the tempo of the whole session.</translation>
    </message>
    <message>
        <source>Пульт на телефоне</source>
        <translation>The remote on a phone</translation>
    </message>
    <message>
        <source>Шоу можно вести из браузера телефона (или любого устройства) в той же сети: страница показывает лампы и индикаторы, на ней пять клавиш передней панели (клавиша нажата, пока палец на ней, долгое нажатие действует как на панели), список эффектов со своими, задержка, реверс, случайный эффект, «Пуск»/«Стоп» и синхронизация по звуку. Страницу отдаёт сама программа, интернет не нужен; язык страницы — язык окна.</source>
        <translation>The show can be played from the browser of a phone (or of any device) on the same network: the page shows the lamps and the indicator lamps and has the five front-panel keys (a key is held while the finger stays on it; a long press acts as on the panel), the effect list with your own effects, the delay, reverse, random effect, Start/Stop and sync to music. The program serves the page itself, no internet is needed; the page speaks the window’s language.</translation>
    </message>
    <message>
        <source>Включение: в %1 отметьте «Пульт в браузере телефона включён», оставьте порт %2 или задайте другой и в «Адреса, на которых слушать» отметьте адрес сети, в которой телефон. Пока ни один адрес не выбран, пульт открывается только на этом компьютере (127.0.0.1). Окно показывает адрес страницы. Строка состояния главного окна говорит, когда пульт включён. На один запуск: lumora --remote (адрес и код печатаются в терминале).</source>
        <translation>Turning it on: in %1, check “Control from a phone’s browser on”, keep the port %2 or set another, and under “Addresses to listen on” check the address of the network the phone is on. While no address is chosen, the remote opens on this computer only (127.0.0.1). The window shows the page’s address. The main window’s status bar says when the remote is on. For one run: lumora --remote (the address and the code are printed in the terminal).</translation>
    </message>
    <message>
        <source>Подключение: окно показывает код из 6 цифр и QR-код адреса страницы с этим кодом. Наведите на QR-код камеру телефона или откройте адрес и введите код. Код действует %1 минут и для одного устройства; новый появляется при каждом открытии окна, после каждого подключения и когда старый истёк. Подключённое устройство запоминается и входит снова без кода; «Забыть» в списке «Подключённые устройства» сразу закрывает его страницу, и устройству надо подключиться заново.</source>
        <translation>Pairing: the window shows a 6-digit code and a QR code of the page’s address with that code. Point the phone’s camera at the QR code, or open the address and type the code. A code holds for %1 minutes and for one device; a new one comes each time the window opens, after each pairing and when the last one expires. A paired device is remembered and comes back without a code; “Forget” in the list “Paired devices” closes its page at once, and the device has to pair again.</translation>
    </message>
    <message>
        <source>Что нужно знать: телефон видит пульт только в той же сети, через интернет — нет. Открыто может быть до %1 страниц сразу. После нескольких неверных кодов адрес, с которого их вводили, должен подождать, и окно говорит об этом. Клавиша, которую держит страница, отпускается, когда страницу скрыли или связь пропала. Пульт работает, пока работает программа.</source>
        <translation>Good to know: the phone reaches the remote only on the same network, not over the internet. Up to %1 pages can be open at once. After several wrong codes, the address they came from has to wait, and the window says so. A key held on the page is let go when the page is hidden or the connection is lost. The remote works while the program runs.</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>В %1 выберите «Русский» или «English»: язык меняется сразу во всех открытых окнах и запоминается. Пока язык не выбран, программа при каждом запуске берёт язык системы: английский для английской локали, русский для любой другой. Страница пульта говорит на языке окна, панель lumora-panel берёт его при своём запуске.</source>
        <translation>In %1, choose Russian or English (each is named in its own language): the language changes at once in every open window and is remembered. Until a language is chosen, each start follows the system’s: English for an English locale, Russian for any other. The remote’s page speaks the window’s language; the panel lumora-panel takes it when it starts.</translation>
    </message>
</context>
<context>
    <name>LampPanelOffer</name>
    <message>
        <source>Показать &amp;лампы</source>
        <translation>Show the &amp;lamps</translation>
    </message>
    <message>
        <source>Открыть виртуальную переднюю панель (lumora-panel) на имитации порта: её лампы горят, как горели бы лампы на порту, её кнопки нажимают кнопки передней панели. Панель закроется вместе с программой.</source>
        <translation>Open the virtual front panel (lumora-panel) on the simulated port: its lamps light as the lamps on the port would, its keys press the front-panel keys. The panel closes with the program.</translation>
    </message>
    <message>
        <source>Панель lumora-panel не запустилась: %1</source>
        <translation>The panel lumora-panel did not start: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Lumora</source>
        <translation>Lumora</translation>
    </message>
    <message>
        <source>Разрешить выходы</source>
        <translation>Enable outputs</translation>
    </message>
    <message>
        <source>Эффект</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>Бегущий огонь</source>
        <translation>Running light</translation>
    </message>
    <message>
        <source>Бегущая тень</source>
        <translation>Running shadow</translation>
    </message>
    <message>
        <source>Сдвоенный бегущий огонь</source>
        <translation>Double running light</translation>
    </message>
    <message>
        <source>Бегущий стробоскоп</source>
        <translation>Running strobe</translation>
    </message>
    <message>
        <source>Бегущий огонь с отражением</source>
        <translation>Running light with reflection</translation>
    </message>
    <message>
        <source>Заполнение</source>
        <translation>Filling</translation>
    </message>
    <message>
        <source>Случайное число</source>
        <translation>Random number</translation>
    </message>
    <message>
        <source>Случайный огонь</source>
        <translation>Random light</translation>
    </message>
    <message>
        <source>Случайный стробоскоп</source>
        <translation>Random strobe</translation>
    </message>
    <message>
        <source>Два бегущих огня</source>
        <translation>Two running lights</translation>
    </message>
    <message>
        <source>4 светят 4 бегущий огонь</source>
        <translation>4 lit, 4 running light</translation>
    </message>
    <message>
        <source>4 перемигиваются 4 бегущая тень</source>
        <translation>4 alternating, 4 running shadow</translation>
    </message>
    <message>
        <source>4 перемигиваются 4 бегущий огонь</source>
        <translation>4 alternating, 4 running light</translation>
    </message>
    <message>
        <source>2 не светят 6 бегущий огонь</source>
        <translation>2 dark, 6 running light</translation>
    </message>
    <message>
        <source>2 светят 6 бегущий огонь</source>
        <translation>2 lit, 6 running light</translation>
    </message>
    <message>
        <source>2 светят 6 не светят</source>
        <translation>2 lit, 6 dark</translation>
    </message>
    <message>
        <source>2 не светят 2 светят 4 не светят</source>
        <translation>2 dark, 2 lit, 4 dark</translation>
    </message>
    <message>
        <source>Все светят</source>
        <translation>All lit</translation>
    </message>
    <message>
        <source>2 светят 2 мигают 4 светят</source>
        <translation>2 lit, 2 blinking, 4 lit</translation>
    </message>
    <message>
        <source>&amp;Реверс</source>
        <translation>&amp;Reverse</translation>
    </message>
    <message>
        <source>Случайный &amp;эффект</source>
        <translation>Random &amp;effect</translation>
    </message>
    <message>
        <source>Случайный эффект</source>
        <translation>Random effect</translation>
    </message>
    <message>
        <source>Случайная &amp;задержка</source>
        <translation>Random &amp;delay</translation>
    </message>
    <message>
        <source>&quot;0&quot;</source>
        <translation>&quot;0&quot;</translation>
    </message>
    <message>
        <source>Стро&amp;боскоп</source>
        <translation>Stro&amp;be</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>&amp;Внешняя синхронизация</source>
        <translation>E&amp;xternal sync</translation>
    </message>
    <message>
        <source>&amp;Тактовый генератор</source>
        <translation>&amp;Clock generator</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Такт</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Задержка (x10 мc)</source>
        <translation>Delay (x10 ms)</translation>
    </message>
    <message>
        <source>min-max</source>
        <translation>min-max</translation>
    </message>
    <message>
        <source>Минимальная задержка</source>
        <translation>Minimum delay</translation>
    </message>
    <message>
        <source>Максимальная задержка</source>
        <translation>Maximum delay</translation>
    </message>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Справка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Настройки</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;О программе</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Выход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Сохранить настройки</source>
        <translation>&amp;Save settings</translation>
    </message>
    <message>
        <source>&amp;Автосохранение пры выходе</source>
        <translation>&amp;Autosave on exit</translation>
    </message>
    <message>
        <source>Плавающий мини&amp;дисплей</source>
        <translation>Floating mini &amp;display</translation>
    </message>
    <message>
        <source>&amp;Помощь</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Язык</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&lt;p&gt;Версия %1</source>
        <translation>&lt;p&gt;Version %1</translation>
    </message>
    <message>
        <source>&lt;p&gt;Програма предназначена для управления различными дискретнымми световыми устройствами через параллельный порт компьютера</source>
        <translation>&lt;p&gt;The program controls various discrete light devices through the computer&apos;s parallel port</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Установка 32-х разрядного драйвера&lt;/h2&gt;</source>
        <translation>&lt;h2&gt;Installing the 32-bit driver&lt;/h2&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Для 64-х разрядных систем порядок установки: </source>
        <translation>&lt;p&gt;For 64-bit systems, the installation procedure: </translation>
    </message>
    <message>
        <source>&lt;p&gt;Будет произведена установка 32-х разрядного драйвера</source>
        <translation>&lt;p&gt;The 32-bit driver will now be installed</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки</source>
        <translation>Could not save the settings</translation>
    </message>
    <message>
        <source>Минидисплей</source>
        <translation>Mini display</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Установка драйвера DLPortIO</source>
        <translation>Installing the DLPortIO driver</translation>
    </message>
    <message>
        <source>Порт недоступен: библиотека драйвера DLPortIO не найдена (%1)</source>
        <translation>Port unavailable: the DLPortIO driver library was not found (%1)</translation>
    </message>
    <message>
        <source>Порт недоступен: в библиотеке DLPortIO нет функции %1</source>
        <translation>Port unavailable: the DLPortIO library has no function %1</translation>
    </message>
    <message>
        <source>Порт недоступен: в библиотеке DLPortIO нет функций %1 и %2</source>
        <translation>Port unavailable: the DLPortIO library has neither %1 nor %2</translation>
    </message>
    <message>
        <source>Порт %1 недоступен: %2. Доступа к порту не будет до перезапуска программы.</source>
        <translation>Port %1 cannot be used: %2. There is no port access until the program is started again.</translation>
    </message>
    <message>
        <source>Настоящий порт %1 недоступен: %2. Играет имитация порта (%3).</source>
        <translation>The real port %1 cannot be used: %2. The simulated port plays (%3).</translation>
    </message>
    <message>
        <source>(сценарий ничего не вывел)</source>
        <translation>(the script wrote nothing)</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Доступ к параллельному порту через ppdev&lt;/h2&gt;</source>
        <translation>&lt;h2&gt;Access to the parallel port through ppdev&lt;/h2&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Будет запущен сценарий %1. Он запросит права администратора (pkexec) и:</source>
        <translation>&lt;p&gt;The script %1 will be run. It asks for administrator rights (pkexec) and:</translation>
    </message>
    <message>
        <source>&lt;ul&gt;&lt;li&gt;загрузит модуль ядра &lt;b&gt;ppdev&lt;/b&gt; сейчас и при каждой загрузке системы (/etc/modules-load.d/lumora-ppdev.conf);&lt;li&gt;добавит правило udev /etc/udev/rules.d/60-lumora-parport.rules: устройства /dev/parport* принадлежат группе &lt;b&gt;lp&lt;/b&gt; (права 0660);</source>
        <translation>&lt;ul&gt;&lt;li&gt;loads the kernel module &lt;b&gt;ppdev&lt;/b&gt; now and at every boot (/etc/modules-load.d/lumora-ppdev.conf);&lt;li&gt;adds the udev rule /etc/udev/rules.d/60-lumora-parport.rules: the devices /dev/parport* belong to the group &lt;b&gt;lp&lt;/b&gt; (mode 0660);</translation>
    </message>
    <message>
        <source>&lt;li&gt;добавит пользователя &lt;b&gt;%1&lt;/b&gt; в группу &lt;b&gt;lp&lt;/b&gt; (это вступает в силу после нового входа в систему).&lt;/ul&gt;</source>
        <translation>&lt;li&gt;adds the user &lt;b&gt;%1&lt;/b&gt; to the group &lt;b&gt;lp&lt;/b&gt; (this takes effect at the next login).&lt;/ul&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Подробнее: %1</source>
        <translation>&lt;p&gt;More: %1</translation>
    </message>
    <message>
        <source>&lt;p&gt;Начать установку?</source>
        <translation>&lt;p&gt;Start the installation?</translation>
    </message>
    <message>
        <source>Драйвер установлен.</source>
        <translation>The driver is installed.</translation>
    </message>
    <message>
        <source>Установка драйвера не удалась (код завершения %1).</source>
        <translation>The driver installation failed (exit status %1).</translation>
    </message>
    <message>
        <source>Установщик драйвера прерван.</source>
        <translation>The driver installer was cut short.</translation>
    </message>
    <message>
        <source>Не удалось запустить установщик драйвера %1: %2</source>
        <translation>The driver installer %1 could not be started: %2</translation>
    </message>
    <message>
        <source>Выбранный порт заиграет со следующего запуска программы</source>
        <translation>The chosen port plays from the next start of the program</translation>
    </message>
    <message>
        <source>не удалось сохранить настройки (%1)</source>
        <translation>the settings could not be saved (%1)</translation>
    </message>
    <message>
        <source>программа не знает, как запуститься снова</source>
        <translation>the program does not know how to start itself again</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Программа не перезапущена: %1. Выбранный порт заиграет со следующего запуска.</source>
        <translation>The program was not restarted: %1. The chosen port plays from the next start.</translation>
    </message>
    <message>
        <source>Установить &amp;драйвер</source>
        <translation>Install &amp;driver…</translation>
    </message>
    <message>
        <source>&amp;Порт</source>
        <translation>&amp;Port…</translation>
    </message>
    <message>
        <source>&amp;Редактор эффектов</source>
        <translation>&amp;Effect editor…</translation>
    </message>
    <message>
        <source>Файл не читается: %1</source>
        <translation>The file cannot be read: %1</translation>
    </message>
    <message>
        <source>Файл не удалён: %1</source>
        <translation>The file was not removed: %1</translation>
    </message>
    <message>
        <source>Параллельного порта нет: играет имитация порта (%1).</source>
        <translation>No parallel port: the simulated port plays (%1).</translation>
    </message>
    <message>
        <source>Лампа 1 (вывод 2 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 1 (pin 2 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 2 (вывод 3 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 2 (pin 3 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 3 (вывод 4 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 3 (pin 4 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 4 (вывод 5 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 4 (pin 5 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 5 (вывод 6 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 5 (pin 6 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 6 (вывод 7 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 6 (pin 7 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 7 (вывод 8 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 7 (pin 8 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Лампа 8 (вывод 9 порта): отмечена — может гореть, снята — не горит</source>
        <translation>Lamp 8 (pin 9 of the port): ticked, it may light; unticked, it stays dark</translation>
    </message>
    <message>
        <source>Шагов до следующей случайной смены эффекта</source>
        <translation>Steps left until the next random change of effect</translation>
    </message>
    <message>
        <source>Сменить эффект на следующем шаге: счётчик шагов в 0</source>
        <translation>Change the effect at the next step: the step count to 0</translation>
    </message>
    <message>
        <source>Загорается при каждом импульсе синхронизации</source>
        <translation>Lights up at each sync pulse</translation>
    </message>
    <message>
        <source>Случайная задержка: нижняя граница, в единицах 10 мс</source>
        <translation>Random delay: the lower bound, in units of 10 ms</translation>
    </message>
    <message>
        <source>Случайная задержка: верхняя граница, в единицах 10 мс</source>
        <translation>Random delay: the upper bound, in units of 10 ms</translation>
    </message>
</context>
<context>
    <name>OtherOutputForm</name>
    <message>
        <source>Выход:</source>
        <translation>Output:</translation>
    </message>
</context>
<context>
    <name>PanelWindow</name>
    <message>
        <source>Реверс</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>Задержка +</source>
        <translation>Delay +</translation>
    </message>
    <message>
        <source>Сброс задержки</source>
        <translation>Delay reset</translation>
    </message>
    <message>
        <source>Такт</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Эффект</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>Случайный эффект</source>
        <translation>Random effect</translation>
    </message>
    <message>
        <source>Внешняя синхронизация</source>
        <translation>External sync</translation>
    </message>
    <message>
        <source>Lumora — передняя панель</source>
        <translation>Lumora — front panel</translation>
    </message>
    <message>
        <source>Выходы (линии данных D0–D7)</source>
        <translation>Outputs (data lines D0–D7)</translation>
    </message>
    <message>
        <source>Выход %1 (линия D%2)</source>
        <translation>Output %1 (line D%2)</translation>
    </message>
    <message>
        <source>Индикаторы</source>
        <translation>Indicators</translation>
    </message>
    <message>
        <source>%1: горит при высоком уровне на линии. Короткий импульс держит лампу зажжённой не меньше 60 мс, чтобы его было видно.</source>
        <translation>%1: lit while its line is high. A short pulse keeps the lamp lit for at least 60 ms, so that it can be seen.</translation>
    </message>
    <message>
        <source>Клавиши</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>%1
[%2]</source>
        <translation>%1
[%2]</translation>
    </message>
    <message>
        <source>Нажата, пока держите кнопку мыши или клавишу %1</source>
        <translation>Held while you hold the mouse button or the key %1</translation>
    </message>
    <message>
        <source>Порт: %1 — программа пишет в порт</source>
        <translation>Port: %1 — a program is writing to the port</translation>
    </message>
    <message>
        <source>Порт: %1 — в порт никто не пишет</source>
        <translation>Port: %1 — nothing is writing to the port</translation>
    </message>
</context>
<context>
    <name>ParallelPortForm</name>
    <message>
        <source>Установить драйвер…</source>
        <translation>Install driver…</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>драйвер порта не нашёл ни одного параллельного порта</source>
        <translation>the port driver found no parallel port</translation>
    </message>
    <message>
        <source>драйвер порта не нашёл этот порт</source>
        <translation>the port driver did not find this port</translation>
    </message>
</context>
<context>
    <name>PortDialog</name>
    <message>
        <source>Запомнить выбор</source>
        <translation>Store choice</translation>
    </message>
    <message>
        <source>Перезапустить сейчас</source>
        <translation>Restart now</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>можно использовать</source>
        <translation>can be used</translation>
    </message>
    <message>
        <source>нельзя использовать: %1</source>
        <translation>cannot be used: %1</translation>
    </message>
    <message>
        <source>Сохранённый выбор: %1 (файл %2)</source>
        <translation>Stored choice: %1 (file %2)</translation>
    </message>
    <message>
        <source>Выбор не сохранён: драйвер выбирает выход сам (файл %1)</source>
        <translation>No choice stored: the driver chooses the output itself (file %1)</translation>
    </message>
    <message>
        <source>Задана переменная окружения DLPORTIO_PORT=%1: пока она задана, играет её выход, а не сохранённый выбор.</source>
        <translation>The environment variable DLPORTIO_PORT=%1 is set: while it is set, its output plays, not the stored choice.</translation>
    </message>
    <message>
        <source>Этот драйвер порта не умеет перечислять свои выходы и не может сохранить выбор выхода.</source>
        <translation>This port driver cannot list its outputs and cannot store a choice of output.</translation>
    </message>
    <message>
        <source>Драйвер порта не смог перечислить свои выходы.</source>
        <translation>The port driver could not list its outputs.</translation>
    </message>
    <message>
        <source>Драйвер порта не нашёл ни одного выхода.</source>
        <translation>The port driver found no output.</translation>
    </message>
    <message>
        <source>Выходы, которые видит драйвер порта. Этот драйвер не может сохранить выбор выхода.</source>
        <translation>The outputs the port driver sees. This driver cannot store a choice of output.</translation>
    </message>
    <message>
        <source>Этот драйвер порта не может сохранить выбор выхода.</source>
        <translation>This port driver cannot store a choice of output.</translation>
    </message>
    <message>
        <source>Выбор не сохранён: %1</source>
        <translation>The choice was not stored: %1</translation>
    </message>
    <message>
        <source>драйвер не сказал почему</source>
        <translation>the driver did not say why</translation>
    </message>
    <message>
        <source>Выбор %1 сохранён, но пока задана переменная окружения DLPORTIO_PORT, играет её выход, и после перезапуска тоже.</source>
        <translation>The choice %1 is stored, but while the environment variable DLPORTIO_PORT is set, its output plays, after a restart too.</translation>
    </message>
    <message>
        <source>Выбор %1 сохранён. Он заиграет при следующем запуске программы. Перезапустить программу сейчас?</source>
        <translation>The choice %1 is stored. It plays from the next start of the program. Restart the program now?</translation>
    </message>
    <message>
        <source>Сохранённый выбор %1 не используется: %2 (файл %3)</source>
        <translation>The stored choice %1 is not used: %2 (file %3)</translation>
    </message>
    <message>
        <source>Переменная окружения DLPORTIO_PORT=%1 задана, но не используется: %2.</source>
        <translation>The environment variable DLPORTIO_PORT=%1 is set but not used: %2.</translation>
    </message>
    <message>
        <source>Настройка:</source>
        <translation>Setting:</translation>
    </message>
    <message>
        <source>Параллельный порт</source>
        <translation>Parallel port</translation>
    </message>
    <message>
        <source>Имитация порта</source>
        <translation>Simulated port</translation>
    </message>
    <message>
        <source>Art-Net</source>
        <translation>Art-Net</translation>
    </message>
    <message>
        <source>sACN (E1.31)</source>
        <translation>sACN (E1.31)</translation>
    </message>
    <message>
        <source>USB-DMX</source>
        <translation>USB-DMX</translation>
    </message>
    <message>
        <source>Выход драйвера %1</source>
        <translation>Output of the driver %1</translation>
    </message>
    <message>
        <source>▶ играет сейчас</source>
        <translation>▶ playing now</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Отметьте выход, который должен играть; можно несколько.</source>
        <translation>Check the output that is to play; several may.</translation>
    </message>
    <message>
        <source>Этот драйвер порта не умеет перечислять свои выходы; настройте выход сами.</source>
        <translation>This port driver cannot list its outputs; set the output up yourself.</translation>
    </message>
    <message>
        <source>Выходы, которые видит драйвер порта. Отметьте те, что должны играть (можно несколько), настройте их и нажмите «Запомнить выбор»: выбор заиграет со следующего запуска программы.</source>
        <translation>The outputs the port driver sees. Check those that are to play (several may), set them up and press “Store choice”: the choice plays from the next start of the program.</translation>
    </message>
    <message>
        <source>Выбор %1 сохранён, но сейчас не заиграл: %2. Он заиграет при следующем запуске программы. Перезапустить программу сейчас?</source>
        <translation>The choice %1 is stored but does not play now: %2. It plays from the next start of the program. Restart the program now?</translation>
    </message>
    <message>
        <source>Выбор %1 сохранён и играет. После перезапуска, пока задана переменная окружения DLPORTIO_PORT, заиграет её выход.</source>
        <translation>The choice %1 is stored and plays. After a restart, while the environment variable DLPORTIO_PORT is set, its output plays.</translation>
    </message>
    <message>
        <source>Выбор %1 сохранён и играет.</source>
        <translation>The choice %1 is stored and plays.</translation>
    </message>
    <message>
        <source>Проверить выход</source>
        <translation>Test output</translation>
    </message>
    <message>
        <source>Восемь ламп этого выхода загораются по очереди, около двух секунд; на других выходах программа играет дальше</source>
        <translation>The eight lamps of this output light one after another, for about two seconds; the program plays on on the other outputs</translation>
    </message>
    <message>
        <source>Лампы %1 загораются по очереди…</source>
        <translation>The lamps of %1 light one after another…</translation>
    </message>
    <message>
        <source>Драйвер порта не умеет проверять выходы.</source>
        <translation>The port driver cannot test outputs.</translation>
    </message>
    <message>
        <source>Проверка %1 не удалась: %2</source>
        <translation>The test of %1 failed: %2</translation>
    </message>
    <message>
        <source>Лампы %1 загорелись по очереди, но на опрос Art-Net (ArtPoll) по адресу %2 никто не ответил: узел выключен, он в другой сети или это не узел Art-Net.</source>
        <translation>The lamps of %1 lit one after another, but nobody answered the Art-Net poll (ArtPoll) to %2: the node is off, on another network, or no Art-Net node.</translation>
    </message>
    <message>
        <source>Лампы %1 загорелись по очереди; на опрос Art-Net ответило узлов: %2.</source>
        <translation>The lamps of %1 lit one after another; nodes that answered the Art-Net poll: %2.</translation>
    </message>
    <message>
        <source>Лампы %1 загорелись по очереди.</source>
        <translation>The lamps of %1 lit one after another.</translation>
    </message>
    <message>
        <source>Выходы, которые видит драйвер порта. Отметьте те, что должны играть (можно несколько), настройте их и нажмите «Запомнить выбор»: выбор заиграет сразу и при следующих запусках программы.</source>
        <translation>The outputs the port driver sees. Check those that are to play (several may), set them up and press “Store choice”: the choice plays at once and at the next starts of the program.</translation>
    </message>
</context>
<context>
    <name>PortProblem</name>
    <message>
        <source>нет прав на устройство: добавьте пользователя в группу %1 и войдите в систему снова</source>
        <translation>no permission for the device: add the user to the group %1 and log in again</translation>
    </message>
    <message>
        <source>не загружен модуль ядра ppdev: выполните «sudo modprobe ppdev»</source>
        <translation>the ppdev kernel module is not loaded: run “sudo modprobe ppdev”</translation>
    </message>
    <message>
        <source>его держит %1; закройте эту программу</source>
        <translation>%1 holds it; close that program</translation>
    </message>
    <message>
        <source>такого устройства нет</source>
        <translation>there is no such device</translation>
    </message>
    <message>
        <source>не открывается: %1</source>
        <translation>it does not open: %1</translation>
    </message>
    <message>
        <source>система не отдаёт этот порт (это не параллельный порт, или его уже нет): %1</source>
        <translation>the system does not hand over this port (it is no parallel port, or it is gone): %1</translation>
    </message>
    <message>
        <source>файл %1 — ссылка, не обычный файл, чужой файл или файл, в который могут писать другие; программа его не трогает</source>
        <translation>the file %1 is a link, not a regular file, another user’s file or one that others may write; the program leaves it alone</translation>
    </message>
    <message>
        <source>файл %1 — не файл имитации порта этой версии; программа его не трогает</source>
        <translation>the file %1 is not a simulated port’s file of this version; the program leaves it alone</translation>
    </message>
    <message>
        <source>не хватает места для файла имитации порта</source>
        <translation>there is no room for the simulated port’s file</translation>
    </message>
    <message>
        <source>файл имитации порта укорочен (его обрезали, или файловая система переполнена)</source>
        <translation>the simulated port’s file was cut short (truncated, or its file system is full)</translation>
    </message>
    <message>
        <source>настройка неверна; её вид: %1</source>
        <translation>the setting is wrong; its form: %1</translation>
    </message>
    <message>
        <source>«%1» — не адрес IPv4 (например, 10.0.0.50 или 2.255.255.255); имена здесь не годятся</source>
        <translation>“%1” is not an IPv4 address (such as 10.0.0.50 or 2.255.255.255); names do not do here</translation>
    </message>
    <message>
        <source>система не даёт сокет UDP: %1</source>
        <translation>the system gives no UDP socket: %1</translation>
    </message>
    <message>
        <source>не включён ни один сетевой интерфейс</source>
        <translation>no network interface is up</translation>
    </message>
    <message>
        <source>ни один включённый сетевой интерфейс не передаёт групповую рассылку (multicast)</source>
        <translation>no network interface that is up takes multicast</translation>
    </message>
    <message>
        <source>не подключён ни один интерфейс USB-DMX на микросхеме FTDI</source>
        <translation>no FTDI-based USB-DMX interface is plugged in</translation>
    </message>
    <message>
        <source>%1 (или «Файл → Установить драйвер»)</source>
        <translation>%1 (or use “File → Install driver…”)</translation>
    </message>
    <message>
        <source>доступ к параллельному порту настраивает «Файл → Установить драйвер»</source>
        <translation>“File → Install driver…” sets up access to the parallel port</translation>
    </message>
</context>
<context>
    <name>RecoveryNote</name>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Throw away</translation>
    </message>
    <message>
        <source>Сбережены несохранённые эффекты:</source>
        <translation>Unsaved effects were kept:</translation>
    </message>
    <message>
        <source>Изменения эффектов, не сохранённые до конца прошлого запуска, сбережены в файле %1.
«Открыть» вернёт их в редактор эффектов несохранёнными; «Удалить» выбросит их.</source>
        <translation>Effect changes left unsaved when the last run ended were kept in the file %1.
“Open” brings them back into the effect editor, unsaved; “Throw away” drops them.</translation>
    </message>
    <message>
        <source>&amp;Открыть</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Вернуть изменения в редактор эффектов несохранёнными</source>
        <translation>Bring the changes back into the effect editor, unsaved</translation>
    </message>
    <message>
        <source>Выбросить изменения и их файл</source>
        <translation>Drop the changes and their file</translation>
    </message>
</context>
<context>
    <name>RemoteControls</name>
    <message>
        <source>Не удалось сохранить настройки удалённого управления</source>
        <translation>Could not save the remote control settings</translation>
    </message>
    <message>
        <source>Удалённое управление: с адреса %1 пять раз ввели неверный код; он ждёт %2 с.</source>
        <translation>Remote control: a wrong code was entered five times from %1; it waits %2 s.</translation>
    </message>
    <message>
        <source>Удалённое управление…</source>
        <translation>Remote control…</translation>
    </message>
    <message>
        <source>Удалённое управление: слишком много неверных кодов со всех адресов; коды не проверяются ещё %1 с.</source>
        <translation>Remote control: too many wrong codes from all addresses; no code is checked for another %1 s.</translation>
    </message>
    <message>
        <source>Пульт включён, подключено устройств: %1</source>
        <translation>Remote on, devices connected: %1</translation>
    </message>
    <message>
        <source>Пульт включён, только для этого компьютера</source>
        <translation>Remote on, for this computer only</translation>
    </message>
    <message>
        <source>Пульт включён</source>
        <translation>Remote on</translation>
    </message>
    <message>
        <source>Страница пульта: %1</source>
        <translation>Control page: %1</translation>
    </message>
</context>
<context>
    <name>RemoteDialog</name>
    <message>
        <source>Удалённое управление</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>Пульт в браузере телефона &amp;включён</source>
        <translation>Control from a phone&apos;s browser &amp;on</translation>
    </message>
    <message>
        <source>&amp;Порт:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>Адреса, на которых слушать</source>
        <translation>Addresses to listen on</translation>
    </message>
    <message>
        <source>Пока ни один не выбран, пульт доступен только с этого компьютера (127.0.0.1). Для телефона выберите адрес сети, в которой он находится.</source>
        <translation>While none is chosen, the page can only be reached from this computer (127.0.0.1). For a phone, choose the address on the phone&apos;s network.</translation>
    </message>
    <message>
        <source>Код для подключения</source>
        <translation>Pairing code</translation>
    </message>
    <message>
        <source>Подключённые устройства</source>
        <translation>Paired devices</translation>
    </message>
    <message>
        <source>Пока ни одного.</source>
        <translation>None yet.</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Подключено</source>
        <translation>Paired</translation>
    </message>
    <message>
        <source>Модуль удалённого управления (lumora-remote) не загружается, поэтому пульт в браузере недоступен. Шоу играет дальше как обычно.</source>
        <translation>The remote control module (lumora-remote) cannot be loaded, so the page for a browser is not available. The show plays on as usual.</translation>
    </message>
    <message>
        <source>Не слушает: %1</source>
        <translation>Not listening: %1</translation>
    </message>
    <message>
        <source>Выключено.</source>
        <translation>Off.</translation>
    </message>
    <message>
        <source>Страница пульта: %1</source>
        <translation>Control page: %1</translation>
    </message>
    <message>
        <source>Действует ещё %1:%2, один раз.</source>
        <translation>Valid for another %1:%2, once.</translation>
    </message>
    <message>
        <source>Забыть</source>
        <translation>Forget</translation>
    </message>
    <message>
        <source>Этот адрес (%1) открывается только на этом компьютере, не на телефоне. Чтобы подключить телефон, выберите выше адрес сети, в которой он находится.</source>
        <translation>This address (%1) opens only on this computer, not on a phone. To connect a phone, choose the address of its network above.</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>RemotePage</name>
    <message>
        <source>Lumora — пульт</source>
        <translation>Lumora — remote</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Подключить</source>
        <translation>Pair</translation>
    </message>
    <message>
        <source>Неверный или устаревший код.</source>
        <translation>Wrong or expired code.</translation>
    </message>
    <message>
        <source>Слишком много неверных попыток: подождите %1 с.</source>
        <translation>Too many wrong tries: wait %1 s.</translation>
    </message>
    <message>
        <source>Нет связи с программой.</source>
        <translation>No connection to the program.</translation>
    </message>
    <message>
        <source>Подключение…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Подключено</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Нет связи с программой…</source>
        <translation>No connection to the program…</translation>
    </message>
    <message>
        <source>Лампы</source>
        <translation>Lamps</translation>
    </message>
    <message>
        <source>Клавиши</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>Реверс</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>Случайный эффект</source>
        <translation>Random effect</translation>
    </message>
    <message>
        <source>Такт</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Внешняя синхронизация</source>
        <translation>External sync</translation>
    </message>
    <message>
        <source>Задержка +</source>
        <translation>Delay +</translation>
    </message>
    <message>
        <source>Сброс задержки</source>
        <translation>Delay reset</translation>
    </message>
    <message>
        <source>Эффект</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>Задержка</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>%1 мс</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Синхронизация по звуку</source>
        <translation>Sync to music</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Введите код, который показывает окно Lumora («Настройки → Удалённое управление…»), или код, который напечатала в терминале команда «lumora --remote».</source>
        <translation>Enter the code that the Lumora window shows (“Settings → Remote control…”), or the one that “lumora --remote” printed in its terminal.</translation>
    </message>
</context>
<context>
    <name>SacnForm</name>
    <message>
        <source>Групповая рассылка (multicast) вселенной</source>
        <translation>The universe’s multicast group</translation>
    </message>
    <message>
        <source>Одному приёмнику, по адресу:</source>
        <translation>One receiver, at the address:</translation>
    </message>
    <message>
        <source>например, 192.168.1.20</source>
        <translation>such as 192.168.1.20</translation>
    </message>
    <message>
        <source>Вселенная:</source>
        <translation>Universe:</translation>
    </message>
    <message>
        <source>Приоритет:</source>
        <translation>Priority:</translation>
    </message>
    <message>
        <source>Имя источника:</source>
        <translation>Source name:</translation>
    </message>
    <message>
        <source>введите адрес приёмника sACN</source>
        <translation>type the sACN receiver’s address</translation>
    </message>
    <message>
        <source>адрес приёмника должен быть адресом IPv4, например 192.168.1.20, а не «%1»</source>
        <translation>the receiver’s address must be an IPv4 address such as 192.168.1.20, not “%1”</translation>
    </message>
    <message>
        <source>группа %1</source>
        <translation>group %1</translation>
    </message>
</context>
<context>
    <name>SimulatedPortForm</name>
    <message>
        <source>Открыть панель</source>
        <translation>Open panel</translation>
    </message>
    <message>
        <source>Виртуальная передняя панель на этом файле: её кнопки нажимаются, её лампы горят</source>
        <translation>The virtual front panel on this file: its keys press, its lamps light</translation>
    </message>
    <message>
        <source>Файл:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>укажите файл имитации порта</source>
        <translation>name the simulated port’s file</translation>
    </message>
    <message>
        <source>путь к файлу должен быть полным, от корня: %1</source>
        <translation>the file’s path must be a full one, from the root: %1</translation>
    </message>
</context>
<context>
    <name>SoundSync</name>
    <message>
        <source>Синхронизация по звуку выключена: файл %1 не читается (%2)</source>
        <translation>Sync to music off: file %1 cannot be read (%2)</translation>
    </message>
    <message>
        <source>нет такого файла</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>это не файл</source>
        <translation>not a file</translation>
    </message>
    <message>
        <source>не звуковой файл или формат не поддерживается</source>
        <translation>not a sound file, or its format is not supported</translation>
    </message>
    <message>
        <source>%1 каналов, %2 Гц</source>
        <translation>%1 channels, %2 Hz</translation>
    </message>
    <message>
        <source>Синхронизация по звуку выключена: %1 (%2)</source>
        <translation>Sync to music off: %1 (%2)</translation>
    </message>
    <message>
        <source>нет звукового сервера</source>
        <translation>no sound server</translation>
    </message>
    <message>
        <source>запись не открывается</source>
        <translation>recording cannot be opened</translation>
    </message>
    <message>
        <source>вход пропал</source>
        <translation>the input is gone</translation>
    </message>
    <message>
        <source>Синхронизация по звуку выключена: вход «%1» %2</source>
        <translation>Sync to music off: input “%1” %2</translation>
    </message>
    <message>
        <source>не открывается</source>
        <translation>cannot be opened</translation>
    </message>
    <message>
        <source>пропал</source>
        <translation>is gone</translation>
    </message>
    <message>
        <source>не даёт звука</source>
        <translation>gives no sound</translation>
    </message>
    <message>
        <source>Звук компьютера: %1</source>
        <translation>Computer sound: %1</translation>
    </message>
    <message>
        <source>Звук компьютера</source>
        <translation>Computer sound</translation>
    </message>
    <message>
        <source>Синхронизация по звуку выключена: звуковой вход %1 не найден</source>
        <translation>Sync to music off: sound input %1 not found</translation>
    </message>
    <message>
        <source>Link: в системе нет сетевого интерфейса, других участников не будет; шаги идут в своём темпе</source>
        <translation>Link: this computer has no network interface, so no other peers can join; the steps keep their own tempo</translation>
    </message>
</context>
<context>
    <name>SoundSyncControls</name>
    <message>
        <source>Звук кончился: %1</source>
        <translation>The sound has ended: %1</translation>
    </message>
    <message>
        <source>Синхронизация по &amp;звуку…</source>
        <translation>Sync to &amp;music…</translation>
    </message>
    <message>
        <source>Отстучать такт</source>
        <translation>Tap the beat</translation>
    </message>
    <message>
        <source>Такт отстукивается, когда синхронизация включена и такт берётся из Link или из нажатий</source>
        <translation>Tapping sets the tempo when sync is on and the beat comes from Link or from taps</translation>
    </message>
    <message>
        <source>такого входа сейчас нет</source>
        <translation>no such input now</translation>
    </message>
</context>
<context>
    <name>SoundSyncDialog</name>
    <message>
        <source>Синхронизация по звуку</source>
        <translation>Sync to music</translation>
    </message>
    <message>
        <source>Шаг &amp;по такту музыки</source>
        <translation>&amp;Step on the beat of the music</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Каждая доля</source>
        <translation>Every beat</translation>
    </message>
    <message>
        <source>Каждая вторая доля</source>
        <translation>Every second beat</translation>
    </message>
    <message>
        <source>Каждый такт (4 доли)</source>
        <translation>Every bar (4 beats)</translation>
    </message>
    <message>
        <source>Шаги по такту идут, только когда включена «Внешняя синхронизация».</source>
        <translation>Steps on the beat come only while “External sync” is on.</translation>
    </message>
    <message>
        <source>Вход:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>Шаг:</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>Уровень:</source>
        <translation>Level:</translation>
    </message>
    <message>
        <source>Такт:</source>
        <translation>Beat:</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>Файл: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>%1 (нет сейчас)</source>
        <translation>%1 (not there now)</translation>
    </message>
    <message>
        <source>— уд/мин</source>
        <translation>— BPM</translation>
    </message>
    <message>
        <source>выключена</source>
        <translation>off</translation>
    </message>
    <message>
        <source>%1 уд/мин</source>
        <translation>%1 BPM</translation>
    </message>
    <message>
        <source>слушаю, такта нет</source>
        <translation>listening, no beat</translation>
    </message>
    <message>
        <source>шаг за ударами</source>
        <translation>following the hits</translation>
    </message>
    <message>
        <source>в такт</source>
        <translation>on the beat</translation>
    </message>
    <message>
        <source>ровный такт не найден</source>
        <translation>no steady beat found</translation>
    </message>
    <message>
        <source>Модуль синхронизации со звуком не найден: %1</source>
        <translation>Sync to music module not found: %1</translation>
    </message>
    <message>
        <source>Звук со входа</source>
        <translation>Sound input</translation>
    </message>
    <message>
        <source>Ableton Link (сеть)</source>
        <translation>Ableton Link (network)</translation>
    </message>
    <message>
        <source>Нажатия (Tap)</source>
        <translation>Taps</translation>
    </message>
    <message>
        <source> уд/мин</source>
        <translation> BPM</translation>
    </message>
    <message>
        <source>Отстучать (T)</source>
        <translation>Tap (T)</translation>
    </message>
    <message>
        <source>Источник такта:</source>
        <translation>Beat source:</translation>
    </message>
    <message>
        <source>Темп:</source>
        <translation>Tempo:</translation>
    </message>
    <message>
        <source>участников Link: %1</source>
        <translation>Link peers: %1</translation>
    </message>
    <message>
        <source>нет участников Link</source>
        <translation>no Link peers</translation>
    </message>
    <message>
        <source>шаг по нажатиям</source>
        <translation>stepping on the taps</translation>
    </message>
    <message>
        <source>отстучите такт: три нажатия или больше</source>
        <translation>tap the beat: three taps or more</translation>
    </message>
    <message>
        <source>Включить</source>
        <translation>Switch on</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>темп сессии вне 20–999 уд/мин</source>
        <translation>the session’s tempo is outside 20–999 BPM</translation>
    </message>
    <message>
        <source>доля сессии стоит на месте</source>
        <translation>the session’s beat stands still</translation>
    </message>
    <message>
        <source>доля сессии скачет</source>
        <translation>the session’s beat jumps</translation>
    </message>
    <message>
        <source>Link: %1 — шаги идут в последнем верном темпе</source>
        <translation>Link: %1 — the steps run on at the last good tempo</translation>
    </message>
    <message>
        <source>Синхронизация выключилась: %1 (вход «%2»)</source>
        <translation>Sync went off: %1 (input “%2”)</translation>
    </message>
    <message>
        <source>удары слышны, но шагов нет: «Внешняя синхронизация» выключена</source>
        <translation>hits are heard, but nothing steps: “External sync” is off</translation>
    </message>
    <message>
        <source>такт отстучан, но шагов нет: «Внешняя синхронизация» выключена</source>
        <translation>the beat is tapped, but nothing steps: “External sync” is off</translation>
    </message>
</context>
<context>
    <name>UsbDmxForm</name>
    <message>
        <source>Интерфейс:</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>не подключён ни один интерфейс USB-DMX на микросхеме FTDI</source>
        <translation>no FTDI-based USB-DMX interface is plugged in</translation>
    </message>
    <message>
        <source>этот интерфейс сейчас не подключён</source>
        <translation>this interface is not plugged in now</translation>
    </message>
    <message>
        <source>серийный номер %1</source>
        <translation>serial %1</translation>
    </message>
</context>
<context>
    <name>WiringDiagram</name>
    <message>
        <source>Подключение ламп, клавиш и индикаторов к порту LPT</source>
        <translation>Wiring lamps, keys and indicators to the LPT port</translation>
    </message>
    <message>
        <source>Разъём LPT (DB-25)</source>
        <translation>LPT connector (DB-25)</translation>
    </message>
    <message>
        <source>Реверс</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>Эффект</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>Задержка +</source>
        <translation>Delay +</translation>
    </message>
    <message>
        <source>Сброс задержки</source>
        <translation>Delay reset</translation>
    </message>
    <message>
        <source>Такт</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Клавиша замыкает свой вывод</source>
        <translation>Each key pulls its pin</translation>
    </message>
    <message>
        <source>на землю (GND).</source>
        <translation>to ground (GND).</translation>
    </message>
    <message>
        <source>Силовые ключи</source>
        <translation>Driver stages</translation>
    </message>
    <message>
        <source>(транзистор, реле или</source>
        <translation>(transistor, relay or</translation>
    </message>
    <message>
        <source>твердотельное реле)</source>
        <translation>solid-state relay)</translation>
    </message>
    <message>
        <source>и питание ламп</source>
        <translation>and the lamp supply</translation>
    </message>
    <message>
        <source>Лампа 1</source>
        <translation>Lamp 1</translation>
    </message>
    <message>
        <source>Лампа 2</source>
        <translation>Lamp 2</translation>
    </message>
    <message>
        <source>Лампа 3</source>
        <translation>Lamp 3</translation>
    </message>
    <message>
        <source>Лампа 4</source>
        <translation>Lamp 4</translation>
    </message>
    <message>
        <source>Лампа 5</source>
        <translation>Lamp 5</translation>
    </message>
    <message>
        <source>Лампа 6</source>
        <translation>Lamp 6</translation>
    </message>
    <message>
        <source>Лампа 7</source>
        <translation>Lamp 7</translation>
    </message>
    <message>
        <source>Лампа 8</source>
        <translation>Lamp 8</translation>
    </message>
    <message>
        <source>Случайный эффект</source>
        <translation>Random effect</translation>
    </message>
    <message>
        <source>Такт (синхроимпульс)</source>
        <translation>Sync pulse</translation>
    </message>
    <message>
        <source>Внешняя синхронизация</source>
        <translation>External sync</translation>
    </message>
    <message>
        <source>1 кОм</source>
        <translation>1 kΩ</translation>
    </message>
    <message>
        <source>общий провод (земля)</source>
        <translation>common ground</translation>
    </message>
    <message>
        <source>Внимание!</source>
        <translation>Warning!</translation>
    </message>
    <message>
        <source>Лампы — только через силовой ключ:</source>
        <translation>Lamps only through a driver stage:</translation>
    </message>
    <message>
        <source>транзистор, реле или твердотельное реле.</source>
        <translation>a transistor, a relay or a solid-state relay.</translation>
    </message>
    <message>
        <source>Никогда не подключайте лампу</source>
        <translation>Never connect a lamp</translation>
    </message>
    <message>
        <source>прямо к выводу порта.</source>
        <translation>directly to a port pin.</translation>
    </message>
</context>
<context>
    <name>lumora-panel</name>
    <message>
        <source>непонятный аргумент &quot;%1&quot;</source>
        <translation>unknown argument &quot;%1&quot;</translation>
    </message>
    <message>
        <source>порт — настоящее устройство %1: к нему подключают настоящую панель. Эта панель работает только с имитацией порта (--port sim или --port sim:/путь)</source>
        <translation>the port is the real device %1: a real panel is wired to it. This panel works only with the simulated port (--port sim or --port sim:/path)</translation>
    </message>
    <message>
        <source>имитация порта недоступна: %1</source>
        <translation>the simulated port is unavailable: %1</translation>
    </message>
    <message>
        <source>использование: lumora-panel [--port sim|sim:/путь] [--print-port] [--check-display]
  --port         имитация порта, к которой подключить панель; без него панель берёт
                 порт, который выбрала бы библиотека драйвера (DLPORTIO_PORT, затем
                 ~/.config/DLPortIO/port.conf, затем /dev/parportN, затем sim)
  --print-port   только напечатать этот порт (sim:/путь или /dev/parportN) и выйти
  --check-display  только проверить, отвечает ли дисплей, и выйти; если нет, сказать
                   почему и выйти с кодом 1
Параметры Qt (-platform, -display, -geometry, -qwindowgeometry, -style, -stylesheet)
передаются Qt.
</source>
        <translation>usage: lumora-panel [--port sim|sim:/path] [--print-port] [--check-display]
  --port         the simulated port to connect the panel to; without it the panel takes
                 the port that the driver library would choose (DLPORTIO_PORT, then
                 ~/.config/DLPortIO/port.conf, then /dev/parportN, then sim)
  --print-port   only print that port (sim:/path or /dev/parportN) and exit
  --check-display  only check whether a display answers, and exit; if none does, say
                   why and exit with status 1
Qt options (-platform, -display, -geometry, -qwindowgeometry, -style, -stylesheet)
are passed on to Qt.
</translation>
    </message>
    <message>
        <source>%1: панели нужен экран; лампы в терминале показывает lumora-port watch</source>
        <translation>%1: the panel needs a screen; lumora-port watch shows the lamps in a terminal</translation>
    </message>
</context>
<context>
    <name>lumora-port</name>
    <message>
        <source>использование: lumora-port [--port sim|sim:/путь] КОМАНДА [ПАРАМЕТРЫ]
  show                              регистры, лампы, линии индикаторов и кнопка
  press KEY [--hold MS]             держать кнопку передней панели MS мс (по умолчанию
                                    100); KEY: reverse, delay-up, delay-reset, sync, effect
  log [--seconds S] [--all]         печатать каждую запись в регистр данных (с --all — во
                                    все регистры) как &lt;t_ns&gt; &lt;адрес&gt; &lt;значение&gt;, S с или
                                    до Ctrl+C
  watch                             перерисовывать лампы и индикаторы до Ctrl+C; в
                                    терминале клавиши 1-5 нажимают кнопки передней панели
                                    (кнопка держится, пока держат клавишу, где терминал
                                    сообщает об отпускании клавиш, иначе нажатие 150 мс),
                                    Shift+цифра — долгое нажатие (2 с)
--port может стоять до или после команды. Без него порт выбирается так, как его выбирает
библиотека драйвера (DLPORTIO_PORT, затем ~/.config/DLPortIO/port.conf, ...).
Работает только с имитацией порта.
</source>
        <translation>usage: lumora-port [--port sim|sim:/path] COMMAND [OPTIONS]
  show                              the registers, lamps, indicator lines and key
  press KEY [--hold MS]             hold a front-panel key for MS ms (default 100);
                                    KEY: reverse, delay-up, delay-reset, sync, effect
  log [--seconds S] [--all]         print each data write (all registers with --all)
                                    as &lt;t_ns&gt; &lt;address&gt; &lt;value&gt;, for S s or until Ctrl+C
  watch                             redraw the lamps and indicators until Ctrl+C; in a
                                    terminal the keys 1-5 press the front-panel keys
                                    (held while held where the terminal reports key
                                    releases, else a tap of 150 ms), Shift+digit for
                                    the long press (2 s)
--port may stand before or after the command. Without it, the port is chosen as the
driver library chooses it (DLPORTIO_PORT, then ~/.config/DLPortIO/port.conf, ...).
Works on the simulated port only.
</translation>
    </message>
    <message>
        <source>Команды для других выходов библиотеки:
  outputs                           все выходы, которые библиотека драйвера может
                                    использовать сейчас, и тот, который она выбрала бы
  dmx --listen artnet|sacn [--universe U] [--seconds S] [--udp-port N]
                                    принимать Art-Net или sACN (E1.31) на этом компьютере
                                    и печатать первые шестнадцать уровней каждого кадра,
                                    S с или до Ctrl+C; с --universe только вселенную U
                                    (Art-Net 0..32767, sACN 1..63999; sACN входит в
                                    группу рассылки U, без него — вселенной 1); порт UDP N
                                    вместо 6454 (Art-Net) или 5568 (sACN)
  discover artnet [--seconds S] [--to ADDRESS]
                                    опросить узлы Art-Net (ArtPoll) и напечатать по
                                    строке на каждый, ответивший за S с (по умолчанию 3,
                                    не больше 60): его адрес, «краткое имя», «полное имя»
                                    и вселенные (Port-Address) его выходов; на
                                    широковещательный адрес каждого включённого сетевого
                                    интерфейса или только на ADDRESS[:PORT] (узел или
                                    широковещательный адрес)
Настройки порта библиотеки драйвера (DLPORTIO_PORT или port= в ~/.config/DLPortIO/port.conf):
  sim, sim:/путь, /dev/parportN     имитация порта, настоящий параллельный порт
  artnet:HOST[:PORT][?universe=U&amp;channel=C&amp;level=L&amp;indicators=1]
                                    ArtDmx на HOST (адрес IPv4 или широковещательный
                                    адрес, например 2.255.255.255); PORT 6454; U —
                                    Port-Address 0..32767, по умолчанию 0
  sacn:HOST[:PORT][?universe=U&amp;channel=C&amp;level=L&amp;priority=P&amp;indicators=1]
                                    E1.31 на HOST; PORT 5568; U 1..63999, по умолчанию 1;
                                    P 0..200, по умолчанию 100
  sacn:multicast[:PORT][?...]       E1.31 в группу 239.255.(U&gt;&gt;8).(U&amp;255) вселенной U;
                                    остальное как у sacn:HOST
  dmxusb:/dev/ttyUSBn[?channel=C&amp;level=L&amp;indicators=1]
                                    интерфейс USB-DMX на микросхеме FTDI (вроде Open DMX)
  OUTPUT+OUTPUT...                  несколько сразу, например sim+artnet:10.0.0.50?universe=3;
                                    кнопки берутся с первого выхода, у которого они есть
  Лампа i — канал DMX C+i-1 (C 1..505, по умолчанию 1); горящая лампа шлёт уровень L
  (1..255, по умолчанию 255), тёмная — 0; indicators=1 добавляет четыре линии
  индикаторов на каналах C+8..C+11.
</source>
        <translation>Commands for the library&apos;s other outputs:
  outputs                           every output the driver library can use now, and the one
                                    it would choose
  dmx --listen artnet|sacn [--universe U] [--seconds S] [--udp-port N]
                                    receive Art-Net or sACN (E1.31) on this computer and print
                                    the first sixteen levels of each frame, for S s or until
                                    Ctrl+C; only universe U with --universe (Art-Net 0..32767,
                                    sACN 1..63999; sACN joins U&apos;s multicast group, universe
                                    1&apos;s without it); UDP port N instead of 6454 (Art-Net) or
                                    5568 (sACN)
  discover artnet [--seconds S] [--to ADDRESS]
                                    poll the Art-Net nodes (ArtPoll) and print one line for
                                    each that answers within S s (default 3, at most 60):
                                    its address, &quot;short name&quot;, &quot;long name&quot; and the
                                    universes (Port-Addresses) of its outputs; to the
                                    broadcast address of every network interface that is
                                    up, or to ADDRESS[:PORT] only (a node or a broadcast
                                    address)
Port settings of the driver library (DLPORTIO_PORT, or port= in ~/.config/DLPortIO/port.conf):
  sim, sim:/path, /dev/parportN     the simulated port, a real parallel port
  artnet:HOST[:PORT][?universe=U&amp;channel=C&amp;level=L&amp;indicators=1]
                                    ArtDmx to HOST (an IPv4 address, or a broadcast address
                                    such as 2.255.255.255); PORT 6454; U the Port-Address
                                    0..32767, 0 by default
  sacn:HOST[:PORT][?universe=U&amp;channel=C&amp;level=L&amp;priority=P&amp;indicators=1]
                                    E1.31 to HOST; PORT 5568; U 1..63999, 1 by default;
                                    P 0..200, 100 by default
  sacn:multicast[:PORT][?...]       E1.31 to the group 239.255.(U&gt;&gt;8).(U&amp;255) of universe U;
                                    the rest as for sacn:HOST
  dmxusb:/dev/ttyUSBn[?channel=C&amp;level=L&amp;indicators=1]
                                    an FTDI USB-DMX interface (Open DMX kind)
  OUTPUT+OUTPUT...                  several at once, e.g. sim+artnet:10.0.0.50?universe=3;
                                    the keys come from the first output that has them
  Lamp i is DMX channel C+i-1 (C 1..505, 1 by default); lit sends level L (1..255, 255
  by default), dark 0; indicators=1 adds the four indicator lines on C+8..C+11.
</translation>
    </message>
</context>
</TS>
