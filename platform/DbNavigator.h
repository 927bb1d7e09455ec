#pragma once
#include "DataSource.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>

class QToolButton;

// A row of flat buttons that move through a data source's dataset, append a row and
// delete one. Each button is enabled only where its move or change makes sense.
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First = 0x01, Prior = 0x02, Next = 0x04, Last = 0x08, Insert = 0x10, Delete = 0x20 };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit DbNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    // First, prior, next and last unless told otherwise.
    void setVisibleButtons(Buttons buttons);
    void setHint(const QString &hint);
    // The hints of the buttons in their order: first, prior, next, last, insert, delete.
    void setButtonHints(const QStringList &hints);
    QToolButton *button(Button button) const;

private:
    void press(Button button);
    void updateButtons();

    QPointer<DataSource> m_source;
    std::array<QToolButton *, 6> m_buttons{};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DbNavigator::Buttons)
