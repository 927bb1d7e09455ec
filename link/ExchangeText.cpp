/*
 * Builds the Russian sentences of the exchange from two word tables, one indexed by the command
 * code and one by the object code. CommandText joins the two words and the number, and the success
 * and failure texts extend its result. The table words carry their own trailing space, so the
 * joins add none.
 */
#include "ExchangeText.h"

const QString NoAnswerText = QStringLiteral("Устройство не отвечает! Операция прервана.");
const QString StoppedText = QStringLiteral("Обмен остановлен кнопкой «Стоп». Операция прервана.");

namespace {

const char *const operationNames[] = {"", "Установка связи ", "Чтение ", "Запись ", "Импорт "};
const char *const objectNames[] = {"", "рефлектограммы № ", "таблицы КУ ", "файла помощи ", "списка рефлектограмм "};

// Taking the array by reference with its size fixed at 5 makes a table of another length fail to
// compile, which keeps the bound below true.
QString entry(const char *const (&table)[5], int index)
{
    return index >= 0 && index < 5 ? QString::fromUtf8(table[index]) : QString();
}

} // namespace

QString OperationName(int codeCmd)
{
    return entry(operationNames, codeCmd);
}

QString ObjectName(int codeObj)
{
    return entry(objectNames, codeObj);
}

QString CommandText(int codeCmd, int codeObj, int bank)
{
    return OperationName(codeCmd) + ObjectName(codeObj) + QString::number(bank);
}

QString SuccessText(int codeCmd, int codeObj, int bank)
{
    return CommandText(codeCmd, codeObj, bank) + QStringLiteral(" - успешно");
}

QString PacketProgressText(int packetIndex, int packetCount)
{
    return QStringLiteral("( пакет %1 из %2 )").arg(packetIndex + 1).arg(packetCount);
}

QString CommandFailedText(int codeCmd, int codeObj, int bank, const QString &what)
{
    // Only a write (3) asks for the write to be repeated; every other code gets the advice for a
    // read.
    return CommandText(codeCmd, codeObj, bank) + QStringLiteral(": ") + what
        + (codeCmd == 3 ? QStringLiteral(". Повторите запись.") : QStringLiteral(". Ответ не сохранён, повторите чтение."));
}

QString LinkLostText(const QString &systemText)
{
    return QStringLiteral("Связь с прибором потеряна: порт перестал работать во время обмена. Проверьте, что прибор "
                          "включён и кабель подключён, и повторите обмен.\n\n")
        + systemText;
}
