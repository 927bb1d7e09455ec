#include "Dmodule.h"
#include "DataSourceRegistry.h"
#include "DbGrid.h"
#include "DatabaseError.h"
#include "Program.h"
#include "NumberText.h"
#include "Velmar21.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

TDataModule1 *DataModule1 = nullptr;

namespace {

bool isVarnel(int deviceType)
{
    return deviceType >= 0 && deviceType <= 2;
}

const QString kTraceSource = QStringLiteral("vlm40_data");
const QString kDefaultTraceDb = QStringLiteral("Data/vlm40_data.mdb");
const QString kTemplateTraceDb = QStringLiteral("Save/vlm40_data.mdb");

void useTable(Dataset &dataset, const QString &table)
{
    dataset.setTableName(table);
    dataset.setFieldDecimals(QStringLiteral("SPEED"), 3);
}

} // namespace

QString folderOf(const QString &path)
{
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

TDataModule1::TDataModule1()
    : Database1(kTraceSource, TheProgram->registry(), TheProgram->file(kDefaultTraceDb), {QStringLiteral("master")}),
      Database2(QStringLiteral("vlm40_pic"), TheProgram->registry(), TheProgram->file(QStringLiteral("Data/vlm40_pic.mdb")),
                {QStringLiteral("master")}),
      Database3(QStringLiteral("vlm40_list"), TheProgram->registry(), TheProgram->file(QStringLiteral("Data/vlm40_list.mdb")),
                {QStringLiteral("list_ku"), QStringLiteral("list_ku_dev"), QStringLiteral("list_ref_dev")}),
      t_master(Database1, QStringLiteral("t_master")), t_master2(Database1, QStringLiteral("t_master2")),
      t_picture(Database2, QStringLiteral("t_picture")), t_ku_list(Database3, QStringLiteral("t_ku_list")),
      t_ku_list_temp(Database3, QStringLiteral("t_ku_list_temp")), t_refl_list(Database3, QStringLiteral("t_refl_list")),
      ds_master(QStringLiteral("ds_master"), &t_master), ds_master2(QStringLiteral("ds_master2"), &t_master2),
      ds_picture(QStringLiteral("ds_picture"), &t_picture), ds_ku_list(QStringLiteral("ds_ku_list"), &t_ku_list),
      ds_ku_list_temp(QStringLiteral("ds_ku_list_temp"), &t_ku_list_temp),
      ds_refl_list(QStringLiteral("ds_refl_list"), &t_refl_list)
{
    setObjectName(QStringLiteral("DataModule1"));
    useTable(t_master, QStringLiteral("master"));
    useTable(t_master2, QStringLiteral("master"));
    useTable(t_picture, QStringLiteral("master"));
    t_ku_list.setTableName(QStringLiteral("list_ku"));
    t_ku_list.setFieldDecimals(QStringLiteral("value_ku"), 3);
    t_ku_list_temp.setTableName(QStringLiteral("list_ku_dev"));
    t_ku_list_temp.setFieldDecimals(QStringLiteral("value_ku"), 3);
    t_refl_list.setTableName(QStringLiteral("list_ref_dev"));
    setTraceQueryType(QStringLiteral("Kostra ver.1"));

    t_master.afterOpen = [this](Dataset &d) { t_masterAfterOpen(d); };
    t_master.afterClose = [this](Dataset &d) { t_masterAfterClose(d); };
    t_master.afterInsert = [this](Dataset &d) { t_masterAfterInsert(d); };
    t_master.afterDelete = [this](Dataset &d) { t_masterAfterDelete(d); };
    t_master.beforeScroll = [this](Dataset &d) { t_masterBeforeScroll(d); };
    ds_master.onDataChange = [this](DataSource &s, int field) { ds_masterDataChange(s, field); };
    t_picture.afterScroll = [this](Dataset &d) { t_pictureAfterScroll(d); };
    t_picture.afterPost = [this](Dataset &d) { t_pictureAfterPost(d); };
    t_ku_list.afterInsert = [this](Dataset &d) { t_ku_listAfterInsert(d); };
    t_ku_list.beforePost = [this](Dataset &d) { return t_ku_listBeforePost(d); };
}

TDataModule1::~TDataModule1() = default;

void TDataModule1::setTraceQueryType(const QString &typeName)
{
    if (typeName.isEmpty())
        t_master.setFilter(QStringLiteral("DEVICE_TYPE = "));
    else
        t_master.setFilter(QStringLiteral("DEVICE_TYPE = ?"), {typeName});
}

void TDataModule1::openDatabases()
{
    Database1.connect();
    Database2.connect();
    Database3.connect();
    t_ku_list.open();
    t_picture.tag = 1; // the first scroll only probes the largest range
    t_picture.open();
    t_ku_list_temp.open();
    t_refl_list.open();
    t_master.open();
    t_master2.open();
}

void TDataModule1::DataModuleCreate()
{
    DataSourceRegistry &registry = TheProgram->registry();
    const QString defaultDb = TheProgram->file(kDefaultTraceDb);
    try {
        openDatabases();
    } catch (const DatabaseError &) {
        // Only the trace database is repaired: restore the default one from the
        // template when it is missing (never over an existing file) and point the
        // data source back at it. A second failure is reported by the caller.
        Database1.disconnect();
        if (!QFileInfo::exists(defaultDb) && QFile::copy(TheProgram->file(kTemplateTraceDb), defaultDb))
            QFile::setPermissions(defaultDb, QFile::permissions(defaultDb) | QFile::WriteOwner);
        registry.setDbq(kTraceSource, defaultDb);
        openDatabases();
    }

    Form1->setDatabaseCaption(folderOf(registry.dbq(kTraceSource, defaultDb)));
    Form1->SetupDeviceType();
    showCurrentTrace(MasterCount >= 1);
    Form1->UpdateScaleLimits();
    Form1->RedrawTraces(3);
    t_master.tag = 0;
}

void TDataModule1::showCurrentTrace(bool hasTrace)
{
    if (!hasTrace) {
        Form1->Edit_ku->setText(QStringLiteral("1,5"));
        Form1->Edit_sdvig->setText(QStringLiteral("0"));
        Form1->Button_zoom->setText(QStringLiteral("1"));
        return;
    }
    // A trace recorded without a velocity factor is shown at the reference one.
    const QString speed = t_master.asString(QStringLiteral("SPEED"));
    Form1->Edit_ku->setText(speed.isEmpty() ? QStringLiteral("1,500") : speed);
    Form1->currentList = 1;
    Form1->Edit_sdvig->setText(t_master.asString(QStringLiteral("SDVIG")));
    // The Kostra and Pelion families magnify on screen: their records carry no zoom.
    if (isVarnel(Form1->deviceType()))
        Form1->Button_zoom->setText(t_master.asString(QStringLiteral("ZOOM_L")));
}

void TDataModule1::appendTrace(const std::function<void(Dataset &)> &fill)
{
    Dataset &t = t_master2;
    const Dataset::Bookmark position = t.bookmark();
    qint64 recId = 1;
    if (!t.isEmpty()) {
        t.last();
        recId = t.asInteger(QStringLiteral("REC_ID")) + 1;
    }
    t.append();
    postOrCancel(t, [&] {
        t.setValue(QStringLiteral("REC_ID"), recId);
        t.setValue(QStringLiteral("PICTURE"), false);
        t.setValue(QStringLiteral("SDVIG"), 0);
        fill(t);
    });
    if (t.bookmarkValid(position))
        t.gotoBookmark(position);
}

void TDataModule1::t_masterAfterOpen(Dataset &dataset)
{
    MasterCount = dataset.recordCount();
    Form1->EnableWorkArea(MasterCount != 0);
}

// A closed trace query lists no traces: the count must not outlive it, or a query
// that fails to open again (no device type selected) leaves a count of rows that
// are gone.
void TDataModule1::t_masterAfterClose(Dataset &)
{
    MasterCount = 0;
    Form1->EnableWorkArea(false);
}

ComparisonFull::ComparisonFull()
    : std::runtime_error(QStringLiteral("Можно сравнивать не более 4-х рефлектограмм. Удалите ненужные "
                                        "рефлектограммы из таблицы сравнения")
                             .toStdString())
{
}

void TDataModule1::t_masterAfterInsert(Dataset &)
{
    ++MasterCount;
    Form1->EnableWorkArea(MasterCount != 0);
}

void TDataModule1::t_masterAfterDelete(Dataset &)
{
    --MasterCount;
    Form1->EnableWorkArea(MasterCount != 0);
}

void TDataModule1::t_masterBeforeScroll(Dataset &)
{
    Form1->Button_zoom->setText(QStringLiteral("1"));
}

void TDataModule1::ds_masterDataChange(DataSource &source, int)
{
    if (MasterCount <= 0)
        return;
    if (t_master.tag == 2) { // the program's own move: skip this one reaction
        t_master.tag = 0;
        return;
    }
    if (source.state() == Dataset::State::Browse) {
        showCurrentTrace(!t_master.isEmpty());
        Form1->UpdateScaleLimits();
        Form1->RedrawTraces(1);
    }
    t_master.tag = 0;
}

void TDataModule1::t_pictureAfterScroll(Dataset &dataset)
{
    if (dataset.isEmpty())
        return;
    if (dataset.tag == 1) { // probing: only the largest range counts
        const qint64 scale = dataset.asInteger(QStringLiteral("SCALE"));
        if (scale > Form1->scaleMax)
            Form1->scaleMax = float(scale);
        return;
    }
    if (dataset.tag != 2) {
        Form1->currentList = 2;
        Form1->Edit_sdvig->setText(dataset.asString(QStringLiteral("SDVIG")));
        if (isVarnel(Form1->deviceType())) {
            Form1->Button_zoom->setText(dataset.asString(QStringLiteral("ZOOM_L")));
            Form1->RedrawTraces(1);
        }
    }
    dataset.tag = 0;
}

void TDataModule1::t_pictureAfterPost(Dataset &dataset)
{
    Form1->DBGridEh2->setEnabled(dataset.recordCount() >= 1);
}

void TDataModule1::t_ku_listAfterInsert(Dataset &dataset)
{
    dataset.setValue(QStringLiteral("picture"), false);
}

bool TDataModule1::t_ku_listBeforePost(Dataset &dataset)
{
    // An invalid row is silently not stored.
    const QVariant value = dataset.value(QStringLiteral("value_ku"));
    const double ku = value.toDouble();
    return !dataset.asString(QStringLiteral("name_ku")).isEmpty() && !value.isNull() && ku >= 1 && ku <= 3;
}

void TDataModule1::AddToComparison(Dataset &source, Dataset &comparison)
{
    Dataset &t = comparison;
    if (t.recordCount() >= 3)
        throw ComparisonFull();
    {
        SuspendedDisplay suspended(t);
        const Dataset::Bookmark position = t.bookmark();
        t.tag = 2;
        const int n = t.recordCount();
        t.append();
        postOrCancel(t, [&] {
            t.setValue(0, n + 1);
            // Copied by position, through the text form; the samples byte for byte.
            for (int i = 1; i < t.fieldCount(); ++i) {
                if (t.fieldType(i) == Dataset::FieldType::Blob)
                    t.setValue(i, source.asBytes(i));
                else
                    t.setAsString(i, source.asString(i));
            }
            t.setValue(QStringLiteral("PICTURE"), false);
            t.setValue(QStringLiteral("SDVIG"), n * 5);
            // The folder of the trace database from its DATA folder on, with its
            // separator: traces of different databases stay apart.
            const QString caption = Form1->windowTitle();
            const int at = caption.indexOf(QStringLiteral("/DATA"));
            const QString label = at < 0 ? QString() : caption.mid(at, caption.size() - 2 - at);
            t.setValue(QStringLiteral("MEMO"), label + t.asString(QStringLiteral("MEMO")));
        });
        source.edit();
        source.setValue(QStringLiteral("PICTURE"), false);
        source.post();
        t.tag = 2;
        if (t.bookmarkValid(position))
            t.gotoBookmark(position);
    }
    Form1->RedrawTraces(0);
}

void TDataModule1::RenumberComparison(Dataset &comparison)
{
    Dataset &t = comparison;
    if (t.isEmpty())
        return;
    SuspendedDisplay suspended(t);
    t.tag = 2;
    t.first();
    for (int i = 0; i < t.recordCount(); ++i) {
        t.edit();
        t.setValue(0, i + 1);
        t.setValue(QStringLiteral("SDVIG"), i * 5);
        t.post();
        t.tag = 2;
        t.next();
    }
    t.tag = 2;
    t.first();
}

void TDataModule1::DeleteMarked(Dataset &dataset)
{
    Dataset &d = dataset;
    const int n = d.recordCount();
    SuspendedDisplay suspended(d);
    d.tag = 2;
    d.first();
    for (int i = 0; i < n && !d.isEmpty(); ++i) {
        d.tag = 2;
        if (d.asBoolean(QStringLiteral("PICTURE")))
            d.remove();
        else
            d.next();
    }
    d.tag = 2;
    d.first();
}

void TDataModule1::SetTraceShift(int value, int upper, int lower)
{
    if (value < lower || value > upper)
        return;
    Dataset &d = Form1->currentList == 2 ? t_picture : t_master;
    // An empty list has no row to shift; editing it would insert a blank trace.
    if (d.isEmpty())
        return;
    d.edit();
    d.setValue(QStringLiteral("SDVIG"), value);
    d.post();
    Form1->Edit_sdvig->setText(NumberText::intToStr(value));
    Form1->RedrawTraces(1);
}
