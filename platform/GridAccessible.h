#pragma once
#include <QAccessibleWidget>
#include <QHash>

class QTableView;

// What a screen reader finds in a grid: its rows and the columns it shows, each cell
// with its text or tick. Qt's own table would also list the columns the grid keeps
// hidden, as unlabelled values. Children are numbered row by row over the shown
// columns; the grid sends its focus and selection events by the same numbers.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(QTableView *grid);
    ~GridAccessible() override;

    // The child number of a cell; -1 for a cell of a hidden column.
    static int childOf(const QTableView *grid, int row, int column);

    QTableView *grid() const;
    QList<int> shownColumns() const;

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessible::Role role() const override { return QAccessible::Table; }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    int columnCount() const override;
    QString rowDescription(int) const override { return {}; }
    int rowCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    // The grid's selection follows its dataset's current row; the reader moves it as a key would.
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    void forgetCells() const;
    mutable QHash<quint64, QAccessible::Id> m_cells; // (row, model column) → the cell's interface
};
