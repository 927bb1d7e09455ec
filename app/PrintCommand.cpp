// The main window's print command lives with the report it fills.
#include "Dmodule.h"
#include "QuietWalk.h"
#include "ReportText.h"
#include "ToolButton.h"
#include "Velmar21.h"
#include "Vlm_printer.h"
#include "Columns.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace Columns;

namespace {

// Collects the main window's current state into the report and opens its preview. Column 0
// describes the current trace and the following columns the comparison rows, each read through a
// function that refers to its dataset instead of copying it, so the dataset must outlive that
// function.
Report::FieldText textOf(const Dataset &row)
{
    return [&row](const QString &field) { return row.asString(field); };
}

} // namespace

void TForm1::fillReport()
{
    TDataModule1 &dm = *DataModule1;
    ReportContent &report = form_print->content;
    const int type = deviceType();
    report.overviewShown = btScreen->Tag == 0;
    report.title = Report::instrumentTitle(type);
    // Emptied first, so that columns of an earlier, fuller report don't linger.
    report.columns = {};
    if (dm.MasterCount > 0) {
        const QString memo = dm.t_master.asString(Master::Memo);
        report.columns[0] = Report::parameterColumn(1, Report::currentPlace(windowTitle(), memo), textOf(dm.t_master));
    }
    // Walking the comparison set must not make it the active list nor redraw the
    // charts the report shows.
    Dataset &picture = dm.t_picture;
    int k = 0;
    // One column is reserved for the current trace, hence the minus one. Two comparison rows fill
    // columns[1] and columns[2], numbered 2 and 3.
    WalkQuietly(picture, std::min(picture.recordCount(), ReportContent::ColumnCount - 1), [&](Dataset &row) {
        ++k;
        report.columns[k] = Report::parameterColumn(k + 1, Report::comparisonPlace(row.asString(Master::Memo)), textOf(row));
    });
    const Plot::Span &visible = m_redraw.drawn().window;
    const DisplayState &shown = displayState();
    report.readings = Report::readings({type, shown.velocityFactor.text(), shown.zoom.text(), shown.readingK1.text(),
                                        shown.readingK2.text(), shown.distance, visible.lower, visible.upper});
    // Dropped before the signal, so directly connected slots don't find the previous report's
    // events.
    report.events.reset();
    emit reportFilled();
}

void TForm1::btPrintClick()
{
    fillReport();
    form_print->preview(this);
}
