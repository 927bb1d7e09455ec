/*
 * Keeps the ordered commands of a transfer with their attached bytes, and converts between a
 * command string and its four numeric fields.
 */
#include "CommandList.h"

void CommandList::append(const QString &command, std::unique_ptr<dynamicArr> data)
{
    entries_.push_back(Entry{command, std::move(data)});
}

void CommandList::setObject(int i, std::unique_ptr<dynamicArr> data)
{
    entries_.at(size_t(i)).data = std::move(data);
}

CommandFields ParseCommand(const QString &command)
{
    CommandFields f;
    if (command.size() != 8)
        return f;
    bool ok[4] = {};
    f.codeCmd = command.mid(0, 2).toInt(&ok[0], 16);
    f.codeObj = command.mid(2, 2).toInt(&ok[1], 16);
    f.bankNum = command.mid(4, 2).toInt(&ok[2], 16);
    f.devType = command.mid(6, 2).toInt(&ok[3], 16);
    f.valid = ok[0] && ok[1] && ok[2] && ok[3];
    return f;
}

// Numbers are cut to their low byte: bank 300 is 0x12C and appears as "2C".
QString MakeCommand(int codeCmd, int codeObj, int bankNum, int devType)
{
    auto hex = [](int v) { return QString::number(v & 0xFF, 16).rightJustified(2, u'0').toUpper(); };
    return hex(codeCmd) + hex(codeObj) + hex(bankNum) + hex(devType);
}
