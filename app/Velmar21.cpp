#include "Velmar21.h"
#include "Application.h"
#include "About.h"
#include "Connect_ref.h"
#include "Chart.h"
#include "ChartsPanel.h"
#include "DatabaseError.h"
#include "DataSourceRegistry.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "Frm_chkdev.h"
#include "Frm_import.h"
#include "IniFile.h"
#include "KeysHelp.h"
#include "MessageText.h"
#include "Messages.h"
#include "NavigationColumn.h"
#include "NumberText.h"
#include "ProgramFiles.h"
#include "ScreenFit.h"
#include "ServerArchiveDialog.h"
#include "ToolButton.h"
#include "TraceFileImport.h"
#include "TraceListPanels.h"
#include "TraceCharts.h"
#include "Vlm_printer.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <stdexcept>

TForm1 *Form1 = nullptr;

namespace {

const QString kSection = QStringLiteral("Form1");

void setIconIfPresent(ToolButton *button, const QString &file)
{
    const QPixmap picture(TheProgramFiles->file(file));
    if (!picture.isNull())
        button->setIcon(picture);
}

// Reads the numbers of the settings section: one that is not a number gives its
// default (shown, it would fail every redraw and every import after it), and each
// such key is named once, in one message, after all the keys are read.
class NumberSettings
{
public:
    explicit NumberSettings(const IniFile &ini)
        : m_ini(ini)
    {
    }

    QString reading(const QString &key) { return checked(key, QStringLiteral("0"), NumberText::strToFloat); }
    int whole(const QString &key, int defaultValue)
    {
        return NumberText::strToInt(checked(key, QString::number(defaultValue), NumberText::strToInt));
    }
    QStringList failures() const { return m_failures; }

private:
    template <typename Parse>
    QString checked(const QString &key, const QString &defaultValue, Parse parse)
    {
        const QString text = m_ini.readString(kSection, key, defaultValue);
        try {
            parse(text);
            return text;
        } catch (const ConversionError &) {
            m_failures << QStringLiteral("В файле настроек «%1» значение ключа «%2» («%3») не число; "
                                         "взято значение по умолчанию.")
                              .arg(m_ini.path(), key, MessageText::Shortened(text));
            return defaultValue;
        }
    }

    const IniFile &m_ini;
    QStringList m_failures;
};

// A frameless area that scrolls `content` when it is given less than content's
// minimum, and otherwise lays it out as if it were not there. It takes no focus:
// Tab goes on to the controls inside, and the area follows the focus.
QScrollArea *scrollingArea(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

} // namespace

QMenu *menuOf(const QAction *action)
{
    for (QObject *object : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(object))
            return menu;
    return nullptr;
}

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velmar 4.0"));
    resize(800, 600);
    buildToolBar();
    buildMenus();
    buildWorkPanel();
    // 800×600 at least, where the screen has room for it.
    ScreenFit::KeepOnScreen(this, QSize(800, 600), false, [this](bool roomy) { m_lists->fitScreen(roomy); });
}

TForm1::~TForm1() = default;

void TForm1::buildToolBar()
{
    Panel_znachki = new QWidget(this);
    Panel_znachki->setObjectName(QStringLiteral("Panel_znachki"));
    Panel_znachki->setFixedHeight(33);
    btOpen = new ToolButton(QStringLiteral("btOpen"), QStringLiteral("Открыть БД"),
                            QStringLiteral("Открыть базу данных рефлектограмм"), Panel_znachki);
    btPrint = new ToolButton(QStringLiteral("btPrint"), QStringLiteral("Печать"), QStringLiteral("Печать отчета"),
                             Panel_znachki);
    btImport = new ToolButton(QStringLiteral("btImport"), QStringLiteral("Импорт"),
                              QStringLiteral("Импорт рефлектограмм из ранних версий Velmar"), Panel_znachki);
    btConnect = new ToolButton(QStringLiteral("btConnect"), QStringLiteral("Связь"), QStringLiteral("Связь с прибором"),
                               Panel_znachki);
    btAproks = new ToolButton(QStringLiteral("btAproks"), QStringLiteral("Аппроксимация"),
                              QStringLiteral("Вкл./выкл. апроксимации"), Panel_znachki);
    btScreen = new ToolButton(QStringLiteral("btScreen"), QStringLiteral("Экран"),
                              QStringLiteral("Вкл./выкл. двухэкранного режима"), Panel_znachki);
    setIconIfPresent(btOpen, QStringLiteral("open.bmp"));
    setIconIfPresent(btPrint, QStringLiteral("print.bmp"));
    setIconIfPresent(btImport, QStringLiteral("import.bmp"));
    setIconIfPresent(btConnect, QStringLiteral("connect.bmp"));
    setIconIfPresent(btAproks, QStringLiteral("APROCSIM.BMP"));
    setIconIfPresent(btScreen, QStringLiteral("down_two.BMP"));

    Label_type = new QLabel(QStringLiteral("Тип"), Panel_znachki);
    Label_type->setObjectName(QStringLiteral("Label_type"));
    ComboBox_type = new QComboBox(Panel_znachki);
    ComboBox_type->setObjectName(QStringLiteral("ComboBox_type"));
    ComboBox_type->setToolTip(QStringLiteral("Выбор типа прибора"));
    ComboBox_type->setStatusTip(ComboBox_type->toolTip());
    ComboBox_type->setEditable(false);
    for (int type = 0; type < Family::DeviceTypeCount; ++type)
        ComboBox_type->addItem(Family::TypeName(type));
    ComboBox_type->setCurrentIndex(-1);
    // The longest type name fits; the tool bar keeps to the 800-pixel minimum width.
    ComboBox_type->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto *layout = new QHBoxLayout(Panel_znachki);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (QWidget *w : {static_cast<QWidget *>(btOpen), static_cast<QWidget *>(btPrint),
                       static_cast<QWidget *>(btImport), static_cast<QWidget *>(btConnect),
                       static_cast<QWidget *>(btAproks), static_cast<QWidget *>(btScreen)})
        layout->addWidget(w);
    layout->addSpacing(4);
    layout->addWidget(Label_type);
    layout->addWidget(ComboBox_type);
    layout->addStretch();

    connect(btOpen, &QToolButton::clicked, this, reporting([this] { btOpenClick(); }));
    connect(btPrint, &QToolButton::clicked, this, reporting([this] { btPrintClick(); }));
    connect(btImport, &QToolButton::clicked, this, reporting([this] { btImportClick(); }));
    connect(btConnect, &QToolButton::clicked, this, reporting([this] { bConnectClick(); }));
    connect(btAproks, &QToolButton::clicked, this, reporting([this] { btAproksClick(); }));
    connect(btScreen, &QToolButton::clicked, this, reporting([this] { btScreenClick(); }));
    // Only the user's choice counts as a change; selecting in code does not.
    connect(ComboBox_type, qOverload<int>(&QComboBox::activated), this, reporting([this] { ComboBox_typeChange(); }));
}

void TForm1::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    mnOpen = file->addAction(QStringLiteral("Открыть..."), QKeySequence(Qt::CTRL | Qt::Key_O), this, reporting([this] { btOpenClick(); }));
    mnOpenServer = file->addAction(QStringLiteral("Архив на сервере..."), this, reporting([this] { mnOpenServerClick(); }));
    mnPrint = file->addAction(QStringLiteral("Печать..."));
    mnPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(mnPrint, &QAction::triggered, this, reporting([this] { btPrintClick(); }));
    mnImport = file->addAction(QStringLiteral("Импорт..."), this, reporting([this] { mnImportClick(); }));
    file->addSeparator();
    mnUndoDelete = file->addAction(QStringLiteral("Отменить удаление"), QKeySequence::Undo, this,
                                   reporting([this] { mnUndoDeleteClick(); }));
    mnUndoDelete->setEnabled(false); // until traces are deleted
    file->addSeparator();
    mnExit = file->addAction(QStringLiteral("Выход"), QKeySequence(Qt::CTRL | Qt::Key_F10), this, &QWidget::close);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&Вид"));
    mnAproks = view->addAction(QStringLiteral("Апроксимация"), this, reporting([this] { btAproksClick(); }));
    mnAproks->setCheckable(true);
    mnAproks->setChecked(true);
    mnScreen = view->addAction(QStringLiteral("Экран"), this, reporting([this] { btScreenClick(); }));
    mnScreen->setCheckable(true);
    mnScreen->setChecked(true);
    // A click flips the mark first; the toggles then set it to the mode they apply.

    QMenu *device = menuBar()->addMenu(QStringLiteral("&Прибор"));
    mnConnect = device->addAction(QStringLiteral("Связь..."), this, reporting([this] { bConnectClick(); }));
    mnOptions = device->addAction(QStringLiteral("Настройка параметров связи..."), this, reporting([this] { mnOptionsClick(); }));

    QMenu *about = menuBar()->addMenu(QStringLiteral("&О программе"));
    mnAbout = about->addAction(QStringLiteral("О программе..."), this, reporting([this] { mnAboutClick(); }));
    mnKeys = about->addAction(QStringLiteral("Клавиши..."), QKeySequence::HelpContents, this,
                              reporting([] { Messages::information(KeyListText()); }));

    const std::pair<QAction *, const char *> names[] = {
        {mnOpen, "mnOpen"},       {mnPrint, "mnPrint"},     {mnImport, "mnImport"},   {mnExit, "mnExit"},
        {mnAproks, "mnAproks"},   {mnScreen, "mnScreen"},   {mnConnect, "mnConnect"}, {mnOptions, "mnOptions"},
        {mnAbout, "mnAbout"},     {mnKeys, "mnKeys"},       {mnUndoDelete, "mnUndoDelete"}};
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));
}

void TForm1::buildWorkPanel()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Panel_znachki);

    auto *back = new QWidget(central);
    auto *stack = new QGridLayout(back);
    stack->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(back);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture's own size, cut where a small screen leaves less.
    Image1->setMaximumSize(800, 444);
    Image1->setMinimumSize(1, 1);
    Image1->setPixmap(QPixmap(TheProgramFiles->file(QStringLiteral("background.bmp"))));
    stack->addWidget(Image1, 0, 0, Qt::AlignCenter);
    // Along the picture's lower edge, inside it, so that it moves with the picture.
    m_emptyListHint = new QLabel(Image1);
    m_emptyListHint->setObjectName(QStringLiteral("emptyListHint"));
    m_emptyListHint->setTextFormat(Qt::PlainText);
    m_emptyListHint->setWordWrap(true);
    m_emptyListHint->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 235); color: black;"
                                                  " border: 1px solid rgb(120, 140, 170); padding: 6px 10px; }"));
    m_emptyListHint->hide();
    auto *onPicture = new QVBoxLayout(Image1);
    onPicture->setContentsMargins(12, 12, 12, 12);
    onPicture->addStretch();
    onPicture->addWidget(m_emptyListHint);

    Panel_main = new QWidget(back);
    Panel_main->setObjectName(QStringLiteral("Panel_main"));
    Panel_main->setAutoFillBackground(true);
    stack->addWidget(Panel_main, 0, 0);
    // Where the screen is too small for even the least of each panel, the work area
    // scrolls rather than running off the screen.
    auto *workArea = scrollingArea(back, central);
    workArea->setObjectName(QStringLiteral("workArea"));
    outer->addWidget(workArea, 1);
    setCentralWidget(central);

    auto *main = new QVBoxLayout(Panel_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    // The comparison list above its button bar, and the database list below the charts.
    m_lists = new TraceListPanels(m_display, this);
    m_lists->setHandlers({[this](int mode) { RedrawTraces(mode); }, [this] { UpdateScaleLimits(); },
                          [this](const QString &shift) { Panel2->shiftBox()->setText(shift); },
                          [this](const QString &zoom) { showZoom(zoom); }});
    main->addWidget(m_lists->comparisonPanel());

    // Chart area: the left column beside the overview and the main chart.
    auto *chartArea = new QWidget;
    auto *charts = new QHBoxLayout(chartArea);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    Panel2 = new NavigationColumn(m_display, m_redraw, font(), chartArea);
    Panel2->setHandlers({[this](int mode) { RedrawTraces(mode); },
                         [this](int value, int upper, int lower) { SetTraceShift(value, upper, lower); }});
    m_redraw.setReadouts(Panel2->readouts());
    m_display.deviceType = ComboBox_type->currentIndex();
    connect(ComboBox_type, &QComboBox::currentIndexChanged, this, [this](int index) { m_display.deviceType = index; });
    // The column scrolls when the charts beside it are shorter than its boxes and list.
    m_column = scrollingArea(Panel2, chartArea);
    m_column->setObjectName(QStringLiteral("columnArea"));
    m_column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column->installEventFilter(this);
    charts->addWidget(m_column);

    Splitter_charts = new ChartsPanel(chartArea);
    Panel2->setShiftChart(Splitter_charts->mainChart());
    connect(Splitter_charts->mainChart(), &QCustomPlot::mouseMove, this,
            reporting([this](QMouseEvent *event) { TDBChart1MouseMove(event->pos()); }));
    charts->addWidget(Splitter_charts, 1);
    // The charts' descriptions follow every redraw and every step of a cursor.
    const auto describeCharts = [this] { Splitter_charts->describe(m_redraw.drawn(), m_display); };
    connect(this, &TForm1::tracesRedrawn, this, describeCharts);
    for (bool k2 : {false, true})
        connect(Panel2->cursorBox(k2), &QLineEdit::textChanged, this, describeCharts);

    // Bottom panel: the database list above its button bar.
    m_lists->databasePanel()->installEventFilter(this);

    Splitter_table = new QSplitter(Qt::Vertical, Panel_main);
    Splitter_table->setObjectName(QStringLiteral("Splitter_table"));
    Splitter_table->setChildrenCollapsible(false);
    Splitter_table->addWidget(chartArea);
    Splitter_table->addWidget(m_lists->databasePanel());
    Splitter_table->setStretchFactor(0, 1);
    Splitter_table->setStretchFactor(1, 0);
    Splitter_table->installEventFilter(this);
    main->addWidget(Splitter_table, 1);

    // Two sunken panels of fixed widths; the second stays empty.
    StatusPanel0 = new QLabel;
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = new QLabel;
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    for (auto [panel, width] : {std::pair{StatusPanel0, 300}, std::pair{StatusPanel1, 250}}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(width);
    }
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);
    setStatusBar(status);
}

int TForm1::deviceType() const
{
    return m_display.deviceType;
}

void TForm1::FormCreate()
{
    LoadSettings();
    btScreenClick();
    m_display.currentList = 1;
    focusDatabaseList();
    m_display.zoomMin = 1;
    m_display.zoomMax = 1;
}

void TForm1::LoadSettings()
{
    const IniFile ini(TheProgramFiles->settingsFile());
    if (!ini.damage().isEmpty())
        Messages::warning(ini.damage().join(QLatin1Char('\n')));
    const int type = ComboBox_type->findText(ini.readString(kSection, QStringLiteral("Type"), Family::TypeName(Family::Kostra2V2)),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (type >= 0)
        ComboBox_type->setCurrentIndex(type);
    NumberSettings numbers(ini);
    Panel2->cursorBox(false)->setText(numbers.reading(QStringLiteral("K1")));
    m_display.posK1 = numbers.whole(QStringLiteral("POS_K1"), 0);
    Panel2->cursorBox(true)->setText(numbers.reading(QStringLiteral("K2")));
    m_display.posK2 = numbers.whole(QStringLiteral("POS_K2"), 0);
    Panel2->velocityFactorBox()->setText(ini.readString(kSection, QStringLiteral("KU"), QStringLiteral("1,500")));
    showZoom(ini.readString(kSection, QStringLiteral("Zoom"), QStringLiteral("1")));
    m_hasStoredAproks = ini.hasKey(kSection, QStringLiteral("Сглаживание"));
    m_storedAproks = ini.readString(kSection, QStringLiteral("Сглаживание"), QStringLiteral("False")) != QLatin1String("False");
    // The flag is loaded inverted: the screen toggle at start-up turns it into the stored mode.
    btScreen->Tag = ini.readString(kSection, QStringLiteral("Screen"), QStringLiteral("False")) == QLatin1String("False") ? 1 : 0;
    setTableHeight(numbers.whole(QStringLiteral("Table_Height"), 110));
    for (const KeptSetting &kept : std::as_const(m_keptSettings))
        kept.load(ini.readString(kSection, kept.key, kept.defaultValue));
    if (!numbers.failures().isEmpty())
        Messages::warning(numbers.failures().join(QLatin1Char('\n')));
}

void TForm1::SaveSettings()
{
    // One save for the whole section: a full disk keeps the old file whole.
    IniFile ini(TheProgramFiles->settingsFile());
    QVector<QPair<QString, QString>> values{
        {QStringLiteral("Type"), ComboBox_type->currentText()},
        {QStringLiteral("K1"), m_display.readingK1.text()},
        {QStringLiteral("POS_K1"), NumberText::intToStr(m_display.posK1)},
        {QStringLiteral("K2"), m_display.readingK2.text()},
        {QStringLiteral("POS_K2"), NumberText::intToStr(m_display.posK2)},
        {QStringLiteral("KU"), m_display.velocityFactor.text()},
        {QStringLiteral("Zoom"), m_display.zoom.text()},
        {QStringLiteral("Сглаживание"), btAproks->Tag == 0 ? QStringLiteral("True") : QStringLiteral("False")},
        {QStringLiteral("Screen"), btScreen->Tag == 1 ? QStringLiteral("True") : QStringLiteral("False")},
        {QStringLiteral("Table_Height"), NumberText::intToStr(tableHeight())},
    };
    for (const KeptSetting &kept : std::as_const(m_keptSettings))
        values.append({kept.key, kept.save()});
    ini.writeStrings(kSection, values);
}

void TForm1::saveSettingsUnattended()
{
    try {
        SaveSettings();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

void TForm1::endOnRequest()
{
    saveSettingsUnattended();
    // Ends every event loop, those of open dialogs too; quit() would close the window
    // first, and with it ask the exit question.
    QCoreApplication::exit(0);
}

void TForm1::restoreApproximation()
{
    // The window starts with approximation on; a stored "False" turns it off once
    // the report window exists, since the toggle switches its charts too.
    if (m_hasStoredAproks && !m_storedAproks && btAproks->Tag == 0)
        btAproksClick();
}

void TForm1::focusDatabaseList()
{
    m_listWantsFocus = true;
    takeListFocus();
}

void TForm1::takeListFocus()
{
    // A hidden list cannot take the focus: it is given when the list comes on screen.
    if (m_listWantsFocus && m_lists->databaseGrid()->isVisible()) {
        m_lists->databaseGrid()->setFocus();
        m_listWantsFocus = false;
    }
}

void TForm1::EnableWorkArea(bool flag)
{
    // Hiding the work area throws the focus out of it; it comes back to the list.
    if (!flag && Panel_main->isAncestorOf(focusWidget()))
        m_listWantsFocus = true;
    Panel_main->setVisible(flag);
    Panel_main->setEnabled(flag);
    if (!flag)
        m_emptyListHint->setText(emptyListHint());
    m_emptyListHint->setVisible(!flag);
    for (QWidget *w : {static_cast<QWidget *>(btPrint), static_cast<QWidget *>(btAproks), static_cast<QWidget *>(btScreen)})
        w->setEnabled(flag);
    for (QAction *a : {mnPrint, mnAproks, mnScreen})
        a->setEnabled(flag);
    takeListFocus();
}

void TForm1::setDatabaseCaption(const QString &folder)
{
    setWindowTitle(QStringLiteral("Velmar 4.0   [") + folder + QStringLiteral(" ]"));
    if (DataModule1)
        DataModule1->setShownTraceFolder(folder);
}

void TForm1::btOpenClick()
{
    Messages::FileRequest request;
    request.fileName = QStringLiteral("*.mdb");
    request.folderChanged = [this](const QString &pathText) { OpenDialogForm1FolderChange(pathText); };
    const std::optional<QString> chosen = Messages::openFile(request);
    if (!chosen)
        return;
    OpenTraceDatabase(*chosen);
}

void TForm1::mnOpenServerClick()
{
    const QString dataSource = DataModule1->traceConnection().dataSourceName();
    ServerArchiveDialog dialog(TheProgramFiles->registry().serverFields(dataSource), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        DataModule1->openServerArchive(dialog.place(), dialog.password());
    } catch (const DatabaseError &) {
        // The lists are back on the database that was open; the error goes on to be shown.
        RedrawTraces(3);
        throw;
    }
    RedrawTraces(3);
}

void TForm1::OpenTraceDatabase(const QString &file)
{
    try {
        DataModule1->openTraceDatabase(QFileInfo(file).absoluteFilePath());
    } catch (const DatabaseBusy &) {
        // The lists are back on the database that was open; the error goes on to be shown.
        RedrawTraces(3);
        throw;
    }
    RedrawTraces(3);
}

void TForm1::OpenDialogForm1FolderChange(const QString &pathText)
{
    // Each folder the user makes below the program's DATA folder gets an empty trace
    // database of its own; an existing file is never overwritten.
    const QString dataFolder = QDir(TheProgramFiles->folder()).filePath(QStringLiteral("DATA"));
    if (!pathText.contains(dataFolder, Qt::CaseInsensitive))
        return;
    const QString target = QDir(QFileInfo(pathText).path()).filePath(QStringLiteral("vlm40_data.mdb"));
    if (QFile::copy(TheProgramFiles->file(QStringLiteral("Save/vlm40_data.mdb")), target))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
}

void TForm1::bConnectClick()
{
    const int type = deviceType();
    if (Family::LinkModeOf(type) == Family::LinkMode::Files) {
        Messages::FileRequest request;
        request.fileName = QStringLiteral("*.tdr");
        request.folderChanged = [this](const QString &pathText) { OpenDialogForm1FolderChange(pathText); };
        const std::optional<QString> chosen = Messages::openFile(request);
        if (!chosen)
            return;
        TraceFolderImport imported;
        {
            SuspendedDisplay suspended(DataModule1->t_master);
            // The chosen file only names its folder: every trace file there is imported,
            // hidden ones and names in another code page included.
            imported = ImportTraceFolder(QFileInfo(*chosen).absolutePath());
            // The list is queried again however the import ended.
            SetupDeviceType();
        }
        // The list shows its rows again before the messages cover it.
        if (!imported.failure.isEmpty())
            Messages::exceptionBox(imported.failureText());
        if (!imported.skipped.isEmpty())
            Messages::warning(imported.skippedText(), imported.skipped.join(QLatin1Char('\n')));
        return;
    }
    frmChkDev->btOK->setVisible(false);
    frmChkDev->btConnect->setVisible(true);
    // A grayed box (from a hand-edited settings file) is not a ticked one.
    if (frmChkDev->chbShow->checkState() == Qt::Checked && frmChkDev->exec() != QDialog::Accepted)
        return;
    Form2->exec();
}

void TForm1::btImportClick()
{
    CommandList &commands = Form2->job.commands;
    commands.clear();
    commands.append(MakeCommand(4, 1, 0, deviceType()));
    frmImport->cmdList = &commands;
    if (frmImport->exec() != QDialog::Accepted)
        return;
    Form2->job.Run();
    // The reopened list shows the new traces; draw its current one, as opening a database does.
    UpdateScaleLimits();
    RedrawTraces(3);
}

void TForm1::mnImportClick()
{
    btImportClick();
}

void TForm1::mnOptionsClick()
{
    frmChkDev->btOK->setVisible(true);
    frmChkDev->btConnect->setVisible(false);
    frmChkDev->exec();
}

void TForm1::mnAboutClick()
{
    frmAbout->exec();
}

void TForm1::mnUndoDeleteClick()
{
    DataModule1->undoDeletion();
    // The list is on the first trace put back: draw it, as after an import.
    UpdateScaleLimits();
    RedrawTraces(3);
}

void TForm1::ComboBox_typeChange()
{
    SetupDeviceType();
}

void TForm1::loadPicture(ToolButton *button, const QString &file)
{
    const QString path = TheProgramFiles->file(file);
    const QPixmap picture(path);
    if (picture.isNull())
        throw std::runtime_error(QStringLiteral("Не удалось открыть файл «%1»")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    button->setIcon(picture);
}

void TForm1::btScreenClick()
{
    if (btScreen->Tag != 0) {
        mnScreen->setChecked(true);
        btScreen->Tag = 0;
        loadPicture(btScreen, QStringLiteral("down_two.BMP"));
        Splitter_charts->setOverviewShown(true);
    } else {
        mnScreen->setChecked(false);
        btScreen->Tag = 1;
        loadPicture(btScreen, QStringLiteral("down_one.BMP"));
        Splitter_charts->setOverviewShown(false);
    }
}

void TForm1::btAproksClick()
{
    const bool steps = btAproks->Tag == 0;
    mnAproks->setChecked(!steps);
    btAproks->Tag = steps ? 1 : 0;
    loadPicture(btAproks, steps ? QStringLiteral("NOT_APROCSIM.BMP") : QStringLiteral("APROCSIM.BMP"));
    m_redraw.setStepDrawing(steps);
}

int TForm1::tableHeight() const
{
    return m_tableHeightApplied ? m_lists->databasePanel()->height() : m_pendingTableHeight;
}

void TForm1::setTableHeight(int height)
{
    m_pendingTableHeight = height;
    m_tableHeightApplied = false;
    // Only a splitter on screen has its real height; a hidden work area keeps the
    // height asked for, which is then also the one saved.
    if (Splitter_table->height() > 0 && Splitter_table->isVisible()) {
        const int total = Splitter_table->height() - Splitter_table->handleWidth();
        Splitter_table->setSizes({total - height, height});
        m_tableHeightApplied = true;
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (Messages::confirm(QStringLiteral("Вы хотите завершить работу?")) != Messages::Button::Yes)
        return;
    // A settings file that cannot be written (a read-only program folder) is
    // reported, but must not keep the user from closing the program.
    try {
        SaveSettings();
    } catch (const std::exception &e) {
        Messages::exceptionBox(QString::fromStdString(e.what()));
    }
    event->accept();
}

bool TForm1::event(QEvent *event)
{
    // The first status panel shows the hint of the control under the mouse.
    if (event->type() == QEvent::StatusTip) {
        StatusPanel0->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The charts keep the rest of a tall window; on a short one the list keeps its rows,
    // and so it does when a box comes above it.
    QWidget *table = m_lists->databasePanel();
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && watched == table)
        table->setMaximumHeight(qMax(height() - 450, table->minimumSizeHint().height()));
    if (event->type() == QEvent::Resize && watched == m_column) {
        // Beside its scroll bar when it scrolls, the column keeps its whole width.
        const bool scrolls = Panel2->minimumSizeHint().height() > m_column->height();
        m_column->setFixedWidth(Panel2->width() + (scrolls ? m_column->verticalScrollBar()->sizeHint().width() : 0));
    }
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == Splitter_table
        && !m_tableHeightApplied)
        setTableHeight(m_pendingTableHeight);
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_tableHeightApplied)
        setTableHeight(m_pendingTableHeight);
    takeListFocus();
}

// The left column's given names, handled by the column.

void TForm1::showZoom(const QString &text)
{
    Panel2->showZoom(text);
}

bool TForm1::K1Active() const
{
    return m_display.activeCursor == ActiveCursor::K1;
}

void TForm1::Label_k2Click()
{
    Panel2->Label_k2Click();
}

void TForm1::placeCursor(bool k2, int position)
{
    Panel2->placeCursor(k2, position);
}

// The cursors' given names, drawn by the redraw object.

Chart *TForm1::mainChart() const
{
    return Splitter_charts->mainChart();
}

Chart *TForm1::overviewChart() const
{
    return Splitter_charts->overviewChart();
}

void TForm1::attachReportCharts(Chart *main, Chart *overview)
{
    m_redraw.setCharts(Splitter_charts->withReport(main, overview));
}

void TForm1::PositionsFromReadings(const Plot::PlotGeometry &geometry)
{
    m_redraw.positionsFromReadings(geometry);
}

void TForm1::ReadingsFromPositions(const Plot::PlotGeometry &geometry)
{
    m_redraw.readingsFromPositions(geometry);
}

// The centre comes from the display state, which the callers pass it from.
void TForm1::MoveCursor(float range, int zoom, float, int &position, int series, int type, QLineEdit *box)
{
    m_redraw.moveCursor(range, zoom, position, series, type, box);
}

void TForm1::TDBChart1MouseMove(const QPoint &position)
{
    if (const std::optional<QString> distance = Splitter_charts->distanceTextAt(position))
        StatusPanel0->setText(*distance);
}

// The plotters' given names, drawn by the redraw object for the selected type.

void TForm1::ProbeScaleMax()
{
    m_redraw.probeScaleMax(deviceType());
}

void TForm1::UpdateScaleLimits()
{
    ProbeScaleMax();
    if (const std::optional<int> limit = Family::ZoomMaxFor(deviceType(), m_display.scaleMax))
        m_display.zoomMax = *limit;
    emit scaleLimitsUpdated();
}

Plot::PlotGeometry TForm1::PlotVarnel()
{
    return m_redraw.plotVarnel(deviceType());
}

Plot::PlotGeometry TForm1::PlotKostra()
{
    return m_redraw.plotKostra(deviceType());
}

Plot::PlotGeometry TForm1::PlotPelion()
{
    return m_redraw.plotPelion(deviceType());
}

void TForm1::RedrawTraces(int mode)
{
    Plot::PlotGeometry geometry;
    if (const std::optional<Family::Plotter> plotter = Family::PlotterOf(deviceType())) {
        switch (*plotter) {
        case Family::Plotter::Varnel: geometry = PlotVarnel(); break;
        case Family::Plotter::Kostra: geometry = PlotKostra(); break;
        case Family::Plotter::Pelion: geometry = PlotPelion(); break;
        }
    } // no type selected: nothing is drawn
    emit tracesRedrawn(mode);
    // Nothing drawn: positions, readings and lines stay, and so does the window the
    // next cursor step moves in.
    if (geometry.scaledStep == 0)
        return;
    m_redraw.lastGeometry = geometry;
    if (mode == 1 || mode == 3)
        PositionsFromReadings(geometry);
    if (mode == 2 || mode == 3)
        ReadingsFromPositions(geometry);
}
