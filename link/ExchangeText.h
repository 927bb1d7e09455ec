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
// "( пакет 2 из 3 )" for index 1 of 3.
QString PacketProgressText(int packetIndex, int packetCount);
