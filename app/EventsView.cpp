/*
 * Keeps the events table, the numbered marks on the charts and the row-to-cursor jump in step with
 * the last redraw. Each redraw or panel choice leads to update(), which has find() build one Found
 * from the drawn traces, stores its events for choose(), fills the panel and hands the same Found
 * to mark(). Table rows, m_events and the marks therefore share one order and one numbering. While
 * the table is hidden, an empty Found goes down the same path, which takes the marks off the
 * charts.
 */
#include "EventsView.h"
#include "Chart.h"
#include "ChartCursorInput.h"
#include "EventsPanel.h"
#include "NumberText.h"
#include "TraceRedraw.h"
#include "Velmar21.h"

#include <optional>

EventsView::EventsView(TForm1 &form, EventsPanel &panel) : QObject(&form), m_form(form), m_panel(panel)
{
    connect(&form, &TForm1::tracesRedrawn, this, [this] {
        if (m_shown)
            update();
    });
    connect(&panel, &EventsPanel::choiceChanged, this, [this] {
        if (m_shown)
            update();
    });
    connect(&panel, &EventsPanel::rowChosen, this, &EventsView::choose);
}

void EventsView::setShown(bool shown)
{
    m_shown = shown;
    m_panel.setVisible(shown);
    update();
}

const Events::ShownTable *EventsView::shownTable() const
{
    return m_shown ? &m_panel.table() : nullptr;
}

void EventsView::update()
{
    Found found = m_shown ? find() : Found{};
    // Stored before the panel is filled, so a row number coming from the new table indexes the new
    // events.
    m_events = found.events;
    if (m_shown)
        m_panel.showTable(found.table, found.note);
    mark(found);
}

EventsView::Found EventsView::find() const
{
    const bool changes = m_panel.mode() == EventsPanel::Mode::Changes;
    const QString title = changes ? QStringLiteral("Что изменилось") : QStringLiteral("События рефлектограммы");
    Found found;
    // Sets found.note as a side effect and returns the full caption, so both come from one text:
    // the note "введите длину линии L" gives "События рефлектограммы: введите длину линии L".
    const auto captioned = [&](const QString &note) {
        found.note = note;
        return note.isEmpty() ? title : title + QStringLiteral(": ") + note;
    };
    // The early way out: a table with no rows whose caption gives the reason. found.events and
    // found.marksAt are still empty at each call, so no marks are drawn either.
    const auto without = [&](const QString &why) {
        found.table = Events::TableOf(captioned(why), {});
        return found;
    };

    const TraceRedraw &redraw = m_form.traceRedraw();
    const DrawnTraces &drawn = redraw.drawn();
    // Only what the last redraw drew: before the first there is no data module to read.
    const std::optional<Plot::TraceRow> current = drawn.shown[0] ? redraw.rowOfGroup(0) : std::nullopt;
    if (!current)
        return without(QStringLiteral("нет рефлектограммы"));
    const DisplayState &shown = m_form.displayState();
    double ku = 0;
    // An unusable factor becomes a caption here, so the exception does not leave the slot that a
    // redraw called.
    try {
        ku = Plot::UsableKu(shown.velocityFactor.value());
    } catch (const ConversionError &e) {
        return without(QStringLiteral("К.У. ") + QString::fromStdString(e.what()));
    }
    const int type = shown.deviceType;
    const Events::TraceEventInput here = Events::InputOf(type, *current, ku);
    const std::optional<Plot::TraceRow> row1 = drawn.shown[1] ? redraw.rowOfGroup(1) : std::nullopt;

    QString note;
    if (changes) {
        if (!row1)
            return without(QStringLiteral("в списке сравнения нет рефлектограммы 1"));
        const Events::Changes changed = Events::ChangesOf(here, Events::InputOf(type, *row1, ku));
        if (!changed.comparable)
            return without(QStringLiteral("рефлектограмма 1 снята с другим шагом или диапазоном, разность не ищется"));
        found.events = changed.events;
        found.table = Events::TableOf(captioned(QStringLiteral("разность с рефлектограммой 1")), found.events);
    } else {
        found.events = Events::FindTraceEvents(here);
        // The outer optional stays empty unless pairing was asked for and could be done; the
        // events are listed in either case.
        std::optional<QVector<std::optional<Events::BothEnds>>> bothEnds;
        if (m_panel.otherEnd()) {
            const QString typed = m_panel.lengthText().trimmed();
            double length = 0;
            try {
                length = typed.isEmpty() ? 0 : NumberText::strToFloat(typed);
            } catch (const ConversionError &e) {
                note = QStringLiteral("длина линии L: ") + QString::fromStdString(e.what());
            }
            // The order decides which note wins: a missing row 1, then an empty field, then the
            // conversion error noted above. With "abc" typed and row 1 present, note is already
            // set, so no branch runs and the table comes without pairs. The test !(length > 0)
            // refuses 0, negatives and NaN alike.
            if (!row1)
                note = QStringLiteral("нет рефлектограммы 1 для измерения с двух концов");
            else if (typed.isEmpty())
                note = QStringLiteral("введите длину линии L");
            else if (note.isEmpty() && !(length > 0))
                note = QStringLiteral("длина линии L должна быть больше нуля");
            else if (note.isEmpty()) {
                bothEnds = Events::PairBothEnds(found.events, Events::FindTraceEvents(Events::InputOf(type, *row1, ku)),
                                                length, ku);
                note = QStringLiteral("рефлектограмма 1 с другого конца, L = %1 м").arg(typed);
            }
        }
        found.table = Events::TableOf(captioned(note), found.events, bothEnds);
    }
    // One height per event, in the same order, because mark() pairs the two lists by index. The
    // heights come from the current trace in both modes.
    for (const Events::TraceEvent &event : std::as_const(found.events))
        found.marksAt.append(here.samples.value(event.startIndex));
    return found;
}

void EventsView::mark(const Found &found)
{
    // A chart deletes its items when it is destroyed, which turns these pointers null; the items
    // still alive are deleted by removeItem.
    for (const QPointer<QCPItemText> &item : std::as_const(m_marks))
        if (item)
            item->parentPlot()->removeItem(item);
    m_marks.clear();
    const ChartSet &charts = m_form.traceRedraw().charts();
    for (Chart *chart : charts.main) {
        if (!chart)
            continue;
        const QRgb colour = chart == charts.main[0] ? MarkColour : ReportMarkColour;
        QFont font = chart->font();
        font.setPixelSize(11);
        font.setBold(true);
        for (qsizetype i = 0; i < found.events.size(); ++i) {
            // The triangle's tip stands on the trace where the event starts.
            auto *item = new QCPItemText(chart);
            item->setObjectName(QStringLiteral("eventMark%1").arg(i + 1));
            // Plot coordinates keep the mark at its distance and value when the axes are panned or
            // zoomed.
            item->position->setType(QCPItemPosition::ptPlotCoords);
            item->position->setCoords(found.events[i].startMetres, found.marksAt.value(i));
            item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            item->setText(QStringLiteral("%1\n▼").arg(i + 1));
            item->setTextAlignment(Qt::AlignHCenter);
            item->setColor(QColor::fromRgba(colour));
            item->setFont(font);
            item->setSelectable(false);
            m_marks.append(item);
        }
        // Needed with no events too, or the removed marks would stay on screen until the next
        // paint.
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void EventsView::choose(int row)
{
    if (row < 0 || row >= m_events.size())
        return;
    // Copied before the cursors move, so the second move does not depend on m_events staying
    // unchanged during the first.
    const double start = m_events[row].startMetres;
    placeCursorAt(m_form, false, 0);
    placeCursorAt(m_form, true, start);
}
