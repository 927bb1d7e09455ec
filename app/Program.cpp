#include "Program.h"
#include "Additions.h"
#include "Application.h"
#include "Connect_ref.h"
#include "DataSourceRegistry.h"
#include "Messages.h"
#include "About.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "Frm_edtfld.h"
#include "Frm_import.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

namespace {

template <typename Window>
void destroy(Window *&window)
{
    delete window;
    window = nullptr;
}

} // namespace

Program::Program(const QString &programFolder, const QString &registryPath, const QString &installedFolder)
    : m_files(programFolder, registryPath, installedFolder)
{
    TheProgramFiles = &m_files;
    // The order matters: the main window loads its settings before any database is
    // open, and the data module draws into the main and report windows.
    Form1 = new TForm1;
    installAdditions(*Form1);
    reportingErrors([] { Form1->FormCreate(); });
    form_print = new Tform_print;
    Form1->attachReportCharts(form_print->QRChart2, form_print->QRChart1);
    // Said before the databases open, since a damaged entry sends them to the default file.
    if (!m_files.registry().damage().isEmpty())
        Messages::warning(m_files.registry().damage().join(QLatin1Char('\n')));
    DataModule1 = new TDataModule1(m_files.registry(), m_files.folder());
    // The trace lists open on the type of the main window's settings, which it selects
    // once they are open: a list of a million traces is then opened once, not twice.
    const int type = Form1->displayState().deviceType;
    DataModule1->setTraceQueryType(Family::TypeName(type >= 0 ? type : Family::KostraV1));
    Form1->attachDataModule(*DataModule1);
    // A server archive's password is asked for when the server wants one, and kept in
    // memory for this run only.
    DataModule1->setPasswordPrompt([](const ServerPlace &place, bool wrong) {
        return Messages::password({place.shown(), place.userName, wrong});
    });
    reportingErrors([] { DataModule1->DataModuleCreate(); });
    reportingErrors([] { Form1->restoreApproximation(); });
    // The dialogs belong to the main window, so that they open centred over it.
    Form2 = new TForm2(Form1->displayState(), Form1);
    frmImport = new TfrmImport(Form1);
    frmComm = new TfrmComm(Form1);
    frmChkDev = new TfrmChkDev(Form1->displayState(), Form1);
    frmEdtFld = new TfrmEdtFld(Form1);
    frmAbout = new TfrmAbout(Form1);
    const auto chooseType = [](int type) { Form1->chooseDeviceType(type); };
    Form2->onDeviceTypeChosen = chooseType;
    frmChkDev->onDeviceTypeChosen = chooseType;
    Form2->onTraceDatabaseChosen = [](const QString &file) { Form1->OpenTraceDatabase(file); };
    Form2->onOpenFolderChanged = [](const QString &path) { Form1->OpenDialogForm1FolderChange(path); };
}

Program::~Program()
{
    destroy(frmAbout);
    destroy(frmEdtFld);
    destroy(frmChkDev);
    destroy(frmComm);
    destroy(frmImport);
    destroy(Form2);
    destroy(DataModule1);
    destroy(form_print);
    destroy(Form1);
    TheProgramFiles = nullptr;
}
