#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

// The steps of one effect as a grid: a row per step, a column per lamp (lamp 1
// on the left, as the window's output boxes stand). A click toggles a lamp; a
// drag sets every lamp it passes to what the first one became. The grid only
// shows and asks: every change goes out as a request, so the editor can make
// it one undoable command.
//
// Keys: arrows, Home/End move the current cell; Space toggles it; 1..8 toggle
// that lamp of the current step; Insert adds a dark step after it, Ctrl+D
// duplicates it, Delete removes it, Alt+Up/Alt+Down move it.
class EffectGrid : public QWidget
{
    Q_OBJECT

public:
    // A cell: x is the lamp (0..7), y the step (0-based).
    using Cell = QPoint;

    explicit EffectGrid(QWidget *parent = nullptr);

    void setSteps(const std::vector<std::uint8_t> &steps);
    const std::vector<std::uint8_t> &steps() const { return shownSteps; }
    // A read-only grid moves its current cell but asks for no change.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly; }

    int currentStep() const { return current.y(); }
    int currentLamp() const { return current.x(); }
    void setCurrent(int step, int lamp);

    QRect cellRect(Cell cell) const;
    QSize sizeHint() const override;

signals:
    void paintRequested(const QList<QPoint> &cells, bool lit);
    void insertStepRequested();
    void duplicateStepRequested();
    void removeStepRequested();
    void moveStepRequested(int by);
    void currentMoved(int step, int lamp);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<Cell> cellAt(QPoint position) const;
    bool isLit(Cell cell) const;
    bool handleEditKey(QKeyEvent *event);
    bool handleMoveKey(QKeyEvent *event);

    std::vector<std::uint8_t> shownSteps;
    bool readOnly = false;
    Cell current{0, 0};
    // A drag under way: the cells it passed and what they become.
    bool dragging = false;
    bool dragLit = false;
    QList<Cell> dragCells;
};
