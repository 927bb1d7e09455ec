#pragma once
#include <QString>
#include <QStringList>

// The column names of the program's tables, as store/schema.sql makes them. Every
// reader and writer of a table names its columns from here.
namespace Columns {

// master: the traces of the trace database, and the comparison set, whose rows are
// copied from it column by column.
namespace Master {
inline const QString RecId = QStringLiteral("REC_ID");
inline const QString Picture = QStringLiteral("PICTURE");
inline const QString BankNum = QStringLiteral("BANK_NUM");
inline const QString Memo = QStringLiteral("MEMO");
inline const QString Scale = QStringLiteral("SCALE");
inline const QString Dlit = QStringLiteral("DLIT");
inline const QString Ampl = QStringLiteral("AMPL");
inline const QString Nakopl = QStringLiteral("NAKOPL");
inline const QString Soglas = QStringLiteral("SOGLAS");
inline const QString Speed = QStringLiteral("SPEED");
inline const QString Date = QStringLiteral("DATE");
inline const QString Sdvig = QStringLiteral("SDVIG");
inline const QString ZoomL = QStringLiteral("ZOOM_L");
inline const QString Points = QStringLiteral("POINTS");
inline const QString DeviceType = QStringLiteral("DEVICE_TYPE");
inline const QString StartPlan = QStringLiteral("START_PLAN");
// In table order: REC_ID first.
inline const QStringList All{RecId, Picture, BankNum, Memo,  Scale, Dlit,   Ampl,       Nakopl,
                             Soglas, Speed,  Date,    Sdvig, ZoomL, Points, DeviceType, StartPlan};
} // namespace Master

// master_count: how many traces of each device type master holds.
namespace MasterCount {
inline const QString Table = QStringLiteral("master_count");
inline const QString DeviceType = QStringLiteral("DEVICE_TYPE");
inline const QString Traces = QStringLiteral("TRACES");
} // namespace MasterCount

// list_ku: the user's velocity factors.
namespace ListKu {
inline const QString Name = QStringLiteral("name_ku");
inline const QString Value = QStringLiteral("value_ku");
inline const QString Picture = QStringLiteral("picture");
inline const QStringList All{Name, Value, Picture};
} // namespace ListKu

// list_ku_dev: the velocity factors read from the instrument.
namespace ListKuDev {
inline const QString NumId = QStringLiteral("NUM_ID");
inline const QString Name = ListKu::Name;
inline const QString Value = ListKu::Value;
inline const QString Picture = ListKu::Picture;
inline const QStringList All{NumId, Name, Value, Picture};
} // namespace ListKuDev

// list_ref_dev: the list of traces stored in the instrument.
namespace ListRefDev {
inline const QString RecIdList = QStringLiteral("REC_ID_LIST");
inline const QString BankNum = Master::BankNum;
inline const QString Memo = Master::Memo;
inline const QString Scale = Master::Scale;
inline const QString Date = Master::Date;
inline const QString Picture = Master::Picture;
inline const QStringList All{RecIdList, BankNum, Memo, Scale, Date, Picture};
} // namespace ListRefDev

} // namespace Columns
