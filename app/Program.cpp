#include "Program.h"
#include "Application.h"
#include "Connect_ref.h"
#include "DataSourceRegistry.h"
#include "About.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "Frm_edtfld.h"
#include "Frm_import.h"
#include "Dmodule.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QDir>

Program *TheProgram = nullptr;

namespace {

template <typename Window>
void destroy(Window *&window)
{
    delete window;
    window = nullptr;
}

} // namespace

Program::Program(const QString &programFolder, const QString &registryPath, const QString &installedFolder)
    : m_folder(QDir(programFolder).absolutePath()),
      m_installedFolder(installedFolder.isEmpty() ? m_folder : QDir(installedFolder).absolutePath()),
      m_registry(std::make_unique<DataSourceRegistry>(registryPath))
{
    TheProgram = this;
    // The order matters: the main window loads its settings before any database is
    // open, and the data module draws into the main and report windows.
    Form1 = new TForm1;
    reportingErrors([] { Form1->FormCreate(); });
    form_print = new Tform_print;
    Form1->attachReportCharts(form_print->QRChart2, form_print->QRChart1);
    DataModule1 = new TDataModule1(*m_registry, m_folder);
    Form1->attachDataModule(*DataModule1);
    reportingErrors([] { DataModule1->DataModuleCreate(); });
    reportingErrors([] { Form1->restoreApproximation(); });
    // The dialogs belong to the main window, so that they open centred over it.
    Form2 = new TForm2(Form1);
    frmImport = new TfrmImport(Form1);
    frmComm = new TfrmComm(Form1);
    frmChkDev = new TfrmChkDev(Form1);
    frmEdtFld = new TfrmEdtFld(Form1);
    frmAbout = new TfrmAbout(Form1);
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
    TheProgram = nullptr;
}

QString Program::file(const QString &relative) const
{
    return QDir(m_folder).filePath(relative);
}

QString Program::versionFile() const
{
    return QDir(m_installedFolder).filePath(QStringLiteral("Velmar.dof"));
}
