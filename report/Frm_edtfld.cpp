/*
 * Lets the user change a trace's name in a one-line dialog backed by the data module. Each show
 * event runs FormActivate(), which loads the name from the current master record; OK runs
 * BitBtn1Click(), which writes it back through DataModule1 and closes, while the other button
 * closes without writing. DataModule1 must exist before the dialog is shown.
 */
#include "Frm_edtfld.h"
#include "Application.h"
#include "Dmodule.h"
#include "Columns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Columns;

TfrmEdtFld *frmEdtFld = nullptr;

namespace {
// The longest name the trace lists keep.
constexpr int kNameLength = 100;
} // namespace

TfrmEdtFld::TfrmEdtFld(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEdtFld"));
    setWindowTitle(QStringLiteral("Редактирование имени рефлектограммы"));
    setFixedSize(382, 112);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(QStringLiteral("Имя рефлектограммы:"), bevel);
    Label1->setObjectName(QStringLiteral("Label1"));
    edName = new QLineEdit(bevel);
    edName->setObjectName(QStringLiteral("edName"));
    auto *inner = new QVBoxLayout(bevel);
    inner->addWidget(Label1);
    inner->addWidget(edName);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, reporting([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
}

void TfrmEdtFld::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmEdtFld::FormActivate()
{
    edName->setText(DataModule1->t_master.asString(Master::Memo));
    // The old name starts selected, so the first typed character replaces it.
    edName->selectAll();
    edName->setFocus();
}

void TfrmEdtFld::BitBtn1Click()
{
    // Longer input is cut without a message: of 130 typed characters the first 100 are kept.
    // accept() follows the rename, so an exception thrown there leaves the dialog open with the
    // text intact.
    DataModule1->renameTrace(edName->text().left(kNameLength));
    accept();
}
