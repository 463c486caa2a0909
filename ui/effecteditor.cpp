#include "ui/effecteditor.h"

#include "engine/generators.h"
#include "engine/sharedstate.h"
#include "settings/effectsfile.h"
#include "ui/effectcatalog.h"
#include "ui/effecteditcommands.h"
#include "ui/effecteditmodel.h"
#include "ui/effectgrid.h"
#include "ui/effectpreview.h"
#include "ui/effecttransfer.h"
#include "ui/lamprow.h"
#include "ui/stepedits.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int newEffectSteps = 8;

QPushButton *button(const char *objectName, QWidget *parent)
{
    auto *made = new QPushButton(parent);
    made->setObjectName(QLatin1String(objectName));
    // Enter in the name field must not press a button.
    made->setAutoDefault(false);
    return made;
}

// A button that shows and triggers action, in words.
QToolButton *actionButton(QAction *action, const char *objectName, QWidget *parent)
{
    auto *made = new QToolButton(parent);
    made->setObjectName(QLatin1String(objectName));
    made->setDefaultAction(action);
    made->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return made;
}

QString problemText(EffectProblem problem)
{
    switch (problem) {
    case EffectProblem::BlankName: return EffectEditor::tr("У эффекта должно быть имя.");
    case EffectProblem::DuplicateName: return EffectEditor::tr("Эффект с таким именем уже есть.");
    case EffectProblem::NoSteps: return EffectEditor::tr("У эффекта нет ни одного шага.");
    case EffectProblem::TooManySteps: return EffectEditor::tr("У эффекта больше 255 шагов.");
    case EffectProblem::None: break;
    }
    return QString();
}

QString title()
{
    return EffectEditor::tr("Редактор эффектов");
}

// A command's text is its source; see effecteditcommands.h.
QString commandText(const QString &source)
{
    return EffectEditor::tr(source.toUtf8().constData());
}

} // namespace

EffectEditor::EffectEditor(EffectCatalog *catalog, SharedState &shared, QWidget *parent)
    : QDialog(parent), catalog(catalog), shared(shared), model(new EffectEditModel(this)), undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("effectEditor"));
    buildWidgets();
    connectModel();
    model->reset(catalog->userEffects());
    chooseEffect(qBound(0, shared.effectIndex.load(), builtInEffectCount + model->count() - 1));
    retranslate();
    // The title's "*" says that there is unsaved work.
    connect(undo, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    // The form names the built-in effects; it is renamed at a language switch.
    connect(catalog, &EffectCatalog::builtInNamesChanged, this, &EffectEditor::showBuiltInNames);
    // The keys of the grid work as soon as the editor opens.
    gridScroll->setFocus();
}

void EffectEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void EffectEditor::retranslate()
{
    setWindowTitle(title() + QStringLiteral("[*]"));
    newButton->setText(tr("Новый"));
    copyButton->setText(tr("Копировать как новый"));
    deleteButton->setText(tr("Удалить"));
    importButton->setText(tr("Импорт…"));
    exportButton->setText(tr("Экспорт…"));
    nameLabel->setText(tr("Имя:"));
    addStepButton->setText(tr("Добавить шаг"));
    duplicateStepButton->setText(tr("Дублировать шаг"));
    removeStepButton->setText(tr("Удалить шаг"));
    stepUpButton->setText(tr("Шаг выше"));
    stepDownButton->setText(tr("Шаг ниже"));
    previewButton->setText(tr("Просмотр"));
    playButton->setText(tr("Играть"));
    saveButton->setText(tr("Сохранить"));
    closeButton->setText(tr("Закрыть"));
    showUndoTexts();
    showBuiltInNames();
    if (messageText)
        messageLabel->setText(messageText());
}

// In place, so that the chosen effect and the grid stay as they are.
void EffectEditor::showBuiltInNames()
{
    for (int slot = 0; slot < builtInEffectCount && slot < effectList->count(); ++slot) {
        QListWidgetItem *item = effectList->item(slot);
        item->setText(effectName(slot));
        item->setToolTip(tr("Встроенный эффект: только просмотр"));
    }
    const int slot = currentEffect();
    if (slot >= 0 && slot < builtInEffectCount)
        nameEdit->setText(effectName(slot));
}

void EffectEditor::showUndoTexts()
{
    const QString undoing = undo->undoText();
    undoAction->setText(undoing.isEmpty() ? tr("Отменить") : tr("Отменить: %1").arg(commandText(undoing)));
    const QString redoing = undo->redoText();
    redoAction->setText(redoing.isEmpty() ? tr("Повторить") : tr("Повторить: %1").arg(commandText(redoing)));
}

EffectEditor::~EffectEditor() = default;

void EffectEditor::buildWidgets()
{
    effectList = new QListWidget(this);
    effectList->setObjectName(QStringLiteral("effectList"));
    effectList->setMinimumWidth(260);
    newButton = button("newEffectButton", this);
    copyButton = button("copyEffectButton", this);
    deleteButton = button("deleteEffectButton", this);
    importButton = button("importButton", this);
    exportButton = button("exportButton", this);

    auto *listButtons = new QGridLayout;
    listButtons->addWidget(newButton, 0, 0);
    listButtons->addWidget(copyButton, 0, 1);
    listButtons->addWidget(deleteButton, 1, 0);
    listButtons->addWidget(importButton, 2, 0);
    listButtons->addWidget(exportButton, 2, 1);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(effectList, 1);
    listColumn->addLayout(listButtons);

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    auto *nameRow = new QHBoxLayout;
    nameLabel = new QLabel(this);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameEdit, 1);

    grid = new EffectGrid(this);
    grid->setObjectName(QStringLiteral("effectGrid"));
    gridScroll = new QScrollArea(this);
    gridScroll->setWidget(grid);
    gridScroll->setWidgetResizable(false);
    gridScroll->setMinimumSize(grid->sizeHint().width() + 24, 260);
    gridScroll->setFocusProxy(grid);

    addStepButton = button("addStepButton", this);
    duplicateStepButton = button("duplicateStepButton", this);
    removeStepButton = button("removeStepButton", this);
    stepUpButton = button("stepUpButton", this);
    stepDownButton = button("stepDownButton", this);
    auto *stepButtons = new QVBoxLayout;
    for (QPushButton *stepButton : {addStepButton, duplicateStepButton, removeStepButton, stepUpButton, stepDownButton})
        stepButtons->addWidget(stepButton);
    stepButtons->addStretch(1);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(gridScroll, 1);
    gridRow->addLayout(stepButtons);

    previewLamps = new LampRow(this);
    previewLamps->setObjectName(QStringLiteral("previewLamps"));
    preview = new EffectPreview(previewLamps, shared, this);
    previewButton = button("previewButton", this);
    previewButton->setCheckable(true);
    playButton = button("playButton", this);
    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(previewLamps);
    previewRow->addWidget(previewButton);
    previewRow->addStretch(1);
    previewRow->addWidget(playButton);

    auto *editColumn = new QVBoxLayout;
    editColumn->addLayout(nameRow);
    editColumn->addLayout(gridRow, 1);
    editColumn->addLayout(previewRow);

    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    // Names and problems come from files anyone may have written: never markup.
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);

    // Not QUndoStack's own actions: theirs keep the language they were made in.
    undoAction = new QAction(this);
    undoAction->setShortcuts(QKeySequence::Undo);
    undoAction->setEnabled(false);
    redoAction = new QAction(this);
    redoAction->setShortcuts(QKeySequence::Redo);
    redoAction->setEnabled(false);
    connect(undoAction, &QAction::triggered, undo, &QUndoStack::undo);
    connect(redoAction, &QAction::triggered, undo, &QUndoStack::redo);
    connect(undo, &QUndoStack::canUndoChanged, undoAction, &QAction::setEnabled);
    connect(undo, &QUndoStack::canRedoChanged, redoAction, &QAction::setEnabled);
    connect(undo, &QUndoStack::undoTextChanged, this, &EffectEditor::showUndoTexts);
    connect(undo, &QUndoStack::redoTextChanged, this, &EffectEditor::showUndoTexts);
    addAction(undoAction);
    addAction(redoAction);
    QToolButton *undoButton = actionButton(undoAction, "undoButton", this);
    QToolButton *redoButton = actionButton(redoAction, "redoButton", this);
    saveButton = button("saveButton", this);
    closeButton = button("closeButton", this);
    auto *bottomRow = new QHBoxLayout;
    bottomRow->addWidget(undoButton);
    bottomRow->addWidget(redoButton);
    bottomRow->addWidget(messageLabel, 1);
    bottomRow->addWidget(saveButton);
    bottomRow->addWidget(closeButton);

    auto *columns = new QHBoxLayout;
    columns->addLayout(listColumn);
    columns->addLayout(editColumn, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottomRow);

    connect(effectList, &QListWidget::currentRowChanged, this, &EffectEditor::showChosenEffect);
    connect(newButton, &QPushButton::clicked, this, &EffectEditor::addEffect);
    connect(copyButton, &QPushButton::clicked, this, &EffectEditor::copyEffect);
    connect(deleteButton, &QPushButton::clicked, this, &EffectEditor::deleteEffect);
    connect(importButton, &QPushButton::clicked, this, &EffectEditor::importChosen);
    connect(exportButton, &QPushButton::clicked, this, &EffectEditor::exportChosen);
    connect(addStepButton, &QPushButton::clicked, this, &EffectEditor::addStep);
    connect(duplicateStepButton, &QPushButton::clicked, this, &EffectEditor::duplicateStep);
    connect(removeStepButton, &QPushButton::clicked, this, &EffectEditor::removeStep);
    connect(stepUpButton, &QPushButton::clicked, this, [this] { moveStep(-1); });
    connect(stepDownButton, &QPushButton::clicked, this, [this] { moveStep(1); });
    connect(previewButton, &QPushButton::toggled, this, &EffectEditor::togglePreview);
    connect(playButton, &QPushButton::clicked, this, &EffectEditor::play);
    connect(saveButton, &QPushButton::clicked, this, &EffectEditor::save);
    connect(closeButton, &QPushButton::clicked, this, &EffectEditor::close);

    connect(nameEdit, &QLineEdit::textEdited, this, [this](const QString &name) {
        const int index = chosenUserEffect();
        if (index >= 0)
            undo->push(new RenameCommand(model, index, model->effect(index).name, name));
    });
    connect(grid, &EffectGrid::paintRequested, this, &EffectEditor::paintCells);
    connect(grid, &EffectGrid::insertStepRequested, this, &EffectEditor::addStep);
    connect(grid, &EffectGrid::duplicateStepRequested, this, &EffectEditor::duplicateStep);
    connect(grid, &EffectGrid::removeStepRequested, this, &EffectEditor::removeStep);
    connect(grid, &EffectGrid::moveStepRequested, this, &EffectEditor::moveStep);
    connect(grid, &EffectGrid::currentMoved, this, [this] {
        const QRect cell = grid->cellRect({grid->currentLamp(), grid->currentStep()});
        gridScroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width(), cell.height());
        updateButtons();
    });
}

void EffectEditor::connectModel()
{
    connect(model, &EffectEditModel::stepsChanged, this, [this](int index, int cursorStep) {
        if (index != chosenUserEffect()) {
            chooseEffect(UserEffects::firstSlot + index);
        } else {
            grid->setSteps(model->effect(index).steps);
            preview->setSteps(model->effect(index).steps);
        }
        grid->setCurrent(cursorStep, grid->currentLamp());
        updateButtons();
    });
    connect(model, &EffectEditModel::nameChanged, this, [this](int index) {
        const QString &name = model->effect(index).name;
        effectList->item(UserEffects::firstSlot + index)->setText(name);
        if (index != chosenUserEffect())
            chooseEffect(UserEffects::firstSlot + index);
        else if (nameEdit->text() != name)
            nameEdit->setText(name);
        showNameProblem();
    });
    connect(model, &EffectEditModel::listChanged, this, [this](int current) {
        showEffectList(current >= 0 ? UserEffects::firstSlot + current : currentEffect());
    });
}

int EffectEditor::currentEffect() const
{
    return effectList->currentRow();
}

void EffectEditor::chooseEffect(int slot)
{
    effectList->setCurrentRow(slot);
}

QString EffectEditor::message() const
{
    return messageLabel->text();
}

int EffectEditor::chosenUserEffect() const
{
    const int index = currentEffect() - UserEffects::firstSlot;
    return index >= 0 && index < model->count() ? index : -1;
}

QString EffectEditor::effectName(int slot) const
{
    if (slot < UserEffects::firstSlot)
        return catalog->builtInNames().value(slot);
    return model->effect(slot - UserEffects::firstSlot).name;
}

std::vector<std::uint8_t> EffectEditor::effectSteps(int slot) const
{
    if (slot >= UserEffects::firstSlot)
        return model->effect(slot - UserEffects::firstSlot).steps;
    std::vector<std::uint8_t> steps;
    for (int position = 1; position <= builtInEffectTable.stepCount(slot); ++position)
        steps.push_back(static_cast<std::uint8_t>(builtInEffectTable.element(slot, position)));
    return steps;
}

void EffectEditor::showEffectList(int currentSlot)
{
    {
        const QSignalBlocker blocker(effectList);
        effectList->clear();
        for (int slot = 0; slot < builtInEffectCount; ++slot) {
            auto *item = new QListWidgetItem(effectName(slot), effectList);
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setToolTip(tr("Встроенный эффект: только просмотр"));
        }
        for (int index = 0; index < model->count(); ++index)
            effectList->addItem(model->effect(index).name);
        effectList->setCurrentRow(qBound(0, currentSlot, effectList->count() - 1));
    }
    showChosenEffect();
}

void EffectEditor::showChosenEffect()
{
    const int slot = currentEffect();
    if (slot < 0)
        return;
    const bool builtIn = chosenUserEffect() < 0;
    nameEdit->setText(effectName(slot));
    nameEdit->setReadOnly(builtIn);
    grid->setReadOnly(builtIn);
    const std::vector<std::uint8_t> steps = effectSteps(slot);
    grid->setSteps(steps);
    if (isGeneratedEffect(slot))
        preview->setGenerated(slot);
    else
        preview->setSteps(steps);

    if (isGeneratedEffect(slot))
        showMessage([] { return tr("Встроенный эффект: его шаги выбираются случайно, скопировать их нельзя."); });
    else if (builtIn)
        showMessage([] { return tr("Встроенный эффект не изменяется; «Копировать как новый» даёт изменяемую копию."); });
    else
        showNameProblem();
    updateButtons();
}

void EffectEditor::showNameProblem()
{
    const int index = chosenUserEffect();
    if (index < 0)
        return;
    const EffectProblem problem = nameProblem(model->effects(), model->effect(index).name, index);
    showMessage([problem] { return problemText(problem); });
}

void EffectEditor::showMessage(const std::function<QString()> &compose, const QString &details)
{
    messageText = compose;
    messageDetails = details;
    messageLabel->setText(compose());
    messageLabel->setToolTip(details.isEmpty() ? QString() : Qt::convertFromPlainText(details));
}

void EffectEditor::updateButtons()
{
    const int slot = currentEffect();
    const int index = chosenUserEffect();
    const bool editable = index >= 0;
    const int steps = int(grid->steps().size());
    const int step = grid->currentStep();
    const bool room = model->count() < UserEffects::maxCount;
    const bool copyable = slot >= 0 && !isGeneratedEffect(slot);

    newButton->setEnabled(room);
    copyButton->setEnabled(room && copyable);
    importButton->setEnabled(room);
    exportButton->setEnabled(copyable);
    deleteButton->setEnabled(editable);
    addStepButton->setEnabled(editable && steps < UserEffects::maxSteps);
    duplicateStepButton->setEnabled(editable && steps < UserEffects::maxSteps);
    removeStepButton->setEnabled(editable && steps > 1);
    stepUpButton->setEnabled(editable && step > 0);
    stepDownButton->setEnabled(editable && step < steps - 1);
}

void EffectEditor::paintCells(const QList<QPoint> &cells, bool lit)
{
    editSteps(lit ? QT_TR_NOOP("лампы включены") : QT_TR_NOOP("лампы выключены"),
              [&](const StepsAt &at) { return StepEdits::setLamps(at, cells, lit); });
}

void EffectEditor::editSteps(const char *what, const std::function<std::optional<StepsAt>(const StepsAt &)> &change)
{
    const int index = chosenUserEffect();
    if (index < 0)
        return;
    StepsAt before{model->effect(index).steps, grid->currentStep()};
    std::optional<StepsAt> after = change(before);
    if (after)
        undo->push(new StepsCommand(model, index, std::move(before), std::move(*after), QString::fromUtf8(what)));
}

void EffectEditor::addStep()
{
    editSteps(QT_TR_NOOP("новый шаг"), StepEdits::addStep);
}

void EffectEditor::duplicateStep()
{
    editSteps(QT_TR_NOOP("копия шага"), StepEdits::duplicateStep);
}

void EffectEditor::removeStep()
{
    editSteps(QT_TR_NOOP("удаление шага"), StepEdits::removeStep);
}

void EffectEditor::moveStep(int by)
{
    editSteps(QT_TR_NOOP("перенос шага"), [by](const StepsAt &at) { return StepEdits::moveStep(at, by); });
}

QString EffectEditor::freeName(const QString &wanted) const
{
    return freeEffectName(model->effects(), wanted);
}

void EffectEditor::insertEffect(const UserEffect &effect, const char *what)
{
    if (model->count() >= UserEffects::maxCount) {
        showMessage([] { return tr("Больше %1 своих эффектов не поместится.").arg(UserEffects::maxCount); });
        return;
    }
    undo->push(new EffectPresenceCommand(model, EffectPresenceCommand::Insert, model->count(),
                                         {effect, model->newId()}, QString::fromUtf8(what)));
}

void EffectEditor::addEffect()
{
    insertEffect({freeName(tr("Новый эффект")), std::vector<std::uint8_t>(newEffectSteps, 0)},
                 QT_TR_NOOP("новый эффект"));
}

void EffectEditor::copyEffect()
{
    const int slot = currentEffect();
    if (slot < 0 || isGeneratedEffect(slot))
        return;
    insertEffect({freeName(tr("%1 (копия)").arg(effectName(slot))), effectSteps(slot)}, QT_TR_NOOP("копия эффекта"));
}

void EffectEditor::deleteEffect()
{
    const int index = chosenUserEffect();
    if (index < 0)
        return;
    undo->push(new EffectPresenceCommand(model, EffectPresenceCommand::Remove, index, model->entry(index),
                                         QString::fromUtf8(QT_TR_NOOP("удаление эффекта"))));
}

bool EffectEditor::save()
{
    const UserEffectList effects = model->effects();
    for (int index = 0; index < effects.size(); ++index) {
        EffectProblem problem = stepsProblem(effects.at(index).steps);
        if (problem == EffectProblem::None)
            problem = nameProblem(effects, effects.at(index).name, index);
        if (problem != EffectProblem::None) {
            chooseEffect(UserEffects::firstSlot + index);
            const QString name = effects.at(index).name;
            showMessage([name, problem] { return tr("«%1»: %2").arg(name, problemText(problem)); });
            return false;
        }
    }
    const QString error = catalog->save(effects, model->savedOrigins());
    if (!error.isEmpty()) {
        showMessage([] { return tr("Эффекты играют, но не записаны в файл."); }, error);
        return false;
    }
    model->markSaved();
    undo->setClean();
    showMessage([] { return tr("Сохранено."); });
    return true;
}

bool EffectEditor::play()
{
    const int slot = currentEffect();
    if (slot < 0)
        return false;
    if (slot >= UserEffects::firstSlot && !undo->isClean() && !save())
        return false;
    shared.effectIndex.store(slot);
    return true;
}

bool EffectEditor::exportEffect(int slot, const QString &path)
{
    if (slot < 0 || slot >= builtInEffectCount + model->count() || isGeneratedEffect(slot))
        return false;
    const QString name = effectName(slot);
    const QString error = exportEffectFile(path, {name, effectSteps(slot)});
    if (!error.isEmpty()) {
        showMessage([] { return tr("Эффект не экспортирован."); }, error);
        return false;
    }
    const QString file = QDir::toNativeSeparators(path);
    showMessage([name, file] { return tr("Эффект «%1» записан в %2").arg(name, file); });
    return true;
}

bool EffectEditor::importEffects(const QString &path)
{
    const EffectImport import = effectsToImport(path, model->effects(), UserEffects::maxCount - model->count());
    if (!import.effects.isEmpty()) {
        // One undo step for the whole file.
        undo->beginMacro(QString::fromUtf8(QT_TR_NOOP("импорт эффектов")));
        for (const UserEffect &effect : import.effects) {
            undo->push(new EffectPresenceCommand(model, EffectPresenceCommand::Insert, model->count(),
                                                 {effect, model->newId()}, QString()));
        }
        undo->endMacro();
    }
    const QString file = QDir::toNativeSeparators(path);
    const int imported = int(import.effects.size());
    const int skipped = import.skipped;
    const bool none = import.fileHeldNone;
    showMessage([imported, skipped, none, file] {
        return none ? tr("В файле %1 нет эффектов.").arg(file)
                    : tr("Импортировано эффектов: %1, пропущено: %2.").arg(imported).arg(skipped);
    }, import.problems.join(QLatin1Char('\n')));
    return imported > 0;
}

void EffectEditor::exportChosen()
{
    const int slot = currentEffect();
    const QString path = QFileDialog::getSaveFileName(this, tr("Экспорт эффекта"),
                                                      QDir::home().filePath(exportFileName(effectName(slot))),
                                                      tr("Эффекты (*.json)"));
    if (!path.isEmpty())
        exportEffect(slot, path);
}

void EffectEditor::importChosen()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Импорт эффектов"), QDir::homePath(),
                                                      tr("Эффекты (*.json)"));
    if (!path.isEmpty())
        importEffects(path);
}

void EffectEditor::togglePreview(bool on)
{
    if (on)
        preview->start();
    else
        preview->stop();
}

bool EffectEditor::hasUnsavedChanges() const
{
    return !undo->isClean();
}

UserEffectList EffectEditor::currentEffects() const
{
    return model->effects();
}

// The question is asked over the editor, shown in front, so that the
// operator sees the work it is about.
bool EffectEditor::settleUnsavedChanges()
{
    if (!hasUnsavedChanges())
        return true;
    show();
    raise();
    activateWindow();
    const auto answer = QMessageBox::question(this, title(), tr("Сохранить изменения эффектов?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save();
    if (answer == QMessageBox::Discard) {
        discardChanges();
        return true;
    }
    return false;
}

void EffectEditor::discardChanges()
{
    const int slot = currentEffect();
    undo->clear();
    model->reset(catalog->userEffects());
    chooseEffect(qBound(0, slot, effectList->count() - 1));
}

void EffectEditor::closeWithoutAsking()
{
    askBeforeClosing = false;
    close();
}

// An effect keeps its identity by its name: where the work moved an effect,
// the show goes on playing it in its new slot once the work is saved.
void EffectEditor::restoreEffects(const UserEffectList &effects)
{
    QList<EffectEditModel::Entry> now = model->allEntries();
    QList<EffectEditModel::Entry> restored;
    for (const UserEffect &effect : effects.mid(0, UserEffects::maxCount)) {
        const auto same = std::find_if(now.begin(), now.end(), [&effect](const EffectEditModel::Entry &entry) {
            return entry.effect.name == effect.name;
        });
        int id = 0;
        if (same != now.end()) {
            id = same->id;
            now.erase(same);
        } else {
            id = model->newId();
        }
        restored.append({effect, id});
    }
    undo->push(new ReplaceEffectsCommand(model, restored, QString::fromUtf8(QT_TR_NOOP("возврат работы"))));
    chooseEffect(restored.isEmpty() ? 0 : UserEffects::firstSlot);
    showMessage([] { return tr("Вернулась несохранённая работа прошлого запуска."); });
}

// Closing by the button, the title bar or Escape all come here. Unsaved
// changes are asked about; the editor is built afresh from the saved effects
// at its next opening, so leaving without saving drops them. When the program
// itself closes, the window has asked already, or a signal closes it and
// the work has been kept elsewhere: no one may be there to answer.
void EffectEditor::reject()
{
    const bool programClosing = parentWidget() && !parentWidget()->isVisible();
    if (askBeforeClosing && !programClosing && !settleUnsavedChanges())
        return;
    preview->stop();
    previewButton->setChecked(false);
    QDialog::reject();
}
