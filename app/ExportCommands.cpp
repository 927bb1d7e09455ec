#include "ExportCommands.h"
#include "Dmodule.h"
#include "Messages.h"
#include "TraceCharts.h"
#include "TraceRedraw.h"
#include "Velmar21.h"
#include "Vlm_printer.h"
#include "Columns.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// The current trace goes by its number in the database, a comparison row by its
// position in the set (its own number): "№ 1" alone would say neither. Starting
// with a word, a heading is never taken for a formula, whatever the name.
QString headingOf(const QString &which, const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? which : which + QStringLiteral(": ") + trimmed;
}

// The CSV choices, in the order the save dialog lists them.
struct CsvChoice {
    const char *filter;
    ExportSpan span;
    bool decimalPoint;
};
const CsvChoice kChoices[] = {
    {"CSV, окно графика (*.csv)", ExportSpan::Window, false},
    {"CSV, весь диапазон (*.csv)", ExportSpan::WholeRange, false},
    {"CSV, окно графика, десятичная точка (*.csv)", ExportSpan::Window, true},
    {"CSV, весь диапазон, десятичная точка (*.csv)", ExportSpan::WholeRange, true},
};

void reportWriteFailure(const QString &path, const QString &reason)
{
    Messages::warning(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

QVector<Plot::CsvTrace> shownTraces(const TForm1 &form, ExportSpan span)
{
    const TDataModule1 &dm = *DataModule1;
    const TraceRedraw &redraw = form.traceRedraw();
    const DrawnTraces &drawn = redraw.drawn();
    const Plot::Span &window = drawn.window;

    QVector<Plot::CsvTrace> traces;
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        if (!drawn.shown[slot] || !redraw.rowOfGroup(slot))
            continue;
        QString heading;
        if (slot == 0) {
            heading = headingOf(QStringLiteral("Рефлектограмма № ") + dm.t_master.asString(Columns::Master::RecId),
                                dm.t_master.asString(Columns::Master::Memo));
        } else {
            const Dataset &picture = dm.t_picture;
            heading = headingOf(QStringLiteral("Сравнение %1").arg(slot),
                                picture.textAt(slot - 1, picture.fieldIndex(Columns::Master::Memo)));
        }
        // The charts draw each trace flat at its shift where it recorded nothing, so
        // that all of them span the largest range: that is no data.
        if (span == ExportSpan::WholeRange) {
            Plot::Polyline recorded = redraw.recordedTrace(slot);
            traces.append({heading, std::move(recorded.x), std::move(recorded.y)});
        } else {
            const Plot::Span own = Plot::RecordedSpan(redraw.recordedLayout(slot));
            const Plot::TracePoints points = drawn.inKeyOrder(slot);
            traces.append(Plot::Within({heading, points.mainX, points.mainY}, std::max(window.lower, own.lower),
                                       std::min(window.upper, own.upper)));
        }
    }
    return traces;
}

void exportTracesCsv(TForm1 &form, const Events::ShownTable *events)
{
    Messages::SaveRequest request{QStringLiteral("Экспорт в CSV"), QStringLiteral("рефлектограммы.csv"), {},
                                  QStringLiteral("csv")};
    for (const CsvChoice &choice : kChoices)
        request.filters << QString::fromUtf8(choice.filter);
    const std::optional<Messages::SavedFile> chosen = Messages::saveFile(request);
    if (!chosen)
        return;
    const CsvChoice &choice = kChoices[std::clamp(chosen->filter, 0, int(std::size(kChoices)) - 1)];
    const Plot::CsvFormat format = choice.decimalPoint ? Plot::PointFormat() : Plot::CsvFormat{};
    QByteArray table = Plot::TraceCsv(shownTraces(form, choice.span), format);
    if (events)
        table += "\r\n" + Events::EventsCsv(*events, format);
    // The old file stays whole unless every byte of the new one was written.
    QSaveFile file(chosen->path);
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size() || !file.commit())
        reportWriteFailure(chosen->path, file.errorString());
}

void saveReportPdf(TForm1 &form)
{
    const std::optional<Messages::SavedFile> chosen = Messages::saveFile(
        {QStringLiteral("Сохранить отчёт в PDF"), QStringLiteral("отчет.pdf"), {QStringLiteral("PDF (*.pdf)")},
         QStringLiteral("pdf")});
    if (!chosen)
        return;
    form.fillReport();
    // The page goes into a new file beside the chosen one, which it replaces only
    // once it holds the whole page: a failed write leaves an old file as it was.
    QTemporaryFile part(QFileInfo(chosen->path).dir().filePath(QStringLiteral("XXXXXX.pdf")));
    if (!part.open()) {
        reportWriteFailure(chosen->path, part.errorString());
        return;
    }
    part.close();
    QPrinter printer;
    Tform_print::setUpPage(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    form_print->print(printer);
    if (printer.printerState() == QPrinter::Error || QFileInfo(part.fileName()).size() == 0) {
        reportWriteFailure(chosen->path, QStringLiteral("страница не записана"));
        return;
    }
    // The temporary file is its owner's alone; the report gets the permissions of the
    // file it replaces, or those of a new file, so that others may read it as before.
    const bool replacing = QFile::exists(chosen->path);
    part.setPermissions(replacing ? QFile::permissions(chosen->path)
                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
    if (replacing && !QFile::remove(chosen->path)) {
        reportWriteFailure(chosen->path, QStringLiteral("файл занят или защищён от записи"));
        return;
    }
    if (!part.rename(chosen->path)) {
        reportWriteFailure(chosen->path, part.errorString());
        return;
    }
    part.setAutoRemove(false);
}
