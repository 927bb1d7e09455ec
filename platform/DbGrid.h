#pragma once
#include "Dataset.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QTableView>
#include <QVector>
#include <functional>

class DataSource;
class DbGridModel;
class DbGridDelegate;

// A grid over a data source. Its current row is the dataset's current row: a click
// or a key moves the dataset (with its events), a move of the dataset moves the grid.
// Tab leaves it for the next control; Space ticks the current row where ticks show.
// It reads only the cells it paints, so a list of thousands of traces costs little.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption; // shown as given, leading blanks included
        int width = 64;  // pixels
        bool visible = true;
    };
    // Called for every painted cell; background and text come preset with the grid's
    // colours (the highlight ones for a selected cell) and the hook may change them.
    using CellColours =
        std::function<void(int row, const QString &field, bool selected, QColor &background, QColor &text)>;

    explicit DbGrid(QWidget *parent = nullptr);
    ~DbGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setColumns(const QVector<Column> &columns);
    // Whole-row selection (the default) or cell selection.
    void setRowSelect(bool rows);
    // Text and number cells edited in place; otherwise only tick boxes change.
    void setEditable(bool editable);
    // Nothing changes from the grid, tick boxes included.
    void setReadOnly(bool readOnly);
    void setCellColours(CellColours colours);
    void setHint(const QString &hint);
    // However the window around it shrinks, the grid keeps room for this many rows
    // below its captions, and for a scroll bar under them when its columns are wider
    // than it is. None: no such minimum.
    void keepRowsShown(int rows);

    // Typing never jumps to a matching row: the owner's key handler sees every key.
    void keyboardSearch(const QString &) override {}

signals:
    // Before the grid's own handling of the key.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    // After the press moved the dataset to the clicked row.
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void followRows(int field);
    void showCurrent();
    void repaintRowMarks(int left); // and the current row's
    void moveDatasetTo(Dataset::Bookmark target);
    void toggleTick(int column);
    int visibleTickColumn() const; // -1: the list shows no ticks
    void handleKey(QKeyEvent *event);
    void handleRelease(QMouseEvent *event);
    void keepRoomForRows();

    DbGridModel *m_model;
    DbGridDelegate *m_delegate;
    QPersistentModelIndex m_pressedTick;
    bool m_readOnly = false;
    int m_rowsKept = 0;
};
