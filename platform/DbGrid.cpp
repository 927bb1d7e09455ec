#include "DbGrid.h"
#include "Application.h"
#include "DataSource.h"
#include "Dataset.h"
#include "GridAccessible.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

// The rows as the grid last heard of them. The count, the current row and the state
// are kept from the last notification, so that nothing here reads the dataset while
// its display updates are suspended and its rows may be changing.
class DbGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    DataSource *dataSource() const { return m_source; }
    Dataset *dataset() const { return m_source ? m_source->dataSet() : nullptr; }

    void setDataSource(DataSource *source)
    {
        beginResetModel();
        m_source = source;
        takeShape();
        endResetModel();
    }

    void setColumns(const QVector<DbGrid::Column> &columns)
    {
        beginResetModel();
        m_columns = columns;
        takeShape();
        endResetModel();
    }

    void setEditable(bool editable) { m_editable = editable; }

    bool readable() const
    {
        const Dataset *d = dataset();
        return d && d->active() && !d->controlsDisabled();
    }
    bool editing() const
    {
        return readable() && (dataset()->state() == Dataset::State::Edit || dataset()->state() == Dataset::State::Insert);
    }
    int currentRow() const { return m_current; }
    QString fieldName(int column) const { return m_columns.value(column).field; }
    int fieldOf(int column) const { return m_bound.value(column).field; }
    bool isTick(int column) const
    {
        const Bound b = m_bound.value(column);
        return b.field >= 0 && b.type == Dataset::FieldType::Boolean;
    }

    // The rows or the current row changed. A new count needs a reset; a change of one
    // row's contents repaints that row, the row left and the row reached; any other
    // change of the contents paints the visible cells again, however many rows there are.
    void followRows()
    {
        const Dataset *d = dataset();
        if ((d && d->active() ? d->recordCount() : 0) != m_rows) {
            beginResetModel();
            takeShape();
            endResetModel();
            return;
        }
        const int before = m_current;
        const quint64 seen = m_version;
        const bool blank = m_paintedBlank;
        m_paintedBlank = false;
        takeShape();
        if (m_rows == 0)
            return;
        const int changed = seen != m_version && !blank ? d->onlyRowChangedSince(seen) : -1;
        if ((seen != m_version && changed < 0) || blank) {
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
            return;
        }
        for (int row : {before, m_current})
            if (row >= 0 && row < m_rows)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        if (changed >= 0 && changed < m_rows && changed != before && changed != m_current)
            emit dataChanged(index(changed, 0), index(changed, columnCount() - 1));
    }

    // A field of the current row was assigned.
    void followField()
    {
        if (m_current >= 0 && m_current < m_rows)
            emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    }

    void followState()
    {
        const Dataset *d = dataset();
        m_state = d ? d->state() : Dataset::State::Inactive;
    }

    // The first typed character makes the row an edit, as its mark then shows.
    void beginEdit()
    {
        if (readable() && dataset()->state() == Dataset::State::Browse)
            dataset()->edit();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns.size(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const Bound b = m_bound.value(index.column());
        if (b.field < 0)
            return {};
        if (!readable()) {
            // Painted empty while the display is suspended: the resume paints every row.
            m_paintedBlank = true;
            return {};
        }
        const Dataset *d = dataset();
        if (b.type == Dataset::FieldType::Boolean) {
            if (role != Qt::CheckStateRole)
                return {};
            return int(d->valueAt(index.row(), b.field).toBool() ? Qt::Checked : Qt::Unchecked);
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return d->textAt(index.row(), b.field);
        case Qt::TextAlignmentRole:
            if (b.type == Dataset::FieldType::Integer || b.type == Dataset::FieldType::Float)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return m_columns.value(section).caption;
        if (section != m_current)
            return {};
        switch (m_state) {
        case Dataset::State::Edit:
            return QStringLiteral("\u270E");
        case Dataset::State::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("\u25B6");
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const Bound b = m_bound.value(index.column());
        if (m_editable && b.field >= 0 && b.type != Dataset::FieldType::Boolean && b.type != Dataset::FieldType::Blob)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const int field = fieldOf(index.column());
        if (role != Qt::EditRole || field < 0 || !readable() || index.row() != dataset()->recNo())
            return false;
        Dataset *d = dataset();
        const QString text = value.toString();
        // Called from inside the view: a text that does not parse is reported here,
        // and the editor closes as usual with the row's value unchanged.
        return reportingErrors([&] {
            if (d->state() == Dataset::State::Browse) {
                if (text == d->textAt(index.row(), field))
                    return; // opened and left without a change: no edit
                d->edit();
            }
            d->setAsString(field, text);
        });
    }

private:
    struct Bound {
        int field = -1; // -1: no such field, or the dataset is closed
        Dataset::FieldType type = Dataset::FieldType::Text;
    };

    void takeShape()
    {
        const Dataset *d = dataset();
        const bool active = d && d->active();
        m_rows = active ? d->recordCount() : 0;
        m_current = active ? d->recNo() : -1;
        m_state = active ? d->state() : Dataset::State::Inactive;
        m_version = d ? d->contentVersion() : 0;
        m_bound = QVector<Bound>(m_columns.size());
        if (!active)
            return;
        for (int c = 0; c < m_columns.size(); ++c)
            for (int f = 0; f < d->fieldCount(); ++f)
                if (d->fieldName(f).compare(m_columns[c].field, Qt::CaseInsensitive) == 0)
                    m_bound[c] = {f, d->fieldType(f)};
    }

    QPointer<DataSource> m_source;
    QVector<DbGrid::Column> m_columns;
    QVector<Bound> m_bound;
    int m_rows = 0;
    int m_current = -1;
    Dataset::State m_state = Dataset::State::Inactive;
    quint64 m_version = 0; // the dataset's contents as last shown
    mutable bool m_paintedBlank = false;
    bool m_editable = false;
};

// Asks the owner's hook for each cell's colours, then draws the cell as usual; tick
// boxes are centred in their narrow columns. A cell is drawn once into a picture kept
// by what it shows (the last few hundred): laying its text out costs far more than copying it, and a move
// through the list repaints the rows it left and reached as they were drawn before.
class DbGridDelegate : public QStyledItemDelegate
{
public:
    DbGridDelegate(DbGridModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    DbGrid::CellColours colours;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        QColor background = opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        QColor text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (colours && m_model->readable())
            colours(index.row(), m_model->fieldName(index.column()), selected, background, text);
        // The colours already say whether the cell is selected.
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = background;
        opt.palette.setColor(QPalette::Text, text);
        const bool tick = m_model->isTick(index.column());
        // What lies beneath shows through, or the focus frame reaches past the cell: drawn in place.
        if (background.alpha() != 255 || (opt.state & QStyle::State_HasFocus)) {
            drawCell(painter, opt, tick);
            return;
        }
        const qreal ratio = painter->device()->devicePixelRatioF();
        const CellKey key{opt.text,
                          opt.font,
                          opt.rect.size(),
                          ratio,
                          background.rgba(),
                          text.rgba(),
                          uint(opt.state),
                          uint(opt.features) | uint(opt.checkState) << 8 | uint(tick) << 12 | uint(opt.direction) << 13,
                          uint(opt.displayAlignment)};
        auto kept = m_cells.find(key);
        if (kept == m_cells.end()) {
            QPixmap cell(opt.rect.size() * ratio);
            cell.setDevicePixelRatio(ratio);
            cell.fill(background);
            QPainter cellPainter(&cell);
            cellPainter.setRenderHints(painter->renderHints());
            cellPainter.setFont(painter->font());
            cellPainter.setPen(painter->pen());
            QStyleOptionViewItem placed(opt);
            placed.rect.moveTopLeft(QPoint(0, 0));
            drawCell(&cellPainter, placed, tick);
            cellPainter.end();
            if (m_cells.size() >= kKeptCells)
                m_cells.clear();
            kept = m_cells.insert(key, cell);
        }
        const QPixmap &cell = *kept;
        painter->drawPixmap(opt.rect.topLeft(), cell);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            connect(line, &QLineEdit::textEdited, m_model, reporting([model = m_model] { model->beginEdit(); }));
        return editor;
    }

private:
    // What a cell shows, all that its picture depends on.
    struct CellKey {
        QString text;
        QFont font;
        QSize size;
        qreal ratio;
        QRgb background;
        QRgb foreground;
        uint state;
        uint features; // with the tick, the check state and the direction
        uint alignment;
        bool operator==(const CellKey &o) const
        {
            return text == o.text && size == o.size && ratio == o.ratio && background == o.background
                && foreground == o.foreground && state == o.state && features == o.features && alignment == o.alignment
                && font == o.font;
        }
        friend size_t qHash(const CellKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.size.width(), k.size.height(), k.background, k.foreground, k.state, k.features);
        }
    };
    // A few screens of cells, a few megabytes at most.
    static constexpr int kKeptCells = 600;

    static void drawCell(QPainter *painter, const QStyleOptionViewItem &opt, bool tick)
    {
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        if (!tick) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            return;
        }
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
            return;
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget));
        drawTickBox(painter, QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect),
                    opt.checkState == Qt::Checked);
    }

    // Drawn here, not by the style, which fills the box with the row's own colour and
    // outlines it in a grey that vanishes on the silver, green and cyan rows: a white
    // box, outlined and ticked in black, stands out on every row colour.
    static void drawTickBox(QPainter *painter, const QRect &box, bool ticked)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::white);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (ticked) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            QPen mark(Qt::black, std::max(1.5, box.width() / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(mark);
            const QRectF inside = QRectF(box).adjusted(box.width() * 0.22, box.height() * 0.25, -box.width() * 0.22,
                                                       -box.height() * 0.25);
            painter->drawPolyline(QPolygonF{{inside.left(), inside.center().y()},
                                            {inside.left() + inside.width() * 0.4, inside.bottom()},
                                            {inside.right(), inside.top()}});
        }
        painter->restore();
    }

    DbGridModel *m_model;
    mutable QHash<CellKey, QPixmap> m_cells;
};

namespace {

// A screen reader reads a grid through GridAccessible: only the columns it shows.
QAccessibleInterface *gridAccessible(const QString &key, QObject *object)
{
    auto *grid = qobject_cast<DbGrid *>(object);
    return grid && key == QLatin1String(DbGrid::staticMetaObject.className()) ? new GridAccessible(grid) : nullptr;
}

// Tells a screen reader of a cell by GridAccessible's numbers.
void tellAccessibility(DbGrid *grid, const QModelIndex &cell, QAccessible::Event kind)
{
    if (!QAccessible::isActive() || !cell.isValid())
        return;
    const int child = GridAccessible::childOf(grid, cell.row(), cell.column());
    if (child < 0)
        return;
    QAccessibleEvent event(grid, kind);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent), m_model(new DbGridModel(this)), m_delegate(new DbGridDelegate(m_model, this))
{
    static const bool factoryInstalled = (QAccessible::installFactory(gridAccessible), true);
    Q_UNUSED(factoryInstalled);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    // Tab and Shift+Tab go on to the next control; the arrow keys move within the list.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);

    QHeaderView *top = horizontalHeader();
    top->setSectionResizeMode(QHeaderView::Interactive);
    top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter); // captions place themselves with leading blanks
    top->setTextElideMode(Qt::ElideNone);
    top->setHighlightSections(false);
    top->setMinimumSectionSize(8); // tick columns are narrower than the style's minimum
    // The captions show no selection: on a selection model of their own, a move to
    // another row does not paint them again.
    top->setSelectionModel(new QItemSelectionModel(m_model, top));

    // The row indicator: fixed rows keep ten thousand of them cheap.
    QHeaderView *left = verticalHeader();
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setDefaultSectionSize(fontMetrics().height() + 4);
    left->setDefaultAlignment(Qt::AlignCenter);
    left->setHighlightSections(false);
    left->setFixedWidth(fontMetrics().horizontalAdvance(QChar(0x25B6)) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin));
}

DbGrid::~DbGrid() = default;

void DbGrid::setDataSource(DataSource *source)
{
    if (DataSource *old = m_model->dataSource())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataSource(source);
    if (source) {
        connect(source, &DataSource::dataChanged, this, &DbGrid::followRows);
        connect(source, &DataSource::stateChanged, this, [this] {
            m_model->followState();
            repaintRowMarks(-1);
        });
    }
    showCurrent();
}

DataSource *DbGrid::dataSource() const
{
    return m_model->dataSource();
}

void DbGrid::setColumns(const QVector<Column> &columns)
{
    m_model->setColumns(columns);
    for (int c = 0; c < columns.size(); ++c) {
        setColumnWidth(c, columns[c].width);
        setColumnHidden(c, !columns[c].visible);
    }
    showCurrent();
}

void DbGrid::setRowSelect(bool rows)
{
    setSelectionBehavior(rows ? SelectRows : SelectItems);
    showCurrent();
}

void DbGrid::setEditable(bool editable)
{
    m_model->setEditable(editable);
    setEditTriggers(editable ? AnyKeyPressed | DoubleClicked | EditKeyPressed : NoEditTriggers);
}

void DbGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        setEditable(false);
}

void DbGrid::setCellColours(CellColours colours)
{
    m_delegate->colours = std::move(colours);
    viewport()->update();
}

void DbGrid::setHint(const QString &hint)
{
    setToolTip(hint);
    setStatusTip(hint);
    setAccessibleName(hint);
}

void DbGrid::keepRowsShown(int rows)
{
    m_rowsKept = rows;
    if (rows <= 0)
        setMinimumHeight(0);
    keepRoomForRows();
}

void DbGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    keepRoomForRows();
}

void DbGrid::keepRoomForRows()
{
    if (m_rowsKept <= 0)
        return;
    const int frame = 2 * frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The columns' width beside the row marks and a vertical scroll bar: wider than the
    // grid, the horizontal bar takes a row's room.
    const bool scrolls = horizontalHeader()->length() + verticalHeader()->width() + bar + frame > width();
    setMinimumHeight(frame + horizontalHeader()->sizeHint().height() + m_rowsKept * verticalHeader()->defaultSectionSize()
                     + (scrolls ? bar : 0));
}

void DbGrid::followRows(int field)
{
    if (field >= 0) {
        m_model->followField();
        return;
    }
    const int before = m_model->currentRow();
    m_model->followRows();
    showCurrent();
    repaintRowMarks(before);
}

// The row mark is painted from the current row and state. A header-data signal
// would lay the whole header out again on every move; repainting the marks of the
// row left and the row reached is enough.
void DbGrid::repaintRowMarks(int left)
{
    QHeaderView *marks = verticalHeader();
    for (const int row : {left, m_model->currentRow()})
        if (row >= 0 && row < m_model->rowCount())
            marks->viewport()->update(0, marks->sectionViewportPosition(row), marks->viewport()->width(), marks->sectionSize(row));
}

// Puts the grid's current cell on the dataset's row, keeping the column.
void DbGrid::showCurrent()
{
    const int row = m_model->currentRow();
    int column = currentIndex().column();
    for (int c = 0; (column < 0 || isColumnHidden(column)) && c < m_model->columnCount(); ++c)
        column = isColumnHidden(c) ? -1 : c;
    if (row < 0 || column < 0) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row, column);
    const bool moved = index != currentIndex();
    setCurrentIndex(index);
    if (moved) // a walk that came back to its row needs no new layout
        scrollTo(index);
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Following the dataset sets its own row, so only another row is a move of it. The
    // target is named before the row being left is posted: a posted new row may take
    // another place and shift the positions.
    const bool move = current.isValid() && m_model->readable() && current.row() != m_model->currentRow();
    const Dataset::Bookmark target = move ? m_model->dataset()->bookmarkAt(current.row()) : 0;
    // The table's own focus event numbers the cells of the hidden columns too.
    tellAccessibility(this, current, QAccessible::Focus);
    QAbstractItemView::currentChanged(current, previous); // closes an open editor, which posts a row left
    if (move)
        moveDatasetTo(target);
}

void DbGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    tellAccessibility(this, selected.indexes().value(0), QAccessible::SelectionAdd);
    tellAccessibility(this, deselected.indexes().value(0), QAccessible::SelectionRemove);
    QAbstractItemView::selectionChanged(selected, deselected);
}

void DbGrid::moveDatasetTo(Dataset::Bookmark target)
{
    Dataset *d = m_model->dataset();
    const bool moved = reportingErrors([&] {
        // A move posts a pending change itself, but only after it has found the row.
        if (m_model->editing())
            d->post();
        d->gotoBookmark(target);
    });
    if (!moved)
        showCurrent(); // the grid stays true to the dataset
}

// Enter posts the row and Esc cancels it. The model's own submit is left alone: the
// view calls it at every change of the current row, the grid's following included.
void DbGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    if (!m_model->editing())
        return;
    reportingErrors([&] {
        if (hint == QAbstractItemDelegate::SubmitModelCache)
            m_model->dataset()->post();
        else if (hint == QAbstractItemDelegate::RevertModelCache)
            m_model->dataset()->cancel();
    });
}

// The key, mouse and double-click handlers are our edge towards Qt: the owner's
// handlers and the dataset's events run inside them, and their errors end here.
void DbGrid::keyPressEvent(QKeyEvent *event)
{
    reportingErrors([&] { handleKey(event); });
}

void DbGrid::handleKey(QKeyEvent *event)
{
    if (state() == EditingState) { // a key the open editor passed on; its delegate sees to Enter and Esc
        QTableView::keyPressEvent(event);
        return;
    }
    // Space ticks the row as a click on its tick does. It is done before the owner's
    // handler, which may move the dataset (the comparison list returns to its first row).
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int tick = visibleTickColumn();
        if (tick >= 0 && !m_readOnly && m_model->readable() && m_model->currentRow() >= 0) {
            toggleTick(tick);
            emit keyDown(event->key(), event->modifiers());
            event->accept();
            return;
        }
    }
    emit keyDown(event->key(), event->modifiers());
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_model->editing()) {
            m_model->dataset()->cancel();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_model->editing()) {
            m_model->dataset()->post();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedTick = event->button() == Qt::LeftButton && m_model->isTick(index.column()) ? index : QModelIndex();
    reportingErrors([&] { emit mouseDown(event->button()); });
}

void DbGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    reportingErrors([&] { handleRelease(event); });
}

void DbGrid::handleRelease(QMouseEvent *event)
{
    // The view selects the pressed row even where the dataset's handlers went on
    // elsewhere, and a release outside the rows clears its selection.
    showCurrent();
    const int column = m_pressedTick.column();
    const bool tick = !m_readOnly && m_pressedTick.isValid() && m_pressedTick == indexAt(event->position().toPoint())
        && m_pressedTick.row() == m_model->currentRow() && m_model->readable();
    m_pressedTick = QPersistentModelIndex();
    if (tick)
        toggleTick(column);
    emit mouseUp(event->button());
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    reportingErrors([&] { emit doubleClicked(); });
}

int DbGrid::visibleTickColumn() const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c) && m_model->isTick(c))
            return c;
    return -1;
}

void DbGrid::toggleTick(int column)
{
    Dataset *d = m_model->dataset();
    const int field = m_model->fieldOf(column);
    d->edit();
    d->setValue(field, !d->value(field).toBool());
    d->post();
}
