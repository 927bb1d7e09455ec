/*
 * Builds and runs the window that moves traces and velocity-factor tables between the database
 * (upper half) and a serial instrument (lower half). Each transfer takes the same path: the old
 * commands are cleared, a handler fills job.commands from the ticked rows or the list requests,
 * and exchangeAndStore runs the exchange dialog on that list and then lets the job process the
 * result. The grids show datasets of DataModule1, so the handlers read and clear the ticks there,
 * not in the widgets. For traces, a map from command position to row key ties each finished
 * command back to its row.
 */
#include "Connect_ref.h"
#include "DbGrid.h"
#include "DbNavigator.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "Frm_comm.h"
#include "Frm_edtfld.h"
#include "LinkRequests.h"
#include "Messages.h"
#include "NumberText.h"
#include "ProgramFiles.h"
#include "QuietWalk.h"
#include "ScreenFit.h"
#include "ToolButton.h"
#include "DisplayState.h"

#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TForm2 *Form2 = nullptr;

namespace {

using namespace LinkRequests;

// Both prefixes end in a line break because the refused items follow one to a line. This one names
// only the traces left out while the others are still written; the next one means that the whole
// table was held back.
const QString tracePrefix = QStringLiteral("Не записаны в прибор рефлектограммы:\n");
const QString kuPrefix = QStringLiteral("Таблица КУ не записана в прибор: значение не помещается в таблицу прибора:\n");

// Shared by the factor columns of both halves and by the strip that holds the factor button, which
// keeps the three in line.
constexpr int kuPanelWidth = 208;
constexpr int barHeight = 25;

QWidget *box(QWidget *parent, Qt::Orientation orientation, const QString &name = QString())
{
    auto *w = new QWidget(parent);
    if (!name.isEmpty())
        w->setObjectName(name);
    // The two branches create different classes, so each is cast to the common base to give the
    // conditional expression one type.
    QBoxLayout *layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(w))
                                                       : static_cast<QBoxLayout *>(new QVBoxLayout(w));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

QBoxLayout *layoutOf(QWidget *w)
{
    // The cast is unchecked: pass only widgets made by box, whose layout is a QBoxLayout.
    // Panel_connect, for one, has no layout and would give null.
    return static_cast<QBoxLayout *>(w->layout());
}

// The caption of a half, across its top.
QLabel *halfCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setFixedHeight(18);
    return label;
}

DbNavigator *navigator(const QString &name, DbNavigator::Buttons buttons, const QStringList &hints, QWidget *parent)
{
    auto *nav = new DbNavigator(parent);
    nav->setObjectName(name);
    nav->setVisibleButtons(buttons);
    nav->setButtonHints(hints);
    nav->setFixedHeight(barHeight);
    return nav;
}

constexpr DbNavigator::Buttons moves = DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last;
// The hints stand in button order, the four moves first and then insert and delete, so the first
// four also serve a navigator that has only the moves.
const QStringList kuHints{"Первый КУ", "Предыдущий КУ", "Следующий КУ", "Последний КУ", "Добавить КУ", "Удалить КУ"};
const QStringList traceHints{"Первая рефлектограмма", "Предыдущая рефлектограмма", "Следующая рефлектограмма",
                             "Последняя рефлектограмма"};

// A list column: navigator above its grid.
QWidget *listColumn(DbNavigator *&nav, DbGrid *&grid, const QString &navName, DbNavigator::Buttons buttons,
                    const QStringList &hints, const QString &gridName, const QVector<DbGrid::Column> &columns,
                    QWidget *parent)
{
    // The navigator and the grid go back through the reference parameters, which lets the callers
    // fill their members; the returned column is the widget to place in a layout.
    QWidget *column = box(parent, Qt::Vertical);
    nav = navigator(navName, buttons, hints, column);
    grid = new DbGrid(column);
    grid->setObjectName(gridName);
    grid->setColumns(columns);
    grid->keepRowsShown(4);
    // Left alignment keeps the navigator at its own width instead of stretching it over the
    // column; the grid takes the remaining height.
    layoutOf(column)->addWidget(nav, 0, Qt::AlignLeft);
    layoutOf(column)->addWidget(grid, 1);
    return column;
}

ToolButton *pictureButton(const QString &name, const QString &hint, const QString &picture, QWidget *parent)
{
    auto *button = new ToolButton(name, QString(), hint, parent);
    button->setIcon(QPixmap(TheProgramFiles->file(picture)));
    button->setIconSize(QSize(32, 24));
    button->setFixedSize(44, 30);
    return button;
}

// What the job is told of each trace command whose work is done: the row of `list`
// the command was made from, found by its `key` column through `rowOf` (command
// position → key), loses its tick.
std::function<void(int position)> tickClearer(Dataset &list, const QString &key, const QHash<int, qint64> &rowOf)
{
    // The list and the map are captured by reference, so the function must not outlive the handler
    // that owns the map. The handlers pass it straight to exchangeAndStore while their map is
    // still in scope.
    return [&list, key, &rowOf](int position) {
        // A position without an entry gives -1, which stands for no row. The list requests that
        // follow the trace writes have such positions.
        const qint64 number = rowOf.value(position, -1);
        WalkQuietly(list, list.recordCount(), [&](Dataset &row) {
            if (row.asInteger(key) == number)
                DataModule1->setTicked(row, false);
        });
    };
}

} // namespace

// FormShow takes the instrument type from the display state at each run, not from the type box.
TForm2::TForm2(const DisplayState &display, QWidget *parent) : QDialog(parent), m_display(display)
{
    FormCreate();
}

TForm2::~TForm2()
{
    FormDestroy();
}

void TForm2::FormCreate()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Связь с прибором"));
    // A dialog border without border icons; the client area is fixed, smaller only
    // where the screen has no room for it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ScreenFit::KeepOnScreen(this, QSize(792, 573), true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither half can be dragged down to nothing, so both lists stay reachable.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(buildDatabaseHalf());
    QWidget *lower = box(Splitter1, Qt::Vertical);
    layoutOf(lower)->addWidget(buildButtonBar());
    layoutOf(lower)->addWidget(buildInstrumentHalf(), 1);
    Splitter1->addWidget(lower);
    // The client height of 573 less the top bar of 33 leaves 540, shared as 250 for the database
    // and 290 for the button bar with the instrument half.
    Splitter1->setSizes({250, 290});
    layout->addWidget(Splitter1, 1);

    // Without a data module the window is still built, with its grids and navigators bound to
    // nothing.
    if (DataModule1) {
        TDataModule1 &dm = *DataModule1;
        DBNavigator3->setDataSource(&dm.ds_ku_list);
        DBGridEh1->setDataSource(&dm.ds_ku_list);
        DBNavigator2->setDataSource(&dm.ds_master);
        DBGridEhConnect->setDataSource(&dm.ds_master);
        DBNavigator4->setDataSource(&dm.ds_ku_list_temp);
        DBGridEh2->setDataSource(&dm.ds_ku_list_temp);
        DBNavigator1->setDataSource(&dm.ds_refl_list);
        DBGridEhList->setDataSource(&dm.ds_refl_list);
    }
    // This must come after the three build calls above: it touches the factor panels and the trace
    // buttons that they create.
    showKuPanels(true);
}

QWidget *TForm2::buildTopBar()
{
    QWidget *bar = box(this, Qt::Horizontal, QStringLiteral("Panel_top"));
    bar->setFixedHeight(33);
    layoutOf(bar)->setContentsMargins(4, 0, 4, 0);
    layoutOf(bar)->setSpacing(4);
    SpeedButton1 = new ToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("Открыть "),
                                  QStringLiteral("Открыть базу данных рефлектограмм"), bar);
    SpeedButton1->setIcon(QPixmap(TheProgramFiles->file(QStringLiteral("open.bmp"))));
    SpeedButtonCom = new ToolButton(QStringLiteral("SpeedButtonCom"), QStringLiteral("Обновить"),
                                    QStringLiteral("Обновить связь с прибором"), bar);
    SpeedButtonCom->setIcon(QPixmap(TheProgramFiles->file(QStringLiteral("connect.bmp"))));
    Label1 = new QLabel(QStringLiteral("Тип"), bar);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox_type2 = new QComboBox(bar);
    ComboBox_type2->setObjectName(QStringLiteral("ComboBox_type2"));
    // The serial instruments, each with its type index as the item's data.
    for (const int type : Family::SerialLinkTypes())
        ComboBox_type2->addItem(Family::TypeName(type), type);
    ComboBox_type2->setToolTip(QStringLiteral("Выбор типа прибора"));
    ComboBox_type2->setStatusTip(ComboBox_type2->toolTip());
    ComboBox_type2->setMinimumWidth(140);
    SpeedButton3 = new ToolButton(QStringLiteral("SpeedButton3"), QStringLiteral("Закрыть"),
                                  QStringLiteral("Завершить связь с прибором"), bar);
    // The order of this list is the order on screen from the left; the stretch after it pushes the
    // close button to the right edge.
    for (QWidget *w : std::initializer_list<QWidget *>{SpeedButton1, SpeedButtonCom, Label1, ComboBox_type2})
        layoutOf(bar)->addWidget(w);
    layoutOf(bar)->addStretch();
    layoutOf(bar)->addWidget(SpeedButton3);

    connect(SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);
    // Refreshing runs the same routine as showing the window, so it also sets the type box back to
    // the type in the display state.
    connect(SpeedButtonCom, &QToolButton::clicked, this, &TForm2::FormShow);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm2::SpeedButton3Click);
    // Only the user's choice is a change; a selection made in code is not.
    connect(ComboBox_type2, qOverload<int>(&QComboBox::activated), this, &TForm2::ComboBox_type2Change);
    return bar;
}

QWidget *TForm2::buildDatabaseHalf()
{
    Panel_up = box(this, Qt::Vertical, QStringLiteral("Panel_up"));
    layoutOf(Panel_up)->addWidget(halfCaption(QStringLiteral("БАЗА ДАННЫХ"), Panel_up));
    QWidget *row = box(Panel_up, Qt::Horizontal);
    // Only this factor list gets the insert and delete buttons; the instrument's list below can
    // merely be walked through.
    Panel_up_ku = listColumn(DBNavigator3, DBGridEh1, QStringLiteral("DBNavigator3"),
                             moves | DbNavigator::Insert | DbNavigator::Delete, kuHints, QStringLiteral("DBGridEh1"),
                             {{QStringLiteral("picture"), QStringLiteral("   "), 20, true},
                              {QStringLiteral("name_ku"), QStringLiteral("     название"), 108, true},
                              {QStringLiteral("value_ku"), QStringLiteral("   К.У."), 39, true}},
                             row);
    Panel_up_ku->setObjectName(QStringLiteral("Panel_up_ku"));
    Panel_up_ku->setFixedWidth(kuPanelWidth);
    DBGridEh1->setRowSelect(false);
    // The database's own factors are edited in the grid itself, while the instrument's table in
    // the lower half is read-only.
    DBGridEh1->setEditable(true);

    QVector<DbGrid::Column> traceColumns{{QStringLiteral("PICTURE"), QStringLiteral("  "), 18, true},
                                         {QStringLiteral("REC_ID"), QStringLiteral("  № "), 35, true},
                                         {QStringLiteral("BANK_NUM"), QStringLiteral("  № рефл."), 55, true},
                                         {QStringLiteral("MEMO"), QStringLiteral("                       имя рефлектограммы"), 245, true},
                                         {QStringLiteral("SCALE"), QStringLiteral("   масш."), 51, true},
                                         {QStringLiteral("DATE"), QStringLiteral("    дата записи"), 104, true}};
    // These fields are given as columns of zero width that are not visible, so they take no room
    // beside the six shown above.
    for (const char *hidden : {"DLIT", "NAKOPL", "AMPL", "SPEED", "SOGLAS", "SDVIG", "ZOOM_L", "POINTS", "DEVICE_TYPE"})
        traceColumns.append({QLatin1String(hidden), QString(), 0, false});
    QWidget *traces = listColumn(DBNavigator2, DBGridEhConnect, QStringLiteral("DBNavigator2"), moves, traceHints,
                                 QStringLiteral("DBGridEhConnect"), traceColumns, row);
    DBGridEhConnect->setRowSelect(false);
    // Selected cells are left alone, so the selection colour is not painted over on the silver
    // rows.
    DBGridEhConnect->setCellColours([](int row, const QString &, bool selected, QColor &background, QColor &) {
        if (!selected && row % 2 == 1)
            background = QColor(0xC0, 0xC0, 0xC0); // alternate rows silver
    });
    connect(DBGridEhConnect, &DbGrid::doubleClicked, this, &TForm2::DBGridEhConnectDblClick);

    // Each list named with its half, as its caption shows it.
    DBGridEh1->setAccessibleName(QStringLiteral("Таблица КУ в базе данных"));
    DBGridEhConnect->setAccessibleName(QStringLiteral("Рефлектограммы в базе данных"));
    layoutOf(row)->addWidget(Panel_up_ku);
    layoutOf(row)->addWidget(traces, 1);
    layoutOf(Panel_up)->addWidget(row, 1);
    return Panel_up;
}

QWidget *TForm2::buildButtonBar()
{
    // The two reflectogram buttons stand at fixed places; the velocity-factor button
    // sits over the velocity-factor column.
    Panel_connect = new QWidget(this);
    Panel_connect->setObjectName(QStringLiteral("Panel_connect"));
    // This panel gets no layout on purpose: its buttons are placed by coordinates, and a layout
    // would undo the moves made by showKuPanels.
    Panel_connect->setFixedHeight(34);
    Panel_connect_ku = new QWidget(Panel_connect);
    Panel_connect_ku->setObjectName(QStringLiteral("Panel_connect_ku"));
    Panel_connect_ku->setGeometry(0, 0, kuPanelWidth, 34);
    SpeedButton9 = pictureButton(QStringLiteral("SpeedButton9"), QStringLiteral("Записать выделенные КУ в прибор"),
                                 QStringLiteral("write_ku.bmp"), Panel_connect_ku);
    // Centres the button over the factor column: (208 - 44) / 2 puts it at 82.
    SpeedButton9->move((kuPanelWidth - SpeedButton9->width()) / 2, 2);
    SpeedButton5 = pictureButton(QStringLiteral("SpeedButton5"),
                                 QStringLiteral("Записать выделенные рефлектограммы в прибор"),
                                 QStringLiteral("write_traces.bmp"), Panel_connect);
    // Neither this button nor the one before it is given a place here; showKuPanels sets both,
    // since their positions depend on whether the factor column is shown.
    SpeedButton2 = pictureButton(QStringLiteral("SpeedButton2"),
                                 QStringLiteral("Прочитать выделенные рефлектограммы из прибора"),
                                 QStringLiteral("read_traces.bmp"), Panel_connect);
    connect(SpeedButton9, &QToolButton::clicked, this, &TForm2::SpeedButton9Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm2::SpeedButton5Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm2::SpeedButton2Click);
    return Panel_connect;
}

QWidget *TForm2::buildInstrumentHalf()
{
    Panel_down = box(this, Qt::Vertical, QStringLiteral("Panel_down"));
    layoutOf(Panel_down)->addWidget(halfCaption(QStringLiteral("ПРИБОР"), Panel_down));
    QWidget *row = box(Panel_down, Qt::Horizontal);
    // The instrument's table has no insert or delete button, hence only the first four hints.
    Panel_down_ku = listColumn(DBNavigator4, DBGridEh2, QStringLiteral("DBNavigator4"), moves, kuHints.mid(0, 4),
                               QStringLiteral("DBGridEh2"),
                               {{QStringLiteral("picture"), QStringLiteral("  "), 18, true},
                                {QStringLiteral("name_ku"), QStringLiteral("     название"), 110, true},
                                {QStringLiteral("value_ku"), QStringLiteral("   К.У."), 41, true}},
                               row);
    Panel_down_ku->setObjectName(QStringLiteral("Panel_down_ku"));
    Panel_down_ku->setFixedWidth(kuPanelWidth);
    DBGridEh2->setRowSelect(false);
    DBGridEh2->setReadOnly(true);

    QWidget *traces = listColumn(DBNavigator1, DBGridEhList, QStringLiteral("DBNavigator1"), moves, traceHints,
                                 QStringLiteral("DBGridEhList"),
                                 {{QStringLiteral("PICTURE"), QStringLiteral("   "), 16, true},
                                  {QStringLiteral("REC_ID_LIST"), QStringLiteral("   № "), 34, true},
                                  {QStringLiteral("BANK_NUM"), QStringLiteral("  № рефл."), 53, true},
                                  {QStringLiteral("MEMO"), QStringLiteral("                  имя рефлектограммы"), 243, true},
                                  {QStringLiteral("SCALE"), QStringLiteral("   масш."), 53, true},
                                  {QStringLiteral("DATE"), QStringLiteral("    дата записи"), 109, true}},
                                 row);
    // This is the one grid of the four that selects whole rows; the others select single cells.
    DBGridEhList->setRowSelect(true);
    DBGridEh2->setAccessibleName(QStringLiteral("Таблица КУ в приборе"));
    DBGridEhList->setAccessibleName(QStringLiteral("Рефлектограммы в приборе"));
    layoutOf(row)->addWidget(Panel_down_ku);
    layoutOf(row)->addWidget(traces, 1);
    layoutOf(Panel_down)->addWidget(row, 1);
    return Panel_down;
}

void TForm2::FormDestroy()
{
    // The command list owns the byte holders attached to it, so clearing it frees them as well.
    ClearCommands();
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The lists are read once the window is up, so the exchange dialog comes over it;
    // a window restored from the task bar is not shown anew.
    if (!event->spontaneous()) {
        // The keyboard starts, and comes back after the exchange, in the instrument's
        // list of traces, where the traces to read are ticked.
        DBGridEhList->setFocus();
        // The zero delay lets the show event finish before the modal exchange starts. Tying the
        // timer to this window drops the call if the window is destroyed first, and the visibility
        // check covers a window hidden in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                FormShow();
        });
    }
}

int TForm2::selectedType() const
{
    // With no item selected the data is invalid and the result is -1. That happens when FormShow
    // finds no item for the type, because findData then returns -1 and the box is left without a
    // selection.
    const QVariant type = ComboBox_type2->currentData();
    return type.isValid() ? type.toInt() : -1;
}

void TForm2::showKuPanels(bool kostra)
{
    // All three factor parts are switched together, so the column disappears from both halves and
    // from the bar between them.
    for (QWidget *panel : {Panel_connect_ku, Panel_down_ku, Panel_up_ku})
        panel->setVisible(kostra);
    // Without the velocity-factor column the reflectogram buttons move right with
    // the lists they serve.
    SpeedButton5->move(kostra ? 260 : 330, 2);
    SpeedButton2->move(kostra ? 330 : 400, 2);
}

void TForm2::exchangeAndStore(const std::function<void(int position)> &traceDone)
{
    // The dialog gets a pointer to the job's own list, not a copy, so the exchange and Run work on
    // the same commands and the same attached bytes.
    frmComm->cmdList = &job.commands;
    // The dialog is modal, so the handler waits here. If it is not accepted, Run is skipped:
    // nothing is stored and no trace row loses its tick through traceDone.
    if (frmComm->exec() == QDialog::Accepted)
        job.Run(traceDone);
}

void TForm2::FormShow()
{
    // Everything is emptied before the type is looked at, so a type without a serial link leaves
    // empty lists and not those of the instrument read before.
    ClearDeviceKuList();
    ClearDeviceTraceList();
    ClearCommands();
    const int type = m_display.deviceType;
    // Setting the index in code does not emit activated, so this does not come back as a user's
    // choice through ComboBox_type2Change.
    ComboBox_type2->setCurrentIndex(ComboBox_type2->findData(type));
    if (!Family::HasSerialLink(type))
        return; // no serial instrument of this type
    // The panels are set before the exchange, so the window already has the right layout behind
    // the dialog.
    showKuPanels(Family::HasKuTable(type));
    for (const QString &command : ListReadCommands(type))
        job.commands.append(command);
    exchangeAndStore();
}

void TForm2::ComboBox_type2Change()
{
    const int type = selectedType();
    // The callback is optional. Choosing a type only reports it and adjusts the panels; no
    // exchange starts here, and the lists are read when FormShow runs.
    if (onDeviceTypeChosen)
        onDeviceTypeChosen(type);
    showKuPanels(Family::HasKuTable(type));
}

void TForm2::SpeedButton2Click()
{
    Dataset &list = DataModule1->t_refl_list;
    if (list.isEmpty())
        return;
    ClearCommands();
    // A row keeps its tick until its trace is stored, so that the rows an exchange or
    // a database error left unread stay marked.
    QHash<int, qint64> rowOfRead; // command position → REC_ID_LIST
    WalkQuietly(list, list.recordCount(), [this, &rowOfRead](Dataset &row) {
        if (row.asBoolean(QStringLiteral("PICTURE"))) {
            // The count before the append is the position the new command will get, so the insert
            // has to come first. Ticked rows with REC_ID_LIST 3 and 7 give the entries 0 to 3 and
            // 1 to 7.
            rowOfRead.insert(job.commands.count(), row.asInteger(QStringLiteral("REC_ID_LIST")));
            // Each field becomes two hexadecimal digits: trace 18 with type 4 makes 02011204.
            job.commands.append(MakeCommand(0x02, 0x01, int(row.asInteger(QStringLiteral("BANK_NUM"))), selectedType()));
        }
    });
    // No row was ticked, so the exchange dialog is not opened.
    if (job.commands.isEmpty())
        return;
    exchangeAndStore(tickClearer(list, QStringLiteral("REC_ID_LIST"), rowOfRead));
}

void TForm2::SpeedButton5Click()
{
    TDataModule1 &dm = *DataModule1;
    if (dm.MasterCount < 1)
        return;
    ClearCommands();
    const int type = selectedType();
    Dataset &traces = dm.t_master;
    QStringList refused;
    // A trace keeps its tick until the instrument has taken it, so that a stopped or
    // failed exchange leaves the traces still to be written marked.
    QHash<int, qint64> rowOfWrite; // command position → REC_ID
    WalkQuietly(traces, dm.MasterCount, [&](Dataset &row) {
        if (!row.asBoolean(QStringLiteral("PICTURE")))
            return;
        // The number is kept whole for the check below, because the command string holds only its
        // low byte: 300 is 12C in hexadecimal and would appear there as 2C.
        const qint64 bank = row.asInteger(QStringLiteral("BANK_NUM"));
        auto data = std::make_unique<dynamicArr>();
        data->bytes = row.asBytes(QStringLiteral("POINTS"));
        // A reflectogram the instrument cannot take is named and keeps its tick;
        // the others are written.
        if (const std::optional<QString> problem = TraceWriteProblem(bank, data->bytes.size(), type)) {
            refused << QStringLiteral("№ %1 «%2»: %3")
                           .arg(row.asString(QStringLiteral("REC_ID")), row.asString(QStringLiteral("MEMO")).trimmed(),
                                *problem);
        } else {
            rowOfWrite.insert(job.commands.count(), row.asInteger(QStringLiteral("REC_ID")));
            // The holder is moved into the list, which owns it from here on; its size had to be
            // read before this. Only accepted traces get a position, so refused ones leave no gap
            // in the map.
            job.commands.append(MakeCommand(0x03, 0x01, int(bank), type), std::move(data));
        }
    });
    // The warning comes before the exchange, so the user learns which traces are left out before
    // the others are sent.
    if (!refused.isEmpty())
        Messages::warning(tracePrefix + refused.join(QLatin1Char('\n')));
    // If every ticked trace was refused, or none was ticked, the instrument's list stays on screen
    // as it was.
    if (job.commands.isEmpty())
        return;
    // The list is read again as showing the window reads it: every slot of a Varnel
    // instrument, the list of a Kostra one.
    if (Family::ListReadingOf(type) == Family::ListReading::Slots) {
        for (const QString &command : ListReadCommands(type))
            job.commands.append(command);
    } else {
        job.commands.append(MakeCommand(0x02, 0x04, 0, type));
    }
    // The old list is dropped only here, when it is certain that an exchange to refill it will be
    // started.
    ClearDeviceTraceList();
    exchangeAndStore(tickClearer(traces, QStringLiteral("REC_ID"), rowOfWrite));
}

void TForm2::SpeedButton9Click()
{
    TDataModule1 &dm = *DataModule1;
    ClearCommands();
    Dataset &own = dm.t_ku_list;
    Dataset &device = dm.t_ku_list_temp;
    std::vector<KuTableEntry> entries;
    QStringList refused;
    // One function serves both tables because they use the same field names. A refused entry is
    // still added, which does no harm: one refusal is enough to keep the table from being sent.
    auto take = [&](Dataset &table) {
        const KuTableEntry entry{table.asString(QStringLiteral("name_ku")), table.asFloat(QStringLiteral("value_ku"))};
        if (!KuImageValue(entry.value))
            refused << QStringLiteral("«%1» %2").arg(entry.name, NumberText::floatToStr(entry.value));
        entries.push_back(entry);
    };
    {
        // The block around this ends before any warning or exchange dialog opens, so the
        // suspension covers only the walks and the tick changes. The position is saved because the
        // walk moves the current row of the user's own table.
        SuspendedDisplay suspended(own);
        const Dataset::Bookmark position = own.bookmark();
        // The instrument's table first, in table order, then the ticked factors.
        for (device.first(); !device.isEmpty() && !device.eof(); device.next())
            take(device);
        // Ticked rows are only remembered during the walk; whether their ticks may go is known
        // once all the values have been checked.
        QList<Dataset::Bookmark> ticked;
        for (own.first(); !own.isEmpty() && !own.eof(); own.next())
            if (own.asBoolean(QStringLiteral("picture"))) {
                ticked << own.bookmark();
                take(own);
            }
        // A value the image cannot hold stops the whole table: nothing is sent and
        // the ticks stay.
        if (!entries.empty() && refused.isEmpty()) {
            // Each row is made current again before its tick is cleared, since setTicked is given
            // the dataset and not a row.
            for (Dataset::Bookmark b : ticked) {
                own.gotoBookmark(b);
                dm.setTicked(own, false);
            }
            auto data = std::make_unique<dynamicArr>();
            // The image holds the instrument's present factors together with the ticked ones, so
            // with nothing ticked the present table alone is written.
            data->bytes = KuTableImage(entries);
            job.commands.append(MakeCommand(0x03, 0x02, 0, selectedType()), std::move(data));
            // The read follows the write in the same exchange, so the table shown afterwards comes
            // from the instrument. With type 4 the pair is 03020004 and 02020004.
            job.commands.append(MakeCommand(0x02, 0x02, 0, selectedType()));
            // The entries have already been copied into the image, so the shown table can be
            // emptied before it is read again.
            ClearDeviceKuList();
        }
        // The saved row is made current again only if its bookmark still holds.
        if (own.bookmarkValid(position))
            own.gotoBookmark(position);
    }
    if (!refused.isEmpty()) {
        Messages::warning(kuPrefix + refused.join(QLatin1Char('\n')));
        return;
    }
    // The list is empty when there was neither an instrument factor nor a ticked one; no dialog
    // opens then.
    if (!job.commands.isEmpty())
        exchangeAndStore();
}

void TForm2::SpeedButton1Click()
{
    Messages::FileRequest request;
    // The name starts as a pattern for database files, not as the name of a particular file.
    request.fileName = QStringLiteral("*.mdb");
    request.folderChanged = [this](const QString &pathText) { OpenDialog1FolderChange(pathText); };
    const std::optional<QString> chosen = Messages::openFile(request);
    // Nothing happens when no file was chosen or no handler is set; opening the database is left
    // to the handler.
    if (chosen && onTraceDatabaseChosen)
        onTraceDatabaseChosen(*chosen);
}

void TForm2::OpenDialog1FolderChange(const QString &pathText)
{
    if (onOpenFolderChanged)
        onOpenFolderChanged(pathText);
}

void TForm2::SpeedButton3Click()
{
    close();
}

void TForm2::DBGridEhConnectDblClick()
{
    frmEdtFld->exec();
}

void TForm2::ClearDeviceKuList()
{
    // Replacing the table with an empty one clears the dataset behind the grid, so the grid needs
    // no clearing of its own.
    DataModule1->replaceKuTable({});
}

void TForm2::ClearDeviceTraceList()
{
    DataModule1->replaceInstrumentList({});
}

void TForm2::ClearCommands()
{
    // Positions start from 0 again after this. The trace handlers clear the list before filling
    // their maps, so each map refers to the commands of its own exchange.
    job.commands.clear();
}
