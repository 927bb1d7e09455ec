#include "Frm_import.h"
#include "AccessReadingWindow.h"
#include "Application.h"
#include "CommandList.h"
#include "Messages.h"
#include "OldRecords.h"
#include "ProgramFiles.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

TfrmImport *frmImport = nullptr;

namespace {

const QString kNoFile = QStringLiteral("!!! не задан !!!");
// Repaints of the progress keep to this interval, well inside the 100 ms in which
// a user sees the bar move.
constexpr qint64 kPaintInterval = 50;

// The hourglass for the length of a handler, however it ends.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QPushButton *button(const QString &name, const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmImport::TfrmImport(QWidget *parent)
    : QDialog(parent), db(QStringLiteral("vlm40_import"), TheProgramFiles->registry())
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Импорт данных из ранних версий Velmar"));
    setFixedSize(370, 213);

    lbVer = new QLabel(QStringLiteral("Версия Velmar"), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    cbSoftVer = new QComboBox(this);
    cbSoftVer->setObjectName(QStringLiteral("cbSoftVer"));
    cbSoftVer->addItems({QStringLiteral("Velmar ver. 1.0 - 1.2"), QStringLiteral("Velmar ver. 1.3"),
                         QStringLiteral("Velmar ver. 2.0"), QStringLiteral("Velmar ver. 3.0"),
                         QStringLiteral("!!! не определена !!!")});
    cbSoftVer->setEnabled(false);
    lbFile = new QLabel(QStringLiteral("Путь к файлам БД"), this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    edDir = new QLineEdit(kNoFile, this);
    edDir->setObjectName(QStringLiteral("edDir"));
    edDir->setEnabled(false);
    // A long path does not fit the narrow box, which the user cannot scroll: the hint
    // shows it whole.
    connect(edDir, &QLineEdit::textChanged, edDir, &QWidget::setToolTip);
    btFile = button(QStringLiteral("btFile"), QStringLiteral("Открыть"),
                    QStringLiteral("Открыть файл(ы) БД для импортирования"), this);
    lbProgress = new QLabel(this);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    lbProgress->setWordWrap(true); // the longer texts take two lines within the fixed width
    pbImport = new QProgressBar(this);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setTextVisible(false);
    pbImport->setAccessibleName(QStringLiteral("Ход импорта"));
    lbVer->setBuddy(cbSoftVer);
    lbFile->setBuddy(edDir);
    btStart = button(QStringLiteral("btStart"), QStringLiteral("Старт"), QStringLiteral("Начать обработку файла"), this);
    btSave = button(QStringLiteral("btSave"), QStringLiteral("Записать в БД"), QString(), this);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("Отмена"), QString(), this);

    // Captions above their boxes, so that the box shows as much of a long path as it can.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(2);
    grid->addWidget(lbVer, 0, 0, 1, 2);
    grid->addWidget(cbSoftVer, 1, 0, 1, 2);
    grid->addWidget(lbFile, 2, 0, 1, 2);
    grid->addWidget(edDir, 3, 0);
    grid->addWidget(btFile, 3, 1);
    grid->addWidget(lbProgress, 4, 0, 1, 2);
    grid->addWidget(pbImport, 5, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(btStart);
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    grid->addLayout(buttons, 6, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    db.setProgress(new AccessReadingWindow(this));

    connect(btFile, &QPushButton::clicked, this, reporting([this] { btFileClick(); }));
    connect(btStart, &QPushButton::clicked, this, reporting([this] { btStartClick(); }));
    connect(btSave, &QPushButton::clicked, this, reporting([this] { btSaveClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    FormActivate();
}

void TfrmImport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmImport::FormActivate()
{
    btStart->setEnabled(false);
    btSave->setEnabled(false);
    btFile->setEnabled(true);
    cbSoftVer->setCurrentIndex(OldRecords::Unknown);
    edDir->setText(kNoFile);
    lbProgress->clear();
    pbImport->setValue(0);
}

void TfrmImport::btFileClick()
{
    Messages::FileRequest request;
    request.fileName = QStringLiteral("файлы БД Velmar (*.mdb *.dbf)");
    request.folder = QDir::currentPath();
    const std::optional<QString> chosen = Messages::openFile(request);
    if (!chosen)
        return;
    WaitCursor wait;
    try {
        cbSoftVer->setCurrentIndex(DetectVersion(*chosen));
    } catch (const AccessReadingCanceled &) {
        return; // the user ended it: the dialog stays on the database it shows
    }
    edDir->setText(QDir::toNativeSeparators(*chosen));
    t_imaster.open();
    t_idetail.open();
    const int count = t_imaster.recordCount();
    // An empty range would turn the bar into a busy indicator.
    pbImport->setRange(0, qMax(count, 1));
    pbImport->setValue(0);
    if (count == 0) {
        btStart->setEnabled(false);
        Messages::warning(QStringLiteral("В файле ") + *chosen
                          + QStringLiteral(" не найдено ни одной записи. Импорт данного файла не возможен."));
        lbProgress->clear();
    } else {
        btStart->setEnabled(true);
        lbProgress->setText(QStringLiteral("Обнаружено %1 записей. Нажмите кнопку Старт для обработки.").arg(count));
    }
    btSave->setEnabled(false);
}

int TfrmImport::DetectVersion(const QString &fileName)
{
    return DetectOldVersion(fileName, TheProgramFiles->registry(), db, t_imaster, t_idetail);
}

void TfrmImport::showProgress(int done, int total)
{
    pbImport->setValue(done);
    lbProgress->setText(OldRecords::ProgressText(done, total));
    if (!m_paintClock.isValid() || m_paintClock.elapsed() >= kPaintInterval) {
        // A repaint, not a pass of the event loop: no click gets in while the loop runs.
        pbImport->repaint();
        lbProgress->repaint();
        m_paintClock.start();
    }
}

void TfrmImport::btStartClick()
{
    WaitCursor wait;
    btStart->setEnabled(false);
    if (!cmdList)
        throw OldDatabaseError(QStringLiteral("Нет списка команд для импорта"));
    // The object pair of the command the main window queued; a list emptied by an
    // earlier conversion without records falls back to traces.
    QString objectPair = QStringLiteral("01");
    if (!cmdList->isEmpty() && (*cmdList)[0].size() >= 4)
        objectPair = (*cmdList)[0].mid(2, 2);
    cmdList->clear();

    // A failed choice of another file leaves the tables closed on the database shown.
    t_imaster.open();
    t_idetail.open();
    const OldTable &master = t_imaster.table();
    const int total = master.rowCount();
    m_paintClock.invalidate();
    const OldRecords::Outcome outcome = OldRecords::ConvertAll(
        cbSoftVer->currentIndex(), master, &t_idetail.table(), objectPair, *cmdList,
        [&](int done) { showProgress(done, total); });
    pbImport->setValue(total);
    lbProgress->setText(OldRecords::ProgressText(total, total, outcome.skipped));
    btFile->setEnabled(true);
    btSave->setEnabled(true);
}

void TfrmImport::btSaveClick()
{
    accept();
    btSave->setEnabled(false);
}
