#pragma once
#include <QLabel>
#include <QToolButton>

// A flat button that acts on the press of any mouse button and again on its
// release, so that a held button can repeat. Tab reaches it; Space or Enter steps
// once a press, so a held key repeats at the keyboard's own rate.
class ArrowButton : public QToolButton
{
    Q_OBJECT
public:
    ArrowButton(const QString &name, Qt::ArrowType arrow, const QString &hint, QWidget *parent);

signals:
    void mouseDown();
    void mouseUp();
    void keyStep();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

// A label that reports clicks; a disabled one takes none.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
