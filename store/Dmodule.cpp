#include "Dmodule.h"
#include "DataSourceRegistry.h"
#include "DatabaseError.h"
#include "Columns.h"
#include "KeptQuery.h"
#include "NumberText.h"
#include "ServerSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

using namespace Columns;

TDataModule1 *DataModule1 = nullptr;

namespace {

const QString kTraceSource = QStringLiteral("vlm40_data");
const QString kDefaultTraceDb = QStringLiteral("Data/vlm40_data.mdb");
const QString kTemplateTraceDb = QStringLiteral("Save/vlm40_data.mdb");

void useTable(Dataset &dataset, const QString &table)
{
    dataset.setTableName(table);
    dataset.setFieldDecimals(Master::Speed, 3);
}

// A value shown in a box that is parsed at every redraw: an empty one (never
// written, or damaged) shows what an empty list shows.
QString textOr(const Dataset &dataset, const QString &field, const QString &empty)
{
    const QString text = dataset.asString(field);
    return text.isEmpty() ? empty : text;
}

// After deletions within a ProgramMoves scope that left a list empty: no rule took the
// skip (they ignore an empty list), so it stays set for the list's next change, the
// opening that follows a reconnection included.
void keepSkipWhenEmptied(Dataset &list)
{
    if (list.isEmpty())
        list.tag = MoveTag::ProgramMove;
}

} // namespace

TraceRowValues RowValuesOf(const Dataset &dataset)
{
    TraceRowValues values;
    values.hasRow = true;
    // A trace recorded without a velocity factor is shown at the reference one.
    values.speed = textOr(dataset, Master::Speed, QStringLiteral("1,500"));
    values.shift = textOr(dataset, Master::Sdvig, QStringLiteral("0"));
    values.zoom = textOr(dataset, Master::ZoomL, QStringLiteral("1"));
    return values;
}

QString folderOf(const QString &path)
{
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

TDataModule1::TDataModule1(DataSourceRegistry &registry, const QString &programFolder)
    : Database1(kTraceSource, registry, QDir(programFolder).filePath(kDefaultTraceDb), {QStringLiteral("master")}),
      Database2(QStringLiteral("vlm40_pic"), registry, QDir(programFolder).filePath(QStringLiteral("Data/vlm40_pic.mdb")),
                {QStringLiteral("master")}),
      Database3(QStringLiteral("vlm40_list"), registry, QDir(programFolder).filePath(QStringLiteral("Data/vlm40_list.mdb")),
                {QStringLiteral("list_ku"), QStringLiteral("list_ku_dev"), QStringLiteral("list_ref_dev")}),
      t_master(Database1, QStringLiteral("t_master")), t_master2(Database1, QStringLiteral("t_master2")),
      t_picture(Database2, QStringLiteral("t_picture")), t_ku_list(Database3, QStringLiteral("t_ku_list")),
      t_ku_list_temp(Database3, QStringLiteral("t_ku_list_temp")), t_refl_list(Database3, QStringLiteral("t_refl_list")),
      ds_master(QStringLiteral("ds_master"), &t_master), ds_master2(QStringLiteral("ds_master2"), &t_master2),
      ds_picture(QStringLiteral("ds_picture"), &t_picture), ds_ku_list(QStringLiteral("ds_ku_list"), &t_ku_list),
      ds_ku_list_temp(QStringLiteral("ds_ku_list_temp"), &t_ku_list_temp),
      ds_refl_list(QStringLiteral("ds_refl_list"), &t_refl_list), m_registry(registry), m_folder(programFolder)
{
    setObjectName(QStringLiteral("DataModule1"));
    m_lastRecId = std::make_unique<KeptQuery>(Database1, QStringLiteral("SELECT max(%1) FROM master").arg(Master::RecId));
    Database1.setExpectedColumns(QStringLiteral("master"), Master::All);
    // A server's archive is made by its administrator from the schema this program
    // was built with; one of another version is refused.
    Database1.checkServer = [](const QSqlDatabase &db) { return ServerSchemaProblem(db); };
    // The trace database is the one the user chose: a copy of the program on it
    // alone is refused. The comparison and list databases are the program folder's
    // own, shared by every copy whatever trace database it shows: a second copy
    // reads them, so that it can still show its traces, and writes nothing behind
    // the first copy's back.
    Database1.setOtherCopy(Connection::OtherCopy::Refused);
    Database2.setOtherCopy(Connection::OtherCopy::ReadOnly);
    Database3.setOtherCopy(Connection::OtherCopy::ReadOnly);
    Database2.setExpectedColumns(QStringLiteral("master"), Master::All);
    Database3.setExpectedColumns(QStringLiteral("list_ku"), ListKu::All);
    Database3.setExpectedColumns(QStringLiteral("list_ku_dev"), ListKuDev::All);
    Database3.setExpectedColumns(QStringLiteral("list_ref_dev"), ListRefDev::All);
    useTable(t_master, QStringLiteral("master"));
    useTable(t_master2, QStringLiteral("master"));
    // A trace archive of years is read row by row as it is shown: the traces of one
    // type may be a million, every trace of every type more still.
    t_master.setValuesOnDemand(true);
    t_master2.setValuesOnDemand(true);
    useTable(t_picture, QStringLiteral("master"));
    t_ku_list.setTableName(QStringLiteral("list_ku"));
    t_ku_list.setFieldDecimals(ListKu::Value, 3);
    t_ku_list_temp.setTableName(QStringLiteral("list_ku_dev"));
    t_ku_list_temp.setFieldDecimals(ListKuDev::Value, 3);
    t_refl_list.setTableName(QStringLiteral("list_ref_dev"));

    t_master.afterOpen = [this](Dataset &d) { t_masterAfterOpen(d); };
    t_master.afterClose = [this](Dataset &d) { t_masterAfterClose(d); };
    t_master.afterInsert = [this](Dataset &d) { t_masterAfterInsert(d); };
    t_master.afterDelete = [this](Dataset &d) { t_masterAfterDelete(d); };
    t_master.beforeScroll = [this](Dataset &d) { t_masterBeforeScroll(d); };
    // A row written through the trace query may carry another REC_ID.
    t_master.afterPost = [this](Dataset &) { m_nextRecId.reset(); };
    ds_master.onDataChange = [this](DataSource &s, int field) { ds_masterDataChange(s, field); };
    t_picture.afterScroll = [this](Dataset &d) { t_pictureAfterScroll(d); };
    t_picture.afterPost = [this](Dataset &d) { t_pictureAfterPost(d); };
    t_ku_list.afterInsert = [this](Dataset &d) { t_ku_listAfterInsert(d); };
    for (Connection *c : {&Database1, &Database2, &Database3})
        c->afterConnect = [this](Connection &connection) { reportReadOnly(connection); };
    for (Dataset *d : {&t_master, &t_master2, &t_picture, &t_ku_list, &t_ku_list_temp, &t_refl_list})
        d->onDamagedValues = [this](Dataset &dataset, const QStringList &values) { reportDamage(dataset, values); };
    for (Dataset *d : {&t_master, &t_master2})
        d->onConnectionLost = [this](Dataset &, const QString &text) { emit warning(text); };
    t_ku_list.beforePost = [this](Dataset &d) { return t_ku_listBeforePost(d); };
}

TDataModule1::~TDataModule1() = default;

QString TDataModule1::file(const QString &relative) const
{
    return QDir(m_folder).filePath(relative);
}

void TDataModule1::setTraceQueryType(const QString &typeName)
{
    m_traceQueryType = typeName;
    if (typeName.isEmpty()) {
        t_master.setFilter(QStringLiteral("DEVICE_TYPE = "));
        t_master.setKeptCount({});
    } else {
        t_master.setFilter(QStringLiteral("DEVICE_TYPE = ?"), {typeName});
        t_master.setKeptCount(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(Columns::MasterCount::Traces, Columns::MasterCount::Table,
                                       Columns::MasterCount::DeviceType),
                              {typeName});
    }
}

void TDataModule1::selectDeviceType(const QString &typeName)
{
    reviveTraceServer(false);
    {
        const int n = t_picture.recordCount();
        ProgramMoves quiet(t_picture);
        SuspendedDisplay suspended(t_picture);
        t_picture.first();
        for (int i = 0; i < n && !t_picture.isEmpty(); ++i) {
            if (t_picture.asString(Master::DeviceType) == typeName)
                break;
            t_picture.remove();
        }
    }
    keepSkipWhenEmptied(t_picture);
    // The trace query just opened on this type holds what a reopening would read: the
    // rows of the type, nothing changed, the first one current.
    const bool fresh = t_master.active() && typeName == m_traceQueryType && !m_appendedSinceOpen
                    && t_master.contentVersion() == m_openedVersion && t_master.recNo() == (t_master.isEmpty() ? -1 : 0);
    if (fresh)
        return;
    // Only the trace query depends on the type: the connection and the table of every
    // trace stay as they are.
    t_master.close();
    setTraceQueryType(typeName);
    t_master.open();
}

void TDataModule1::openDatabases()
{
    m_nextRecId.reset();
    Database1.connect();
    Database2.connect();
    Database3.connect();
    reportOtherCopy();
    t_ku_list.open();
    t_picture.tag = MoveTag::RangeProbe; // the first scroll only probes the largest range
    t_picture.open();
    t_ku_list_temp.open();
    t_refl_list.open();
    t_master.open();
}

void TDataModule1::DataModuleCreate()
{
    DataSourceRegistry &registry = m_registry;
    const QString defaultDb = file(kDefaultTraceDb);
    try {
        openDatabases();
    } catch (const DatabaseBusy &) {
        throw; // held by another program, not missing: the registry stays as it is
    } catch (const DatabaseError &e) {
        // Only the trace database is repaired: restore the default one from the
        // template when it is missing (never over an existing file) and point the
        // data source back at it. A second failure is reported by the caller. A
        // server that cannot be used is said; its entry keeps the server's fields for
        // the next choice of it.
        Database1.disconnect();
        if (Database1.server())
            emit warning(e.message() + QStringLiteral("\nОткрыта база данных рефлектограмм на этом компьютере."));
        if (!QFileInfo::exists(defaultDb) && QFile::copy(file(kTemplateTraceDb), defaultDb))
            QFile::setPermissions(defaultDb, QFile::permissions(defaultDb) | QFile::WriteOwner);
        registry.setDbq(kTraceSource, defaultDb);
        openDatabases();
    }

    emit databasesOpened(shownTraceDatabase());
    t_master.tag = MoveTag::UserMove;
}

// Each damaged value is told once a run, however often its table is opened again
// (every change of device type re-opens the trace tables).
void TDataModule1::reportDamage(Dataset &dataset, const QStringList &values)
{
    const QString file = dataset.connection()->fileName();
    QStringList fresh;
    const QString place = file + QLatin1Char('|') + dataset.tableName() + QLatin1Char('|');
    for (const QString &value : values)
        if (!m_reportedDamage.contains(place + value)) {
            m_reportedDamage.insert(place + value);
            fresh << value;
        }
    if (fresh.isEmpty())
        return;
    const int shown = 10;
    QString text = QStringLiteral("В базе данных «%1», таблица «%2», есть значения, которые не читаются; "
                                  "они показаны пустыми:\n")
                       .arg(file, dataset.tableName())
                 + QStringList(fresh.mid(0, shown)).join(QLatin1Char('\n'));
    if (fresh.size() > shown)
        text += QStringLiteral("\n… и ещё %1").arg(fresh.size() - shown);
    emit warning(text);
}

// Told once a run for each file: the trace connection reconnects at every type change.
void TDataModule1::reportReadOnly(Connection &connection)
{
    const QString file = connection.fileName();
    if (!connection.readOnly() || connection.heldByOtherCopy() || m_reportedReadOnly.contains(file))
        return;
    m_reportedReadOnly.insert(file);
    emit warning(QStringLiteral("База данных «%1» (%2) открыта только для чтения: в её папку или на диск нельзя "
                                     "записать. Рефлектограммы можно просматривать и печатать, изменения не сохраняются.")
                          .arg(connection.dataSourceName(), file));
}

// The databases another copy holds, told in one message once a run; one whose lock
// cannot be taken, in a message of its own with what to do.
void TDataModule1::reportOtherCopy()
{
    QStringList held;
    for (Connection *connection : {&Database2, &Database3}) {
        const QString file = connection->fileName();
        if (!connection->heldByOtherCopy() || m_reportedReadOnly.contains(file))
            continue;
        m_reportedReadOnly.insert(file);
        if (connection->lockProblem().isEmpty())
            held << QStringLiteral("«%1» (%2)").arg(connection->dataSourceName(), file);
        else
            emit warning(QStringLiteral("База данных «%1» (%2) открыта только для чтения, изменения в ней не "
                                        "сохраняются: %3.")
                             .arg(connection->dataSourceName(), file, connection->lockProblem()));
    }
    if (held.size() == 1)
        emit warning(QStringLiteral("База данных %1 уже открыта другой копией программы, поэтому здесь она открыта только "
                                    "для чтения: её можно просматривать, изменения в ней не сохраняются. Чтобы изменять "
                                    "её здесь, закройте другую копию программы и запустите эту заново.")
                         .arg(held.first()));
    else if (!held.isEmpty())
        emit warning(QStringLiteral("Базы данных %1 уже открыты другой копией программы, поэтому здесь они открыты только "
                                    "для чтения: их можно просматривать, изменения в них не сохраняются. Чтобы изменять "
                                    "их здесь, закройте другую копию программы и запустите эту заново.")
                         .arg(held.join(QStringLiteral(" и "))));
}

namespace {

template <typename T>
QVariant given(const std::optional<T> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Empties a table row by row, showing nothing on the way.
void emptyTable(Dataset &dataset)
{
    SuspendedDisplay suspended(dataset);
    dataset.first();
    while (!dataset.isEmpty())
        dataset.remove();
}

} // namespace

void TDataModule1::appendTrace(const TraceRecord &record)
{
    Dataset &t = t_master2;
    reviveTraceServer(false);
    // On a server the number and the row are one transaction; a file's number is kept
    // from append to append.
    std::optional<Transaction> numbered;
    if (Database1.isServer())
        numbered.emplace(Database1);
    const qint64 recId = nextRecId();
    // Opened for the first append only: start-up needs no row of it.
    t.open();
    const Dataset::Bookmark position = t.bookmark();
    t.append();
    postOrCancel(t, [&] {
        const QVariantList values = TraceRowOf(record, recId);
        for (int i = 0; i < Master::All.size(); ++i)
            t.setValue(Master::All[i], values[i]);
    });
    if (numbered)
        numbered->commit();
    m_appendedSinceOpen = true;
    // After the largest number there is, the next append reads it again and says so.
    if (recId < std::numeric_limits<qint64>::max() && !Database1.isServer())
        m_nextRecId = recId + 1;
    else
        m_nextRecId.reset();
    if (t.bookmarkValid(position))
        t.gotoBookmark(position);
}

QVariantList TraceRowOf(const TraceRecord &record, qint64 recId)
{
    // A velocity factor is given in its text form; an empty one stores nothing.
    const QVariant speed = record.speed.trimmed().isEmpty() ? QVariant() : QVariant(NumberText::strToFloat(record.speed));
    const QVariantList row{recId,
                           0, // PICTURE: not ticked
                           record.bankNum.value_or(recId),
                           given(record.memo),
                           given(record.scale),
                           given(record.dlit),
                           given(record.ampl),
                           given(record.nakopl),
                           given(record.soglas),
                           speed,
                           given(record.date),
                           0, // SDVIG: no shift
                           given(record.zoomL),
                           given(record.points),
                           given(record.deviceType),
                           given(record.startPlan)};
    Q_ASSERT(row.size() == Master::All.size());
    return row;
}

QString TDataModule1::shownTraceDatabase() const
{
    if (const std::optional<ServerPlace> place = Database1.server())
        return place->shown();
    return folderOf(Database1.fileName());
}

void TDataModule1::setPasswordPrompt(std::function<std::optional<QString>(const ServerPlace &, bool)> prompt)
{
    Database1.askPassword = std::move(prompt);
}

void TDataModule1::reviveTraceServer(bool rowBound)
{
    // A connection whose reconnection failed is not connected at all.
    if (!Database1.server() || (Database1.connected() && Database1.answers()))
        return;
    reopenTraces();
    if (rowBound)
        throw DatabaseError(QStringLiteral("%1: связь с сервером архива была прервана; программа подключилась к нему "
                                           "заново и прочитала списки заново, изменение не сохранено: повторите его")
                                .arg(databaseNamed(Database1.dataSourceName(), Database1.fileName())));
}

qint64 TDataModule1::nextRecId()
{
    QVariant last;
    if (Database1.isServer()) {
        // Several programs store into one archive: the number is taken inside the
        // insert's transaction, under a lock that makes the other writers wait until it
        // ends (readers do not wait), so that no two get the same one.
        QSqlQuery q(Database1.database());
        if (!q.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t_master2.tableName()))
            || !q.exec(QStringLiteral("SELECT max(%1) FROM %2").arg(Master::RecId, t_master2.tableName())) || !q.next())
            throwSqlError(databaseNamed(Database1.dataSourceName(), Database1.fileName()), t_master2.name(), q.lastError());
        last = q.value(0);
    } else {
        if (m_nextRecId)
            return *m_nextRecId;
        QSqlQuery *q = nullptr;
        const bool found = m_lastRecId->prepared(q) && q->exec() && q->next();
        last = found ? q->value(0) : QVariant();
        const QSqlError problem = q->lastError();
        q->finish();
        if (!found)
            throwSqlError(databaseNamed(Database1.dataSourceName(), Database1.fileName()), t_master2.name(), problem);
    }
    // A deleted trace that can still come back keeps its number from new traces.
    const std::optional<qint64> held = m_deleted.largestNumber();
    if (last.isNull() && !held)
        return 1;
    const qint64 lastId = last.isNull() ? *held : std::max(last.toLongLong(), held.value_or(last.toLongLong()));
    if (lastId == std::numeric_limits<qint64>::max())
        throw DatabaseError(QStringLiteral("Рефлектограмма не добавлена: у последней рефлектограммы наибольший возможный "
                                           "номер (%1), следующего номера нет")
                                .arg(lastId));
    return lastId + 1;
}

namespace {

const QString storedCheckContext = QStringLiteral("Не удалось проверить, есть ли рефлектограмма уже в базе");

// `sql` prepared on `db`, run with each of `values` bound; `visit` is handed every row.
// A failure is thrown as the check's error.
void visitRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
               const std::function<void(const QSqlQuery &row)> &visit)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwSqlError(storedCheckContext, QString(), q.lastError());
    for (const QVariant &value : values) {
        q.addBindValue(value);
        if (!q.exec())
            throwSqlError(storedCheckContext, QString(), q.lastError());
        while (q.next())
            visit(q);
        if (q.lastError().isValid())
            throwSqlError(storedCheckContext, QString(), q.lastError());
    }
}

} // namespace

void TDataModule1::visitDatesOf(const QString &deviceType,
                                const std::function<void(qint64 recId, const QString &date)> &visit) const
{
    visitRows(Database1.database(),
              QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                  .arg(Master::RecId, Master::Date, t_master2.tableName(), Master::DeviceType),
              {deviceType}, [&](const QSqlQuery &row) { visit(row.value(0).toLongLong(), row.value(1).toString()); });
}

void TDataModule1::visitSamplesOf(const QList<qint64> &recIds,
                                  const std::function<void(qint64 recId, const QByteArray &samples)> &visit) const
{
    if (recIds.isEmpty())
        return;
    QVariantList values;
    for (qint64 recId : recIds)
        values << recId;
    visitRows(Database1.database(),
              QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?").arg(Master::RecId, Master::Points, t_master2.tableName()),
              values, [&](const QSqlQuery &row) { visit(row.value(0).toLongLong(), row.value(1).toByteArray()); });
}

void TDataModule1::appendListRow(int number, const InstrumentListRow &row)
{
    Dataset &list = t_refl_list;
    list.append();
    postOrCancel(list, [&] {
        list.setValue(ListRefDev::RecIdList, number);
        list.setValue(ListRefDev::BankNum, row.bankNum);
        list.setValue(ListRefDev::Memo, row.memo);
        list.setValue(ListRefDev::Scale, row.scale ? QVariant(*row.scale) : QVariant());
        list.setValue(ListRefDev::Date, row.date);
        list.setValue(ListRefDev::Picture, false);
    });
}

void TDataModule1::replaceInstrumentList(const std::vector<InstrumentListRow> &rows)
{
    emptyTable(t_refl_list);
    for (size_t k = 0; k < rows.size(); ++k)
        appendListRow(int(k) + 1, rows[k]);
}

void TDataModule1::appendInstrumentListRow(const InstrumentListRow &row)
{
    Dataset &list = t_refl_list;
    int number = 1;
    if (!list.isEmpty()) {
        list.last();
        number = int(list.asInteger(ListRefDev::RecIdList)) + 1;
    }
    appendListRow(number, row);
}

void TDataModule1::replaceKuTable(const std::vector<KuTableEntry> &rows)
{
    Dataset &table = t_ku_list_temp;
    emptyTable(table);
    for (size_t k = 0; k < rows.size(); ++k) {
        table.append();
        postOrCancel(table, [&] {
            table.setValue(ListKuDev::NumId, int(k) + 1);
            table.setValue(ListKuDev::Name, rows[k].name);
            table.setValue(ListKuDev::Value, rows[k].value);
            table.setValue(ListKuDev::Picture, false);
        });
    }
}

void TDataModule1::openTraceLists(bool allTraces)
{
    t_master.open();
    t_picture.open();
    if (allTraces)
        t_master2.open();
}

void TDataModule1::reopenTraces()
{
    // The table of every trace is read again only where an append had opened it.
    const bool allTraces = t_master2.active();
    m_nextRecId.reset();
    Database1.reconnect();
    openTraceLists(allTraces);
}

void TDataModule1::openTraceDatabase(const QString &path)
{
    Database1.ensureFree(path);
    const std::optional<ServerPlace> previousServer = Database1.server();
    const QString previous = Database1.fileName();
    m_registry.setDbq(kTraceSource, path);
    m_nextRecId.reset();
    Database1.disconnect();
    emit traceFolderShown(shownTraceDatabase());
    try {
        Database1.connect();
    } catch (const DatabaseBusy &) {
        // Held by another program, so not a file to keep pointing at.
        if (previousServer)
            m_registry.setServer(kTraceSource, *previousServer);
        else
            m_registry.setDbq(kTraceSource, previous);
        emit traceFolderShown(shownTraceDatabase());
        Database1.connect();
        openTraceLists(false);
        throw;
    }
    // The deleted traces belong to the database left.
    if (!m_deleted.isEmpty()) {
        m_deleted.clear();
        emit deletionUndoChanged(false);
    }
    openTraceLists(false);
}

void TDataModule1::openServerArchive(const ServerPlace &place, const QString &password)
{
    if (!password.isEmpty())
        Database1.offerPassword(place, password);
    const std::optional<ServerPlace> previousServer = Database1.server();
    const QString previousFile = m_registry.dbq(kTraceSource, file(kDefaultTraceDb));
    m_registry.setServer(kTraceSource, place);
    m_nextRecId.reset();
    Database1.disconnect();
    try {
        Database1.connect();
    } catch (const DatabaseError &) {
        // A server that cannot be used is not one to keep pointing at.
        if (previousServer)
            m_registry.setServer(kTraceSource, *previousServer);
        else
            m_registry.setDbq(kTraceSource, previousFile);
        Database1.connect();
        openTraceLists(false);
        throw;
    }
    emit traceFolderShown(shownTraceDatabase());
    openTraceLists(false);
}

void TDataModule1::t_masterAfterOpen(Dataset &dataset)
{
    m_openedVersion = dataset.contentVersion();
    m_appendedSinceOpen = false;
    MasterCount = dataset.recordCount();
    emit traceCountChanged(MasterCount);
}

// A closed trace query lists no traces: the count must not outlive it, or a query
// that fails to open again (no device type selected) leaves a count of rows that
// are gone.
void TDataModule1::t_masterAfterClose(Dataset &)
{
    MasterCount = 0;
    emit traceCountChanged(MasterCount);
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
    emit traceCountChanged(MasterCount);
}

void TDataModule1::t_masterAfterDelete(Dataset &)
{
    m_nextRecId.reset();
    --MasterCount;
    emit traceCountChanged(MasterCount);
}

void TDataModule1::t_masterBeforeScroll(Dataset &)
{
    emit traceMoving();
}

void TDataModule1::ds_masterDataChange(DataSource &source, int)
{
    if (MasterCount <= 0)
        return;
    if (t_master.takeProgramMove())
        return;
    if (source.state() == Dataset::State::Browse) {
        emit currentTraceChanged(t_master.isEmpty() ? TraceRowValues() : RowValuesOf(t_master));
    }
}

void TDataModule1::t_pictureAfterScroll(Dataset &dataset)
{
    if (dataset.isEmpty())
        return;
    if (dataset.tag == MoveTag::RangeProbe) { // only the largest range counts
        emit rangeProbed(dataset.asInteger(Master::Scale));
        return;
    }
    if (!dataset.takeProgramMove())
        emit comparisonRowChanged(RowValuesOf(dataset));
}

void TDataModule1::t_pictureAfterPost(Dataset &dataset)
{
    emit comparisonChanged(dataset.recordCount());
}

void TDataModule1::t_ku_listAfterInsert(Dataset &dataset)
{
    dataset.setValue(ListKu::Picture, false);
}

bool TDataModule1::t_ku_listBeforePost(Dataset &dataset)
{
    // An invalid row is silently not stored.
    const QVariant value = dataset.value(ListKu::Value);
    const double ku = value.toDouble();
    return !dataset.asString(ListKu::Name).isEmpty() && !value.isNull() && ku >= 1 && ku <= 3;
}

void TDataModule1::AddToComparison(Dataset &source, Dataset &comparison)
{
    Dataset &t = comparison;
    if (t.recordCount() >= 3)
        throw ComparisonFull();
    {
        ProgramMoves quiet(t);
        SuspendedDisplay suspended(t);
        const Dataset::Bookmark position = t.bookmark();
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
            t.setValue(Master::Picture, false);
            t.setValue(Master::Sdvig, n * 5);
            // The folder of the trace database from its DATA folder on, with its
            // separator: traces of different databases stay apart.
            const int at = m_shownTraceFolder.indexOf(QStringLiteral("/DATA"));
            const QString label = at < 0 ? QString() : m_shownTraceFolder.mid(at);
            t.setValue(Master::Memo, label + t.asString(Master::Memo));
        });
        source.edit();
        source.setValue(Master::Picture, false);
        source.post();
        if (t.bookmarkValid(position))
            t.gotoBookmark(position);
    }
    emit comparisonExtended();
}

void TDataModule1::RenumberComparison(Dataset &comparison)
{
    Dataset &t = comparison;
    if (t.isEmpty())
        return;
    ProgramMoves quiet(t);
    SuspendedDisplay suspended(t);
    t.first();
    for (int i = 0; i < t.recordCount(); ++i) {
        t.edit();
        t.setValue(0, i + 1);
        t.setValue(Master::Sdvig, i * 5);
        t.post();
        t.next();
    }
    t.first();
}

void TDataModule1::DeleteMarked(Dataset &dataset)
{
    Dataset &d = dataset;
    const int n = d.recordCount();
    {
        ProgramMoves quiet(d);
        SuspendedDisplay suspended(d);
        // One transaction: an interruption part way deletes nothing.
        // The traces deleted from the trace query are kept, to be put back on request.
        const bool keeping = &d == &t_master;
        QList<QVariantList> deleted;
        try {
            Transaction transaction(*d.connection());
            d.first();
            for (int i = 0; i < n && !d.isEmpty(); ++i) {
                if (d.asBoolean(Master::Picture)) {
                    if (keeping)
                        deleted << deletedRow();
                    d.remove();
                } else {
                    d.next();
                }
            }
            transaction.commit();
            if (!deleted.isEmpty())
                keepDeleted(deleted);
        } catch (const DatabaseError &) {
            // The rows already taken from the list are back in the file: read them again.
            d.close();
            d.open();
            throw;
        }
        d.first();
    }
    keepSkipWhenEmptied(d);
}

void TDataModule1::renameTrace(const QString &name)
{
    reviveTraceServer(true);
    t_master.edit();
    t_master.setValue(Master::Memo, name);
    t_master.post();
}

void TDataModule1::setTicked(Dataset &list, bool ticked)
{
    if (list.connection() == &Database1)
        reviveTraceServer(true);
    const bool factors = &list == &t_ku_list || &list == &t_ku_list_temp;
    list.edit();
    list.setValue(factors ? ListKu::Picture : Master::Picture, ticked);
    list.post();
}

void TDataModule1::deleteCurrentRow(Dataset &list)
{
    const bool keeping = &list == &t_master && !list.isEmpty();
    const QVariantList row = keeping ? deletedRow() : QVariantList();
    {
        ProgramMoves quiet(list);
        list.remove();
    }
    if (keeping)
        keepDeleted({row});
    keepSkipWhenEmptied(list);
}

QVariantList TDataModule1::deletedRow()
{
    return DeletedTraces::readRow(Database1.database(),
                                  QStringLiteral("Рефлектограмма не удалена: её не удалось прочитать для отмены удаления"),
                                  t_master2.tableName(), t_master.asInteger(Master::RecId));
}

void TDataModule1::keepDeleted(const QList<QVariantList> &rows)
{
    m_deleted.keep(rows);
    m_nextRecId.reset();
    emit deletionUndoChanged(true);
}

void TDataModule1::undoDeletion()
{
    if (m_deleted.isEmpty())
        return;
    const qint64 first = m_deleted.firstNumber();
    m_deleted.restore(Database1.database(), QStringLiteral("Удаление не отменено"), t_master2.tableName());
    m_nextRecId.reset();
    emit deletionUndoChanged(false);
    // The rows went in behind the table of every trace, read again when next needed;
    // the trace query shows them now, on the first of them.
    t_master2.close();
    t_master.close();
    t_master.open();
    const int recId = t_master.fieldIndex(Master::RecId);
    for (int row = 0; row < t_master.recordCount(); ++row)
        if (t_master.integerAt(row, recId) == first) {
            t_master.gotoBookmark(t_master.bookmarkAt(row));
            break;
        }
}

void TDataModule1::probeComparisonRanges()
{
    t_picture.tag = MoveTag::RangeProbe;
}

void TDataModule1::comparisonDrawn()
{
    t_picture.tag = t_picture.isEmpty() ? MoveTag::ProgramMove : MoveTag::UserMove;
}

bool TDataModule1::SetTraceShift(Dataset &list, int value, int upper, int lower)
{
    if (value < lower || value > upper)
        return false;
    if (&list == &t_master)
        reviveTraceServer(true);
    // An empty list has no row to shift; editing it would insert a blank trace.
    if (list.isEmpty())
        return false;
    list.edit();
    list.setValue(Master::Sdvig, value);
    list.post();
    return true;
}
