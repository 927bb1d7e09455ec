#pragma once
#include "EventTable.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The events table beside the database list: its caption, the choice between the
// events of the current trace and what changed since comparison row 1, the table,
// and the mark that row 1 was shot from the other end of a cable of a given length.
// It shows the table it is given and tells what the user chose; it computes nothing.
class EventsPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Trace, Changes };

    explicit EventsPanel(QWidget *parent = nullptr);

    // What changed needs comparison row 1: without it the caption says so.
    Mode mode() const;
    bool otherEnd() const;
    // The cable's length as typed; kept as it is, whatever it reads.
    QString lengthText() const;

    // `note` beside the mode: what the table's caption says beyond the mode's name.
    // Other rows than those shown are shown with none chosen; the same rows keep theirs.
    void showTable(const Events::ShownTable &table, const QString &note);
    const Events::ShownTable &table() const { return m_table; }

signals:
    // A row selected by the user, from 0.
    void rowChosen(int row);
    // The mode, the mark or the length changed.
    void choiceChanged();
    // The width at which the table's columns would show whole.
    void widthWanted(int width);

private:
    QLabel *m_caption;
    QComboBox *m_mode;
    QTableWidget *m_grid;
    QCheckBox *m_otherEnd;
    QLineEdit *m_length;
    Events::ShownTable m_table;
};
