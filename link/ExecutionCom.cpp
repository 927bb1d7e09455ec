#include "ExecutionCom.h"

void TExecutionCom::Run()
{
}

void TExecutionCom::StoreTrace(int, const dynamicArr *)
{
}

void TExecutionCom::StoreTraceList(int, const dynamicArr *)
{
}

void TExecutionCom::StoreKuTable(int, const dynamicArr *)
{
}
