#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// The columns of a new row of the trace table as a reader sets them; REC_ID, PICTURE
// and SDVIG are the store's. An empty optional (BANK_NUM aside) leaves its column
// empty (NULL), as a reader that has no value for it does; a given text is stored as
// it is, even empty.
struct TraceRecord
{
    std::optional<qint64> bankNum;        // BANK_NUM; empty: the new row's REC_ID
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
    std::optional<double> startPlan;      // START_PLAN, metres
};
