#include "ui/effectgrid.h"

#include "ui/lamprow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int lampCount = 8;
constexpr int cellSize = 22;
constexpr int headerHeight = 20;  // lamp numbers
constexpr int stepColumnWidth = 36;  // step numbers

} // namespace

EffectGrid::EffectGrid(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EffectGrid::setSteps(const std::vector<std::uint8_t> &steps)
{
    shownSteps = steps;
    setCurrent(current.y(), current.x());
    updateGeometry();
    resize(sizeHint());
    update();
}

void EffectGrid::setReadOnly(bool readOnly)
{
    this->readOnly = readOnly;
    update();
}

void EffectGrid::setCurrent(int step, int lamp)
{
    const int lastStep = qMax(0, int(shownSteps.size()) - 1);
    const Cell next(qBound(0, lamp, lampCount - 1), qBound(0, step, lastStep));
    if (next == current)
        return;
    current = next;
    update();
    emit currentMoved(current.y(), current.x());
}

QRect EffectGrid::cellRect(Cell cell) const
{
    return QRect(stepColumnWidth + cell.x() * cellSize, headerHeight + cell.y() * cellSize, cellSize, cellSize);
}

QSize EffectGrid::sizeHint() const
{
    return QSize(stepColumnWidth + lampCount * cellSize + 1, headerHeight + int(shownSteps.size()) * cellSize + 1);
}

std::optional<EffectGrid::Cell> EffectGrid::cellAt(QPoint position) const
{
    if (position.x() < stepColumnWidth || position.y() < headerHeight)
        return std::nullopt;
    const Cell cell((position.x() - stepColumnWidth) / cellSize, (position.y() - headerHeight) / cellSize);
    if (cell.x() >= lampCount || cell.y() >= int(shownSteps.size()))
        return std::nullopt;
    return cell;
}

bool EffectGrid::isLit(Cell cell) const
{
    return (shownSteps.at(std::size_t(cell.y())) >> cell.x()) & 1;
}

void EffectGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().color(QPalette::Text));
    for (int lamp = 0; lamp < lampCount; ++lamp) {
        const QRect header(cellRect(Cell(lamp, 0)).left(), 0, cellSize, headerHeight);
        painter.drawText(header, Qt::AlignCenter, QString::number(lamp + 1));
    }

    const QRect dirty = event->rect();
    for (int step = 0; step < int(shownSteps.size()); ++step) {
        const QRect row(0, cellRect(Cell(0, step)).top(), width(), cellSize);
        if (!row.intersects(dirty))
            continue;
        if (step == current.y())
            painter.fillRect(row, palette().alternateBase());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(0, row.top(), stepColumnWidth - 4, cellSize), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(step + 1));
        for (int lamp = 0; lamp < lampCount; ++lamp) {
            const Cell cell(lamp, step);
            const bool lit = dragging && dragCells.contains(cell) ? dragLit : isLit(cell);
            const QRect box = cellRect(cell).adjusted(3, 3, -3, -3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(lit ? LampColour::lit : (readOnly ? LampColour::dark.lighter(150) : LampColour::dark));
            painter.drawEllipse(box);
            if (cell == current && hasFocus()) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cellRect(cell).adjusted(1, 1, -1, -1));
            }
        }
    }
}

void EffectGrid::mousePressEvent(QMouseEvent *event)
{
    const std::optional<Cell> cell = cellAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !cell)
        return;
    setCurrent(cell->y(), cell->x());
    if (readOnly)
        return;
    dragging = true;
    dragLit = !isLit(*cell);
    dragCells = {*cell};
    update();
}

void EffectGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    const std::optional<Cell> cell = cellAt(event->position().toPoint());
    if (cell && !dragCells.contains(*cell)) {
        dragCells.append(*cell);
        update();
    }
}

void EffectGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging || event->button() != Qt::LeftButton)
        return;
    dragging = false;
    const QList<Cell> cells = dragCells;
    dragCells.clear();
    update();
    emit paintRequested(cells, dragLit);
}

void EffectGrid::keyPressEvent(QKeyEvent *event)
{
    if (handleMoveKey(event) || (!readOnly && handleEditKey(event)))
        return;
    QWidget::keyPressEvent(event);
}

bool EffectGrid::handleMoveKey(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Up: setCurrent(current.y() - 1, current.x()); return true;
    case Qt::Key_Down: setCurrent(current.y() + 1, current.x()); return true;
    case Qt::Key_Left: setCurrent(current.y(), current.x() - 1); return true;
    case Qt::Key_Right: setCurrent(current.y(), current.x() + 1); return true;
    case Qt::Key_Home: setCurrent(0, current.x()); return true;
    case Qt::Key_End: setCurrent(int(shownSteps.size()) - 1, current.x()); return true;
    default: return false;
    }
}

bool EffectGrid::handleEditKey(QKeyEvent *event)
{
    if (shownSteps.empty())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        emit moveStepRequested(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    if (modifiers == Qt::ControlModifier && key == Qt::Key_D) {
        emit duplicateStepRequested();
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    if (key == Qt::Key_Space) {
        emit paintRequested({current}, !isLit(current));
    } else if (key >= Qt::Key_1 && key <= Qt::Key_8) {
        const Cell cell(key - Qt::Key_1, current.y());
        setCurrent(cell.y(), cell.x());
        emit paintRequested({cell}, !isLit(cell));
    } else if (key == Qt::Key_Insert) {
        emit insertStepRequested();
    } else if (key == Qt::Key_Delete) {
        emit removeStepRequested();
    } else {
        return false;
    }
    return true;
}
