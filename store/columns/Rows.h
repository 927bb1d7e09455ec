#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// One type per table for the rows the readers hand the store: the record decoders,
// the trace-file parser and the transfer job fill them directly, and the data module
// appends them.

// A new row of the trace table (master) as a reader sets its columns; REC_ID,
// PICTURE and SDVIG are the store's. An empty optional (BANK_NUM aside) leaves its
// column empty (NULL), as a reader that has no value for it does; a given text is
// stored as it is, even empty.
struct TraceRecord
{
    std::optional<qint64> bankNum;        // BANK_NUM; empty: the command's bank, or the new row's REC_ID
    std::optional<QString> date;          // DATE as text
    std::optional<double> scale;          // SCALE, metres
    std::optional<int> dlit;              // DLIT, nanoseconds
    std::optional<int> nakopl;            // NAKOPL
    std::optional<int> ampl;              // AMPL
    QString speed;                        // SPEED in its text form, "1,500"; an empty text stores NULL
    std::optional<int> soglas;            // SOGLAS
    std::optional<double> zoomL;          // ZOOM_L
    std::optional<QString> memo;          // MEMO
    std::optional<QByteArray> points;     // POINTS: the samples, byte for byte
    std::optional<QString> deviceType;    // DEVICE_TYPE
    std::optional<double> startPlan;      // START_PLAN, metres at the reference velocity factor
};

// A row of the instrument's list of stored traces (list_ref_dev); its number
// (REC_ID_LIST) and tick are the store's.
struct InstrumentListRow
{
    int bankNum = 0;
    QString memo;
    std::optional<int> scale; // empty: an empty field
    QString date;
};

// An entry of a velocity-factor table (list_ku, list_ku_dev): the user's, one read
// from the instrument, or one sent to it. Its number and tick are the store's.
struct KuTableEntry
{
    QString name;
    double value = 0;
};
