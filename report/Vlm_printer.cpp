#include "Vlm_printer.h"

Tform_print *form_print = nullptr;

Tform_print::Tform_print(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("form_print"));
}
