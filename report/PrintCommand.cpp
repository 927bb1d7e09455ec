// The main window's print command lives with the report it fills.
#include "Chart.h"
#include "Dmodule.h"
#include "ReportText.h"
#include "ToolButton.h"
#include "Velmar21.h"
#include "Vlm_printer.h"
#include "Columns.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Columns;

namespace {

// The returned function holds a reference and reads whichever row is current when it is called.
// Use it before the dataset moves on, and while the dataset exists.
Report::FieldText textOf(const Dataset &row)
{
    return [&row](const QString &field) { return row.asString(field); };
}

} // namespace

void TForm1::fillReport()
{
    TDataModule1 &dm = *DataModule1;
    Tform_print &report = *form_print;
    const int type = deviceType();
    report.overviewShown = btScreen->Tag == 0;
    report.title = Report::instrumentTitle(type);
    // Emptied first so that no column keeps text from an earlier report. With no trace in the
    // list, column 0 stays empty and the comparison rows still start at column 1.
    report.columns = {};
    if (dm.MasterCount > 0) {
        const QString memo = dm.t_master.asString(Master::Memo);
        report.columns[0] = Report::parameterColumn(1, Report::currentPlace(windowTitle(), memo), textOf(dm.t_master));
    }
    {
        // Tag 2 before every move: walking the comparison set must not make it the
        // active list nor redraw the charts the report shows.
        Dataset &picture = dm.t_picture;
        // Lasts to the end of this block, so it also covers the return to the bookmark.
        SuspendedDisplay suspended(picture);
        const Dataset::Bookmark position = picture.bookmark();
        if (!picture.isEmpty()) {
            picture.tag = 2;
            picture.first();
            // Column 0 is taken, which leaves four places: of six comparison rows the first four
            // are printed.
            for (int k = 1; k <= picture.recordCount() && k < Tform_print::ColumnCount; ++k) {
                const QString memo = picture.asString(Master::Memo);
                report.columns[k] = Report::parameterColumn(k + 1, Report::comparisonPlace(memo), textOf(picture));
                picture.tag = 2;
                picture.next();
            }
            picture.tag = 2;
            picture.gotoBookmark(position);
        }
    }
    const QCPRange visible = TDBChart1->axisRange(Chart::Axis::Bottom);
    report.readings = Report::readings({type, Edit_ku->text(), Button_zoom->text(), Edit_k1->text(),
                                        Edit_k2->text(), Edit_l->text(), visible.lower, visible.upper});
}

void TForm1::btPrintClick()
{
    // Refilled at every press, so the preview starts from the present state of the window.
    fillReport();
    form_print->preview(this);
}
