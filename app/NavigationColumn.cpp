/*
 * Builds the column of cursor, velocity-factor, shift and zoom controls with the velocity-factor
 * list below, and turns presses and keys into changes of the shared DisplayState. A step usually
 * writes a new text into its box; the box's textChanged signal carries it into DisplayState, and
 * only then is a redraw asked for, so the redraw reads the new value. Held arrows share one step
 * size, repeatStep, and one timer that enlarges it. Zooming locks the choice of the active cursor
 * until the factor is 1 again. The data module and the redraw handlers must be in place before the
 * controls are used.
 */
#include "NavigationColumn.h"
#include "Application.h"
#include "ArrowButton.h"
#include "Chart.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "ListBars.h"
#include "NumberText.h"
#include "ToolButton.h"
#include "TraceCharts.h"
#include "Columns.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// How a held arrow button repeats its step.
struct RepeatRule {
    int pressInterval;   // ms from the press to the first repeat
    int tickInterval;    // ms between later repeats
    bool accelerates;    // the step grows while held (repeatStep)
    bool startsAlways;   // the timer starts even when the press made no step
};

namespace {

// Held down, this steps at once, again after 500 ms and then every 100 ms, while cngTimeout adds 1
// to the step every 500 ms: 1.2 seconds into the press each tick moves the cursor by 3.
constexpr RepeatRule kCursorRepeat{500, 100, true, true};
// With startsAlways false, a press at a limit starts no timer at all.
constexpr RepeatRule kKuRepeat{100, 100, true, false};
constexpr RepeatRule kShiftRepeat{10, 10, false, true};
constexpr RepeatRule kZoomRepeat{100, 100, false, false};

QFont pixelFont(const QFont &base, int pixels, bool bold = false)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    // The underline goes with bold, so one flag marks the active cursor's label and clears both
    // signs from the other.
    font.setUnderline(bold);
    return font;
}

void paint(QWidget *w, const QColor &background, const QColor &text)
{
    QPalette palette = w->palette();
    // Labels, edit boxes and buttons take their background from different palette roles; setting
    // all three lets one function serve each kind of widget.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    w->setPalette(palette);
    // A label paints no background of its own, so without this its colour would not show.
    w->setAutoFillBackground(true);
}

} // namespace

NavigationColumn::NavigationColumn(DisplayState &display, TraceRedraw &redraw, const QFont &baseFont, QWidget *parent)
    : QFrame(parent), m_display(display), m_redraw(redraw)
{
    setObjectName(QStringLiteral("Panel2"));
    // A one-pixel frame and no gaps between the columns: label, two arrows and the
    // 75-pixel value box (the 76-pixel zoom button) fit the 160 pixels side by side.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The widest row is the zoom row: 33 + 24 + 24 + 76 = 157 pixels. The left margin of 1 and the
    // frame's 2 make up the 160, so a wider control in any column needs a wider panel.
    setFixedWidth(160);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 2, 0, 1);
    layout->setSpacing(2);
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(0);
    rows->setVerticalSpacing(2);
    layout->addLayout(rows);

    // The repeat timers get no interval here, since wireArrow() sets it at each press. The column
    // owns them as their parent.
    auto timer = [this](const char *name) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        return t;
    };
    Timer_k1_inc = timer("Timer_k1_inc");
    Timer_k1_dec = timer("Timer_k1_dec");
    Timer_k2_inc = timer("Timer_k2_inc");
    Timer_k2_dec = timer("Timer_k2_dec");
    Timer_ku_inc = timer("Timer_ku_inc");
    Timer_ku_dec = timer("Timer_ku_dec");
    Timer_zoom_inc = timer("Timer_zoom_inc");
    Timer_zoom_dec = timer("Timer_zoom_dec");
    TimerSdvigUp = timer("TimerSdvigUp");
    TimerSdvigDown = timer("TimerSdvigDown");
    cngTimeout = timer("cngTimeout");
    // One timer serves all accelerating arrows, just as they share repeatStep; its interval is how
    // long a button must be held for the step to grow by 1.
    cngTimeout->setInterval(500);
    connect(cngTimeout, &QTimer::timeout, this, reporting([this] { cngTimeoutTimer(); }));

    // The 21-pixel captions keep their blanks (" K1 ") in a 33-pixel label: condensed.
    QFont labelFont = pixelFont(baseFont, 21);
    labelFont.setStretch(QFont::SemiCondensed);
    labelFont.setLetterSpacing(QFont::PercentageSpacing, 90);
    const QFont boxFont = pixelFont(baseFont, 17);
    auto label = [&](QLabel *l, const QString &name) {
        l->setObjectName(name);
        l->setFont(labelFont);
        l->setFixedSize(33, 23);
        return l;
    };
    // The helper returns a plain QLabel pointer; the cast back is valid because the object passed
    // in is a ClickLabel.
    Label_k1 = static_cast<ClickLabel *>(label(new ClickLabel(QStringLiteral(" K1 "), this), QStringLiteral("Label_k1")));
    Label_k2 = static_cast<ClickLabel *>(label(new ClickLabel(QStringLiteral(" К2 "), this), QStringLiteral("Label_k2")));
    Label_k1->setFont(pixelFont(labelFont, 21, true)); // K1 is active at start
    for (ClickLabel *l : {Label_k1, Label_k2}) {
        l->setToolTip(QStringLiteral("Выбор активного курсора"));
        l->setStatusTip(l->toolTip());
    }
    paint(Label_k1, Qt::yellow, Qt::black);
    paint(Label_k2, QColor(0, 0, 255), Qt::white);
    Label9 = label(new QLabel(QStringLiteral("  L"), this), QStringLiteral("Label9"));
    Label_ku = label(new QLabel(QStringLiteral(" КУ"), this), QStringLiteral("Label_ku"));
    auto iconButton = [&](const QString &name, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(style()->standardIcon(icon));
        b->setFixedSize(33, 23);
        return b;
    };
    SpeedButton2 = iconButton(QStringLiteral("SpeedButton2"), QStyle::SP_ArrowUp);
    Edit_zoom = iconButton(QStringLiteral("Edit_zoom"), QStyle::SP_FileDialogContentsView);
    // The two pictures stand for their rows' captions.
    SpeedButton2->setAccessibleName(QStringLiteral("Смещение графика"));
    Edit_zoom->setAccessibleName(QStringLiteral("Лупа"));

    auto arrow = [&](const QString &name, Qt::ArrowType type, const QString &hint) {
        auto *b = new ArrowButton(name, type, hint, this);
        b->setFixedSize(24, 23);
        return b;
    };
    SpeedButton_k1_dec = arrow(QStringLiteral("SpeedButton_k1_dec"), Qt::LeftArrow, QStringLiteral("Сдвиг изм. курсора K1 влево"));
    SpeedButton_k1_inc = arrow(QStringLiteral("SpeedButton_k1_inc"), Qt::RightArrow, QStringLiteral("Сдвиг изм. курсора K1 вправо"));
    SpeedButton_k2_dec = arrow(QStringLiteral("SpeedButton_k2_dec"), Qt::LeftArrow, QStringLiteral("Сдвиг изм. курсора K2 влево"));
    SpeedButton_k2_inc = arrow(QStringLiteral("SpeedButton_k2_inc"), Qt::RightArrow, QStringLiteral("Сдвиг изм. курсора K2 вправо"));
    SpeedButton_l1 = arrow(QStringLiteral("SpeedButton_l1"), Qt::LeftArrow, QString());
    SpeedButton_l2 = arrow(QStringLiteral("SpeedButton_l2"), Qt::RightArrow, QString());
    // These two arrows have no hint text, so their accessible names are given here.
    SpeedButton_l1->setAccessibleName(QStringLiteral("L влево"));
    SpeedButton_l2->setAccessibleName(QStringLiteral("L вправо"));
    SpeedButton_ku_dec = arrow(QStringLiteral("SpeedButton_ku_dec"), Qt::DownArrow, QStringLiteral("Уменьшить КУ"));
    SpeedButton_ku_inc = arrow(QStringLiteral("SpeedButton_ku_inc"), Qt::UpArrow, QStringLiteral("Увеличить КУ"));
    SpeedButton_sdvig_dec = arrow(QStringLiteral("SpeedButton_sdvig_dec"), Qt::DownArrow, QStringLiteral("Сместить график вниз"));
    SpeedButton_sdvig_inc = arrow(QStringLiteral("SpeedButton_sdvig_inc"), Qt::UpArrow, QStringLiteral("Сместить график вверх"));
    SpeedButton_zoom_dec = arrow(QStringLiteral("SpeedButton_zoom_dec"), Qt::DownArrow, QStringLiteral("Уменьшить кратность лупы"));
    SpeedButton_zoom_inc = arrow(QStringLiteral("SpeedButton_zoom_inc"), Qt::UpArrow, QStringLiteral("Увеличить кратность лупы"));

    // The text given here is also the starting value of the display state: bindDisplayState()
    // reads it from the box. The boxes are read-only and take no focus, so their text changes from
    // code alone.
    auto box = [&](const QString &name, const QString &hint, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setFont(boxFont);
        edit->setFixedSize(75, 23);
        if (!hint.isEmpty()) {
            edit->setToolTip(hint);
            edit->setStatusTip(hint);
        }
        return edit;
    };
    Edit_k1 = box(QStringLiteral("Edit_k1"), QStringLiteral("Значение изм. курсора K1"), QStringLiteral("0"));
    Edit_k2 = box(QStringLiteral("Edit_k2"), QStringLiteral("Значение изм. курсора K2"), QStringLiteral("0"));
    Edit_l = box(QStringLiteral("Edit_l"), QString(), QStringLiteral("0"));
    Edit_ku = box(QStringLiteral("Edit_ku"), QStringLiteral("Значение КУ"), QStringLiteral("1,500"));
    Edit_sdvig = box(QStringLiteral("Edit_sdvig"), QStringLiteral("Значение смещениея графика"), QStringLiteral("0"));
    paint(Edit_k1, Qt::yellow, Qt::black);
    paint(Edit_k2, QColor(0, 0, 255), Qt::white);
    // The readouts nobody types into read as read-only, in the window's own colours:
    // drawn disabled, their values were hard to read.
    for (QLineEdit *readout : {Edit_l, Edit_ku, Edit_sdvig})
        paint(readout, palette().color(QPalette::Window), palette().color(QPalette::WindowText));
    // A screen reader names each box by its caption.
    Label_k1->setBuddy(Edit_k1);
    Label_k2->setBuddy(Edit_k2);
    Label9->setBuddy(Edit_l);
    Label_ku->setBuddy(Edit_ku);
    Edit_sdvig->setAccessibleName(SpeedButton2->accessibleName());
    Edit_k1->installEventFilter(this);
    Edit_k2->installEventFilter(this);
    Button_zoom = new QPushButton(QStringLiteral("1"), this);
    Button_zoom->setObjectName(QStringLiteral("Button_zoom"));
    Button_zoom->setToolTip(QStringLiteral("Сброс лупы"));
    Button_zoom->setStatusTip(Button_zoom->toolTip());
    Button_zoom->setAccessibleName(Button_zoom->toolTip()); // its text is the factor, a bare number
    Button_zoom->setFont(boxFont);
    Button_zoom->setFixedSize(76, 23);
    // Reached with Tab, but a mouse click does not move the focus here.
    Button_zoom->setFocusPolicy(Qt::TabFocus);

    // One line per grid row, from top to bottom: caption, decreasing arrow, increasing arrow,
    // value.
    const std::tuple<QWidget *, QWidget *, QWidget *, QWidget *> table[] = {
        {Label_k1, SpeedButton_k1_dec, SpeedButton_k1_inc, Edit_k1},
        {Label_k2, SpeedButton_k2_dec, SpeedButton_k2_inc, Edit_k2},
        {Label9, SpeedButton_l1, SpeedButton_l2, Edit_l},
        {Label_ku, SpeedButton_ku_dec, SpeedButton_ku_inc, Edit_ku},
        {SpeedButton2, SpeedButton_sdvig_dec, SpeedButton_sdvig_inc, Edit_sdvig},
        {Edit_zoom, SpeedButton_zoom_dec, SpeedButton_zoom_inc, Button_zoom}};
    int row = 0;
    for (const auto &[first, dec, inc, value] : table) {
        rows->addWidget(first, row, 0);
        rows->addWidget(dec, row, 1);
        rows->addWidget(inc, row, 2);
        rows->addWidget(value, row, 3);
        ++row;
    }
    // Also creates DBGridEh3 and SpeedButton3, so it must run before the tab order and the keys
    // are set. The stretch of 1 gives the list all the height the rows leave.
    layout->addWidget(buildVelocityList(), 1);
    // Tab reaches the list before the buttons that act on its row, as in the other lists.
    setTabOrder(Button_zoom, DBGridEh3);
    // Must follow the creation of the boxes and of Button_zoom, whose texts it reads.
    bindDisplayState();

    connect(Label_k1, &ClickLabel::clicked, this, reporting([this] { Label_k1Click(); }));
    connect(Label_k2, &ClickLabel::clicked, this, reporting([this] { Label_k2Click(); }));
    connect(Button_zoom, &QPushButton::clicked, this, reporting([this] { Button_zoomClick(); }));
    // Pressing a cursor's arrow also makes that cursor active, except while its label is disabled
    // by zooming: then the arrow still moves the cursor, but the active one stays as it was.
    const auto k1 = [this] { if (Label_k1->isEnabled()) Label_k1Click(); };
    const auto k2 = [this] { if (Label_k2->isEnabled()) Label_k2Click(); };
    wireArrow(SpeedButton_k1_inc, Timer_k1_inc, kCursorRepeat, k1, [this] { return cursorStep(false, +1); });
    wireArrow(SpeedButton_k1_dec, Timer_k1_dec, kCursorRepeat, k1, [this] { return cursorStep(false, -1); });
    wireArrow(SpeedButton_k2_inc, Timer_k2_inc, kCursorRepeat, k2, [this] { return cursorStep(true, +1); });
    wireArrow(SpeedButton_k2_dec, Timer_k2_dec, kCursorRepeat, k2, [this] { return cursorStep(true, -1); });
    // The empty braces mean no action before the step; wireArrow() tests for that.
    wireArrow(SpeedButton_ku_inc, Timer_ku_inc, kKuRepeat, {}, [this] { return kuStep(+1); });
    wireArrow(SpeedButton_ku_dec, Timer_ku_dec, kKuRepeat, {}, [this] { return kuStep(-1); });
    wireArrow(SpeedButton_sdvig_inc, TimerSdvigUp, kShiftRepeat, {}, [this] { return shiftStep(+1); });
    wireArrow(SpeedButton_sdvig_dec, TimerSdvigDown, kShiftRepeat, {}, [this] { return shiftStep(-1); });
    wireArrow(SpeedButton_zoom_inc, Timer_zoom_inc, kZoomRepeat, {}, [this] { return zoomStep(+1); });
    wireArrow(SpeedButton_zoom_dec, Timer_zoom_dec, kZoomRepeat, {}, [this] { return zoomStep(-1); });
    installKeys();
}

void NavigationColumn::installKeys()
{
    // Wherever the focus is in the window, as long as the column is on screen; a key
    // does what its button does, and nothing while the button is disabled.
    const auto key = [this](const QList<QKeySequence> &keys, QWidget *button, const std::function<void()> &act) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        // The enabled test is made when the key is pressed, so a button disabled later, as by
        // setZoomEnabled(), silences its key as well. The shortcut belongs to the column, not to
        // the button.
        connect(shortcut, &QShortcut::activated, this, reporting([button, act] {
            if (button->isEnabled())
                act();
        }));
    };
    // While the chart is zoomed the label is disabled, so this key and the next do nothing.
    key({QKeySequence(Qt::CTRL | Qt::Key_1)}, Label_k1, [this] { Label_k1Click(); });
    key({QKeySequence(Qt::CTRL | Qt::Key_2)}, Label_k2, [this] { Label_k2Click(); });
    // The step's result is dropped: there is no timer to start, and at a limit the key simply has
    // no effect.
    key({QKeySequence(Qt::CTRL | Qt::Key_Up)}, SpeedButton_ku_inc, [this] { kuStep(+1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_Down)}, SpeedButton_ku_dec, [this] { kuStep(-1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_PageUp)}, SpeedButton_sdvig_inc, [this] { shiftStep(+1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, SpeedButton_sdvig_dec, [this] { shiftStep(-1); });
    // Two sequences for one action: on many keyboards plus is the shifted equals key, so Ctrl with
    // that key works without Shift.
    key({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, SpeedButton_zoom_inc,
        [this] { zoomStep(+1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, SpeedButton_zoom_dec, [this] { zoomStep(-1); });
    key({QKeySequence(Qt::CTRL | Qt::Key_0)}, Button_zoom, [this] { Button_zoomClick(); });
    key({QKeySequence(Qt::CTRL | Qt::Key_K)}, SpeedButton3, [this] { SpeedButton3Click(); });
}

QWidget *NavigationColumn::buildVelocityList()
{
    // Has no parent yet; the constructor's layout takes it over. The grid and the navigator stay
    // without data until setDataModule().
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *bar = buttonBar(panel);
    // The hints are listed in the same order as the button flags, six of each.
    DBNavigator3 = navigator(QStringLiteral("DBNavigator3"), QStringLiteral("навигация по списку КУ"),
                             DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                 | DbNavigator::Insert | DbNavigator::Delete,
                             {"Первый КУ", "Предыдущий КУ", "Следующий КУ", "Последний КУ", "Добавить КУ", "Удалить КУ"},
                             bar);
    SpeedButton3 = listButton(QStringLiteral("SpeedButton3"), QStringLiteral("Установить КУ"),
                              QStringLiteral("set_ku.bmp"), 22, bar);
    SpeedButton3->setFocusPolicy(Qt::StrongFocus); // a typed factor is stored before it is taken
    layout->addWidget(bar);
    DBGridEh3 = new DbGrid(panel);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setHint(QStringLiteral("список коэффициентов укорочения (КУ)"));
    DBGridEh3->setEditable(true);
    DBGridEh3->setColumns({{Columns::ListKu::Name, QStringLiteral("   название"), 83, true},
                           {Columns::ListKu::Value, QStringLiteral("  К.У."), 37, true},
                           {Columns::ListKu::Picture, QString(), 0, false}});
    DBGridEh3->keepRowsShown(4);
    layout->addWidget(DBGridEh3, 1);
    connect(SpeedButton3, &QToolButton::clicked, this, reporting([this] { SpeedButton3Click(); }));
    return panel;
}

void NavigationColumn::setDataModule(TDataModule1 &data)
{
    // Only the address is kept, so the data module must outlive the use of this column.
    // SpeedButton3Click() reads the list through it without a null test, so this call has to come
    // before the first click.
    m_data = &data;
    DBGridEh3->setDataSource(&data.ds_ku_list);
    DBNavigator3->setDataSource(&data.ds_ku_list);
}

TraceRedraw::Readouts NavigationColumn::readouts() const
{
    // Whoever writes into these boxes also updates DisplayState, through the connections made in
    // bindDisplayState().
    return {Edit_k1, Edit_k2, Edit_l};
}

void NavigationColumn::setZoomEnabled(bool enabled)
{
    for (QWidget *zoomControl : {static_cast<QWidget *>(SpeedButton_zoom_dec),
                                 static_cast<QWidget *>(SpeedButton_zoom_inc), static_cast<QWidget *>(Button_zoom)})
        zoomControl->setEnabled(enabled);
}

bool NavigationColumn::eventFilter(QObject *watched, QEvent *event)
{
    // The cursor reading boxes take no focus but choose the active cursor on a click.
    if (event->type() == QEvent::MouseButtonPress) {
        // Errors are reported inside the filter because an exception must not pass through Qt's
        // event delivery.
        reportingErrors([&] {
            if (watched == Edit_k1)
                Edit_k1Click();
            else if (watched == Edit_k2)
                Edit_k2Click();
        });
    }
    // The press is passed on, not swallowed, so the box still handles it as usual.
    return QFrame::eventFilter(watched, event);
}

void NavigationColumn::SpeedButton3Click()
{
    Dataset &list = m_data->t_ku_list;
    // An empty list offers no factor; a velocity factor of 0 would break every distance.
    if (list.isEmpty())
        return;
    // Setting the text updates velocityFactor through textChanged before the redraw below starts;
    // the two lines cannot change places.
    Edit_ku->setText(NumberText::formatFixed(list.asFloat(Columns::ListKu::Value), 4, 3));
    m_handlers.redraw(2);
}

// Wires one arrow to its step and its repeat timer. A press runs onPress, makes one step and
// starts the timer; each tick makes another step; the release stops the timer and resets the
// growth. The lambdas copy the rule and both functions, so the caller's temporaries may go once
// this returns.
void NavigationColumn::wireArrow(ArrowButton *button, QTimer *timer, const RepeatRule &rule,
                                 const std::function<void()> &onPress, const std::function<bool()> &step)
{
    const auto release = [=] {
        timer->stop();
        // Arrows that do not accelerate leave the shared timer and step size alone.
        if (rule.accelerates) {
            cngTimeout->stop();
            repeatStep = 1;
        }
    };
    // A step that fails ends the repeat: its error is shown once, not at every tick.
    const auto guardedStep = [=] {
        try {
            return step();
        } catch (...) {
            release();
            // Thrown on after the timers are stopped, so that the wrapper around the slot can
            // report it.
            throw;
        }
    };
    connect(button, &ArrowButton::mouseDown, this, reporting([=] {
        if (onPress)
            onPress();
        // At a limit the repeat does not start, unless the rule says otherwise.
        if (!guardedStep() && !rule.startsAlways)
            return;
        // Set again at each press, because the ticks of an earlier hold left the shorter interval
        // in the timer.
        timer->setInterval(rule.pressInterval);
        timer->start();
        if (rule.accelerates)
            cngTimeout->start();
    }));
    connect(timer, &QTimer::timeout, this, reporting([=] {
        // The first tick switches from the press delay to the repeat rate, for the cursors from
        // 500 to 100 ms; later ticks set the same value again.
        timer->setInterval(rule.tickInterval);
        // The result is ignored: once a held button reaches its limit, the ticks go on without
        // effect until the release.
        guardedStep();
    }));
    connect(button, &ArrowButton::mouseUp, this, reporting(release));
    // A key steps once a press, at the size a single click steps.
    connect(button, &ArrowButton::keyStep, this, reporting([=] {
        if (onPress)
            onPress();
        // Called without the guard, since a key press starts no timer that a failure would have to
        // stop.
        step();
    }));
}

void NavigationColumn::bindDisplayState()
{
    // Held as each box shows it, whoever sets its text.
    const std::pair<QLineEdit *, ShownFloat DisplayState::*> numbers[] = {{Edit_ku, &DisplayState::velocityFactor},
                                                                         {Edit_k1, &DisplayState::readingK1},
                                                                         {Edit_k2, &DisplayState::readingK2}};
    for (const auto &[edit, shown] : numbers) {
        ShownFloat &held = m_display.*shown;
        // The starting text has to be taken over by hand: textChanged fires only for later
        // changes.
        held.show(edit->text());
        // The lambda keeps a reference into DisplayState, not a copy, so that object must live as
        // long as the box can change.
        connect(edit, &QLineEdit::textChanged, this, [&held](const QString &text) { held.show(text); });
    }
    m_display.shift.show(Edit_sdvig->text());
    connect(Edit_sdvig, &QLineEdit::textChanged, this, [this](const QString &text) { m_display.shift.show(text); });
    m_display.distance = Edit_l->text();
    connect(Edit_l, &QLineEdit::textChanged, this, [this](const QString &text) { m_display.distance = text; });
    // A button has no textChanged signal, so the factor is carried over once here and afterwards
    // by showZoom(). Setting the button's text directly would leave DisplayState with the old
    // factor.
    m_display.zoom.show(Button_zoom->text());
}

void NavigationColumn::showZoom(const QString &text)
{
    Button_zoom->setText(text);
    m_display.zoom.show(text);
}

void NavigationColumn::setActiveCursor(bool k1)
{
    m_display.activeCursor = k1 ? ActiveCursor::K1 : ActiveCursor::K2;
    ClickLabel *active = k1 ? Label_k1 : Label_k2;
    ClickLabel *other = k1 ? Label_k2 : Label_k1;
    // Each label's own font is the base, so the condensed stretch and letter spacing set in the
    // constructor survive the switch.
    other->setFont(pixelFont(other->font(), 21, false));
    active->setFont(pixelFont(active->font(), 21, true));
}

void NavigationColumn::Label_k1Click()
{
    setActiveCursor(true);
}

void NavigationColumn::Label_k2Click()
{
    setActiveCursor(false);
}

void NavigationColumn::Edit_k1Click()
{
    // The label's state stands for the rule that the active cursor is fixed while zoomed. A
    // disabled label gets no clicks, but this box stays enabled and has to ask.
    if (Label_k1->isEnabled())
        setActiveCursor(true);
}

void NavigationColumn::Edit_k2Click()
{
    if (Label_k2->isEnabled())
        setActiveCursor(false);
}

void NavigationColumn::cngTimeoutTimer()
{
    // Runs every 500 ms while an accelerating arrow is held; release in wireArrow() puts the step
    // back to 1.
    ++repeatStep;
}

bool NavigationColumn::cursorStep(bool k2, int direction)
{
    // With the cursor at 100 and repeatStep at 3, a step to the left asks for 97. The position is
    // passed on without a range check here.
    placeCursor(k2, (k2 ? m_display.posK2 : m_display.posK1) + direction * repeatStep);
    // There is no limit to report, so a held arrow keeps repeating.
    return true;
}

bool NavigationColumn::kuStep(int direction)
{
    const double ku = m_display.velocityFactor.value();
    // The limit is tested before the step, which is not cut at it.
    if (direction > 0 ? !(ku < 3.0) : !(ku > 1.0))
        return false;
    // The next step starts from the text shown here, which has three decimals, so a single step of
    // 0.001 changes exactly the last digit and no hidden remainder builds up.
    Edit_ku->setText(NumberText::formatFixed(ku + direction * repeatStep * 0.001, 4, 3));
    m_handlers.redraw(2);
    return true;
}

bool NavigationColumn::shiftStep(int direction)
{
    // The bounds follow the amplitude axis, which the user may pan.
    const QCPRange amplitude = m_shiftChart->axisRange(Chart::Axis::Left);
    // The conversion drops the fraction toward zero: an axis from -99.7 to 99.7 gives the bounds
    // -99 and 99, which stay inside the visible range.
    const int upper = int(amplitude.upper);
    const int lower = int(amplitude.lower);
    // Moves by 1 whatever repeatStep holds, as the shift rule does not accelerate; the bounds go
    // along for the handler to apply.
    m_handlers.setShift(m_display.shift.value() + direction, upper, lower);
    return true;
}

bool NavigationColumn::zoomStep(int direction)
{
    const int factor = m_display.zoomFactor();
    // Tested before the change: with zoomMax at 8, a factor of 4 goes to 8 and the next step up is
    // refused.
    if (direction > 0 ? factor >= m_display.zoomMax : factor <= m_display.zoomMin)
        return false;
    // Steps double or halve the factor: 1, 2, 4 and back. It must be shown before ZoomOperation(),
    // which reads the factor back from DisplayState.
    showZoom(NumberText::intToStr(direction > 0 ? factor * 2 : factor / 2));
    ZoomOperation();
    return true;
}

void NavigationColumn::Button_zoomClick()
{
    showZoom(QStringLiteral("1"));
    // At factor 1 this takes a new centre from the active cursor and lets both labels be clicked
    // again.
    ZoomOperation();
}

void NavigationColumn::ZoomOperation()
{
    const int factor = m_display.zoomFactor();
    // The centre is taken from the active cursor at factors 1 and 2 only. Going on from 2 to 4
    // keeps it, so deeper zooming stays on the same place even if the cursor has moved since;
    // coming back from 4 to 2 takes it anew.
    if (factor == 1 || factor == 2) {
        const bool k1 = m_display.activeCursor == ActiveCursor::K1;
        const ShownFloat &reading = k1 ? m_display.readingK1 : m_display.readingK2;
        // Scales the reading by the velocity factor relative to 1.5: a reading of 300 gives 300 at
        // a factor of 1.5 and 400 at 2.0. Leaving out the scaling would shift the centre at every
        // factor other than 1.5.
        m_display.zoomCenter = float(reading.value() * (2.0L / 3.0L) * m_display.velocityFactor.value());
    }
    // The labels double as the lock on the active cursor: the arrows, the boxes and the keys all
    // test whether they are enabled.
    Label_k1->setEnabled(factor == 1);
    Label_k2->setEnabled(factor == 1);
    // Comes last, so that the redraw finds the new factor and centre in DisplayState.
    m_handlers.redraw(1);
}

void NavigationColumn::placeCursor(bool k2, int position)
{
    int &target = k2 ? m_display.posK2 : m_display.posK1;
    // Stored first, through a reference to the chosen cursor's own field, so DisplayState already
    // holds the new position when moveCursor() runs. This does not make the cursor active; the
    // arrows do that separately, before their step.
    target = position;
    m_redraw.moveCursor(m_display.scaleMax, m_display.zoomFactor(), target, k2 ? MainSeries::K2 : MainSeries::K1,
                        m_display.deviceType, k2 ? Edit_k2 : Edit_k1);
}
