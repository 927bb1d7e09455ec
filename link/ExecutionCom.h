#pragma once
#include "CommandList.h"

#include <QString>
#include <functional>
#include <optional>

// The transfer job: the command list of one transfer and, once the exchange has
// attached the instrument's replies, their storing as rows of the trace table and
// of the instrument's lists. The device link window owns the single job; the main
// window and the old-version import borrow it.
class TExecutionCom
{
public:
    CommandList commands;

    // Stores the reply of every command in list order, then reconnects the trace
    // database so that the lists show the new rows. An empty list does nothing.
    // `traceDone` is told the position of each trace read once its trace is stored,
    // and of each trace write (the exchange that attached the replies completed, so
    // the instrument took every write of it).
    // A list reply that is not the instrument's list stores nothing of the list and is
    // said so; trace reads that stored nothing are counted and named. A database error
    // stops the run where it happened and is passed on in its own class (a busy file
    // stays DatabaseBusy), led by how many traces were stored and which were not; the
    // lists are reconnected first, so that they show the traces stored before it.
    void Run(const std::function<void(int position)> &traceDone = {});

    // Each is given the command's position in the list and its attached bytes
    // (nullptr when none); bytes too short for their layout store nothing (false).
    bool StoreTrace(int position, const dynamicArr *data);
    void StoreTraceList(int position, const dynamicArr *data);
    void StoreKuTable(int position, const dynamicArr *data);

private:
    // Why the list replies of the run are not the instrument's list, or nothing.
    std::optional<QString> listProblem() const;
    // How the trace read at `position` is named to the user: its bank number.
    QString traceName(int position) const;
};
