/*
 * Builds a fixed-size dialog from top to bottom: a picture, a bold version line, a read-only
 * description and an OK button. The constructor creates the widgets, stacks them in one layout and
 * ends with FormCreate(), which fills in the version line from the version file. The widgets are
 * owned through their Qt parents, so destroying the dialog frees them.
 */
#include "About.h"
#include "FamilyTables.h"
#include "IniFile.h"
#include "ProgramFiles.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Null at start, and the constructor does not set it: the code that creates the dialog has to
// store the pointer here.
TfrmAbout *frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе... "));
    setFixedSize(311, 410);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(281, 153);
    // The picture is stretched to the label's 281 by 153 pixels whatever its own size, so its
    // proportions are not kept.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap(TheProgramFiles->file(QStringLiteral("background.bmp"))));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->addWidget(ProgramIcon);

    lbVer = new QLabel(this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    QFont bold = lbVer->font();
    bold.setBold(true);
    lbVer->setFont(bold);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    Memo1 = new QPlainTextEdit(bevel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    QPalette grey = Memo1->palette();
    // The text's background takes the dialog's window colour, so the read-only box looks like part
    // of the dialog and not like an input field.
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(grey);
    // The types by the family table's names, two to a line.
    using Family::TypeName;
    // One arg() call with all six names replaces %1 to %6 in a single pass, so a name that itself
    // held a % marker would not be replaced again.
    Memo1->setPlainText(QStringLiteral(
        "Обработка рефлектограмм импульсных\n"
        "рефлектометров: поиск мест\n"
        "повреждений кабельных линий.\n"
        "Приборы: %1, %2,\n"
        "%3, %4,\n"
        "%5 (через порт связи),\n"
        "%6 (файлы *.tdr).\n"
        "База рефлектограмм, сравнение, отчёт.\n"
        "Разработчик: группа разработки Velmar\n"
        "Поддержка: у поставщика прибора")
                            .arg(TypeName(Family::VarnelV3), TypeName(Family::VarnelV4), TypeName(Family::Varnel2V5),
                                 TypeName(Family::KostraV1), TypeName(Family::Kostra2V2),
                                 TypeName(Family::TraceFileType)));
    // The ten lines fit the box as they stand: no wrapping, nothing to scroll.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->setContentsMargins(4, 2, 4, 2);
    bevelLayout->addWidget(Memo1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addWidget(lbVer, 0, Qt::AlignHCenter);
    layout->addWidget(bevel, 1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // Comes after the widgets are built because it writes into lbVer, which must exist by then.
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    const IniFile dof(TheProgramFiles->versionFile());
    lbVer->setText(QStringLiteral("Velmar ")
                   + dof.readString(QStringLiteral("Version Info Keys"), QStringLiteral("FileVersion"), QStringLiteral("4.0.0.227")));
}
