#pragma once
#include "CommandList.h"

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
    // A database error stops the run where it happened and is passed on.
    void Run();

    // Each is given the command's position in the list and its attached bytes
    // (nullptr when none); bytes too short for their layout store nothing.
    void StoreTrace(int position, const dynamicArr *data);
    void StoreTraceList(int position, const dynamicArr *data);
    void StoreKuTable(int position, const dynamicArr *data);
};
