#pragma once
#include <QLineEdit>

// The search box above the database list: typing moves the list to the first trace
// whose name contains the text, letter case ignored; Enter moves on to the next
// one, past the last back to the first; Esc puts the box away. A text that no name contains leaves the
// list where it is and shows the box in red.
class TraceSearchBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TraceSearchBox(QWidget *parent);

    // Moves the list to the first match from row `from` on; false when none.
    bool findFrom(int from);
    bool missed() const { return m_missed; }

signals:
    // Esc: the user is done searching.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMissed(bool missed);
    bool m_missed = false;
};
