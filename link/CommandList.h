#pragma once
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The bytes attached to one command: what the instrument sent for a read, or what is
// to be sent for a write.
class dynamicArr
{
public:
    QByteArray bytes;
    // The trace's whole number where the command string holds only its low byte:
    // the old-version import keeps numbers above 255.
    std::optional<int> bankNum;
};

// The command list of one transfer: command strings of eight hexadecimal digits
// (CODE_CMD, CODE_OBJ, BANK_NUM, DEV_TYPE), each with an attached byte holder or none.
// The list owns what is attached to it; clearing it frees them.
class CommandList
{
public:
    int count() const { return int(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    void append(const QString &command, std::unique_ptr<dynamicArr> data = nullptr);
    void clear() { entries_.clear(); }

    const QString &operator[](int i) const { return entries_.at(size_t(i)).command; }
    // The attached holder, or nullptr.
    dynamicArr *object(int i) const { return entries_.at(size_t(i)).data.get(); }
    void setObject(int i, std::unique_ptr<dynamicArr> data);

private:
    struct Entry
    {
        QString command;
        std::unique_ptr<dynamicArr> data;
    };
    std::vector<Entry> entries_;
};

// The four fields of a command string, each pair read as a hexadecimal number: the
// exchange and the transfer job read every command alike. `valid` is false when the
// text is not eight hexadecimal digits.
struct CommandFields
{
    bool valid = false;
    int codeCmd = 0;
    int codeObj = 0;
    int bankNum = 0;
    int devType = 0;
};
CommandFields ParseCommand(const QString &command);
// "02040004" from its four fields, each as two upper-case hexadecimal digits (the low
// byte of the number).
QString MakeCommand(int codeCmd, int codeObj, int bankNum, int devType);
