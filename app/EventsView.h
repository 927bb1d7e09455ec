#pragma once
#include "EventFinder.h"
#include "EventTable.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

class EventsPanel;
class QCPItemText;
class TForm1;

// The events table at work: while it is shown it follows every redraw (a list move,
// a velocity-factor change), fills the table with the events of the current trace
// or of what changed since comparison row 1, marks them on the main chart, and puts
// K1 at 0 and K2 at an event's start when the user selects its row. The report and
// the CSV export take the table as it is shown, the report's main chart the marks.
class EventsView : public QObject
{
    Q_OBJECT
public:
    EventsView(TForm1 &form, EventsPanel &panel);

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // Computes the table again from what the last redraw drew.
    void update();
    // The table on screen; none while it is hidden.
    const Events::ShownTable *shownTable() const;

    // The marks' colour on the dark main chart, and on the report page's white one.
    static constexpr QRgb MarkColour = 0xFFFFFF00;
    static constexpr QRgb ReportMarkColour = 0xFF202020;

private:
    struct Found {
        Events::ShownTable table;
        QString note; // the caption beyond the mode's name
        QVector<Events::TraceEvent> events;
        QVector<double> marksAt; // the current trace's value at each event's start
    };
    Found find() const;
    void mark(const Found &found);
    void choose(int row);

    TForm1 &m_form;
    EventsPanel &m_panel;
    bool m_shown = false;
    QVector<Events::TraceEvent> m_events; // the rows of the table, in order
    // On the window's main chart and the report's; the report's goes first when the
    // program ends.
    QList<QPointer<QCPItemText>> m_marks;
};
