#pragma once
#include <QString>

// Texts the exchange dialog shows about its commands and packets.

// "Чтение " for a read (2), "Запись " for a write (3), ...; empty past the table.
QString OperationName(int codeCmd);
// "рефлектограммы № " for a reflectogram (1), ...; empty past the table.
QString ObjectName(int codeObj);
// Operation, object and bank in decimal: "Чтение рефлектограммы № 5".
QString CommandText(int codeCmd, int codeObj, int bank);
// "Чтение рефлектограммы № 5 - успешно".
QString SuccessText(int codeCmd, int codeObj, int bank);
// "Устройство не отвечает! Операция прервана.": an instrument that stays silent.
extern const QString NoAnswerText;
// A command that failed on what its reply held, or did not hold: "Чтение рефлектограммы
// № 5: <what>. Ответ не сохранён, повторите чтение." (a write: "... Повторите запись.").
QString CommandFailedText(int codeCmd, int codeObj, int bank, const QString &what);
// The user pressed "Стоп".
extern const QString StoppedText;
// The port failed while the exchange ran: what happened, what to do, then the system's text.
QString LinkLostText(const QString &systemText);
// "( пакет 2 из 3 )" for index 1 of 3.
QString PacketProgressText(int packetIndex, int packetCount);
