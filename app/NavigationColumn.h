#pragma once
#include "TraceRedraw.h"

#include <QFrame>
#include <functional>

class ArrowButton;
class Chart;
class ClickLabel;
class DbGrid;
class DbNavigator;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TDataModule1;
class ToolButton;
struct DisplayState;
struct RepeatRule;

// The left column of the main window ("Panel2"): the cursors K1 and K2, the
// distance, the velocity factor, the shift and the zoom, each with its arrow
// buttons, and the velocity-factor list below them. Its boxes write what they show
// into the display state; the buttons act on the press, repeat while held and
// (cursors, velocity factor) accelerate; each button also has a key of the window.
// What a step changes beyond the column it
// asks of the window through the handlers it is given.
class NavigationColumn : public QFrame
{
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(int mode)> redraw;                          // RedrawTraces
        std::function<void(int value, int upper, int lower)> setShift; // SetTraceShift
    };

    // baseFont: the window's font, from which the column's captions and boxes are made.
    NavigationColumn(DisplayState &display, TraceRedraw &redraw, const QFont &baseFont, QWidget *parent);
    void setHandlers(const Handlers &handlers) { m_handlers = handlers; }
    // The chart whose amplitude axis bounds the shift.
    void setShiftChart(const Chart *chart) { m_shiftChart = chart; }
    void setDataModule(TDataModule1 &data);

    TraceRedraw::Readouts readouts() const;
    QLineEdit *velocityFactorBox() const { return Edit_ku; }
    QLineEdit *shiftBox() const { return Edit_sdvig; }
    QLineEdit *cursorBox(bool k2) const { return k2 ? Edit_k2 : Edit_k1; }
    // Whether the zoom buttons and the zoom button itself take clicks.
    void setZoomEnabled(bool enabled);

    // Shows a magnification on Button_zoom, and holds it.
    void showZoom(const QString &text);
    // Applies the factor shown on Button_zoom.
    void ZoomOperation();
    void Button_zoomClick();
    void Label_k1Click();
    void Label_k2Click();
    void Edit_k1Click();
    void Edit_k2Click();
    void cngTimeoutTimer();
    void SpeedButton3Click();
    // Puts a cursor at a position as a button step does: clamped, line and readings redrawn.
    void placeCursor(bool k2, int position);

    // Size multiplier of a cursor or velocity-factor step; grows while a button is held.
    int repeatStep = 1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildVelocityList();
    // The keys of the column's commands (listed in the keys help).
    void installKeys();
    void wireArrow(ArrowButton *button, QTimer *timer, const RepeatRule &rule, const std::function<void()> &onPress,
                   const std::function<bool()> &step);
    void bindDisplayState();
    void setActiveCursor(bool k1);
    bool cursorStep(bool k2, int direction);
    bool kuStep(int direction);
    bool shiftStep(int direction);
    bool zoomStep(int direction);

    DisplayState &m_display;
    TraceRedraw &m_redraw;
    Handlers m_handlers;
    const Chart *m_shiftChart = nullptr;
    TDataModule1 *m_data = nullptr;

    // The controls, each with its member's name as its object name.
    ClickLabel *Label_k1;
    ClickLabel *Label_k2;
    QLabel *Label9;
    QLabel *Label_ku;
    QToolButton *SpeedButton2;
    QToolButton *Edit_zoom;
    ArrowButton *SpeedButton_k1_dec;
    ArrowButton *SpeedButton_k1_inc;
    ArrowButton *SpeedButton_k2_dec;
    ArrowButton *SpeedButton_k2_inc;
    ArrowButton *SpeedButton_l1;
    ArrowButton *SpeedButton_l2;
    ArrowButton *SpeedButton_ku_dec;
    ArrowButton *SpeedButton_ku_inc;
    ArrowButton *SpeedButton_sdvig_dec;
    ArrowButton *SpeedButton_sdvig_inc;
    ArrowButton *SpeedButton_zoom_dec;
    ArrowButton *SpeedButton_zoom_inc;
    QTimer *Timer_k1_inc;
    QTimer *Timer_k1_dec;
    QTimer *Timer_k2_inc;
    QTimer *Timer_k2_dec;
    QTimer *Timer_ku_inc;
    QTimer *Timer_ku_dec;
    QTimer *Timer_zoom_inc;
    QTimer *Timer_zoom_dec;
    QTimer *TimerSdvigUp;
    QTimer *TimerSdvigDown;
    QTimer *cngTimeout;
    QLineEdit *Edit_k1;
    QLineEdit *Edit_k2;
    QLineEdit *Edit_l;
    QLineEdit *Edit_ku;
    QLineEdit *Edit_sdvig;
    QPushButton *Button_zoom;
    DbGrid *DBGridEh3;
    DbNavigator *DBNavigator3;
    ToolButton *SpeedButton3;
};
