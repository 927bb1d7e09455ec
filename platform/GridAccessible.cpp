/*
 * Presents a table view to assistive tools as a table made only of the columns on show. Callers
 * number columns by their place on screen, while a cell keeps its model column, and a lookup
 * translates from one to the other. Cells are created when first asked for, registered with
 * QAccessible and remembered by id, so a repeated request gives the same object. They read text,
 * ticks and selection live from the grid, but the remembered set must be dropped whenever the
 * model changes and when the table's own interface goes.
 */
#include "GridAccessible.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <utility>

namespace {

// The shown columns in the order the grid shows them, as model columns.
QList<int> shownColumnsOf(const QTableView *grid)
{
    QList<int> columns;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walking by visual position keeps a dragged order: with model columns 0, 1, 2, where 2
        // was moved to the front and 1 is hidden, the result is {2, 0}.
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            columns << column;
    }
    return columns;
}

// One cell of a grid's shown column.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    CellAccessible(QTableView *grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    bool isValid() const override
    {
        // The grid pointer is tested first, as the grid may already be destroyed. A cell also
        // stops being valid when the model shrinks past it or its column is hidden.
        return m_grid && m_row < m_grid->model()->rowCount() && m_column < m_grid->model()->columnCount()
            && !m_grid->isColumnHidden(m_column);
    }
    // No QObject stands behind a cell, so QAccessible cannot find it by object; it is known only
    // by the id given at registration.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return index().data(Qt::DisplayRole).toString().trimmed();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect answers in viewport coordinates, so the viewport does the mapping; mapping
        // through the grid itself would be off by the headers.
        const QRect cell = m_grid->visualRect(index());
        return QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        st.focused = m_grid->hasFocus() && m_grid->currentIndex() == index();
        // Only a cell whose model supplies a check state is checkable; a partial tick is reported
        // as not checked.
        const QVariant tick = index().data(Qt::CheckStateRole);
        if (tick.isValid()) {
            st.checkable = true;
            st.checked = tick.toInt() == Qt::Checked;
        }
        // A cell scrolled out of view stays valid and is only marked invisible.
        if (!m_grid->visualRect(index()).intersects(m_grid->viewport()->rect()))
            st.invisible = true;
        return st;
    }

    bool isSelected() const override { return m_grid->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // The place among the shown columns, worked out on each call because columns can be moved or
    // hidden after the cell was made.
    int columnIndex() const override { return int(shownColumnsOf(m_grid).indexOf(m_column)); }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex index() const { return m_grid->model()->index(m_row, m_column); }

    QPointer<QTableView> m_grid;
    int m_row;
    int m_column;
};

// Row in the high half, column in the low: row 2, column 3 gives 0x0000000200000003. Going through
// quint32 keeps a negative column from spreading its sign into the row's bits.
quint64 cellKey(int row, int column)
{
    return quint64(quint32(row)) << 32 | quint32(column);
}

} // namespace

GridAccessible::GridAccessible(QTableView *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // Registered cells belong to QAccessible's cache, so they would outlive this table if not
    // deleted here.
    forgetCells();
}

QTableView *GridAccessible::grid() const
{
    return static_cast<QTableView *>(widget());
}

QList<int> GridAccessible::shownColumns() const
{
    return shownColumnsOf(grid());
}

int GridAccessible::childOf(const QTableView *grid, int row, int column)
{
    // With model columns {0, 2, 5} on show, row 4, column 2 has place 1 and becomes 4 * 3 + 1 =
    // 13; child() undoes this with 13 / 3 = 4 and 13 % 3 = 1.
    const QList<int> columns = shownColumnsOf(grid);
    const int place = int(columns.indexOf(column));
    return place < 0 || row < 0 ? -1 : row * int(columns.size()) + place;
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int GridAccessible::columnCount() const
{
    return int(shownColumns().size());
}

int GridAccessible::rowCount() const
{
    return grid()->model() ? grid()->model()->rowCount() : 0;
}

int GridAccessible::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    const QList<int> columns = shownColumns();
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns.size())
        return nullptr;
    // Keyed by model column, so a kept cell is still the right one after columns are reordered.
    const quint64 key = cellKey(row, columns[column]);
    if (const auto kept = m_cells.constFind(key); kept != m_cells.cend())
        return QAccessible::accessibleInterface(*kept);
    auto *cell = new CellAccessible(grid(), row, columns[column]);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    const int columns = columnCount();
    // Takes the -1 that childOf gives for a hidden column, and avoids dividing by zero when no
    // column is shown. Too large an index is turned away by cellAt.
    if (index < 0 || columns == 0)
        return nullptr;
    return cellAt(index / columns, index % columns);
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessibleTableCellInterface *cell =
        child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
    // A cell of another grid has numbers that mean nothing here.
    if (!cell || cell->table() != this)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    const QModelIndex index = grid()->indexAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(childOf(grid(), index.row(), index.column())) : nullptr;
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    const QModelIndex current = grid()->currentIndex();
    return current.isValid() ? child(childOf(grid(), current.row(), current.column())) : nullptr;
}

int GridAccessible::selectedCellCount() const
{
    return int(selectedCells().size());
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    // The selection model can hold cells of hidden columns; they get no child and are left out.
    for (const QModelIndex &index : grid()->selectionModel()->selectedIndexes())
        if (QAccessibleInterface *cell = child(childOf(grid(), index.row(), index.column())))
            cells << cell;
    return cells;
}

QString GridAccessible::columnDescription(int column) const
{
    const QList<int> columns = shownColumns();
    if (column < 0 || column >= columns.size())
        return {};
    const QString caption = grid()->model()->headerData(columns[column], Qt::Horizontal).toString().trimmed();
    // The tick column has a blank caption.
    return caption.isEmpty() ? QStringLiteral("отметка") : caption;
}

int GridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    // A row is listed only when it is selected across all its columns.
    for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

bool GridAccessible::isRowSelected(int row) const
{
    return grid()->selectionModel()->isRowSelected(row, QModelIndex());
}

bool GridAccessible::selectRow(int row)
{
    const QList<int> columns = shownColumns();
    if (row < 0 || row >= rowCount() || columns.isEmpty())
        return false;
    // Making a cell current lets the grid select by its own selection mode. The first shown column
    // is used, hence the check above that there is one.
    grid()->setCurrentIndex(grid()->model()->index(row, columns.front()));
    return true;
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // Rows come and go with the dataset: cells are made again as they are asked for.
    forgetCells();
}

void GridAccessible::forgetCells() const
{
    // The map is emptied before the first deletion, so it never holds the id of a deleted cell.
    const QHash<quint64, QAccessible::Id> cells = std::exchange(m_cells, {});
    for (const QAccessible::Id id : cells)
        QAccessible::deleteAccessibleInterface(id);
}
