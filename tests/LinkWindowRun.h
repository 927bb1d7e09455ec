#pragma once
#include "Connect_ref.h"
#include "Velmar21.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include <functional>

// Shows the link window from the main window's link command; once its own reading of
// the lists has ended (the exchange dialog's result is in `exchanges`, which the test
// fills from frmComm's finished signal), runs `actions` in it and closes it. False
// when the window never settled: a hung exchange is rejected after 30 seconds, so that
// it fails the test rather than the run.
inline bool RunInLinkWindow(const QList<int> &exchanges, const std::function<void()> &actions = {})
{
    bool ran = false;
    QElapsedTimer waited;
    waited.start();
    qsizetype seen = 0;
    std::function<void()> poll = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The exchange dialog's loop may still be unwinding when its result comes:
        // the window is taken as settled at the next look.
        const bool settled = modal == Form2 && !exchanges.isEmpty() && seen == exchanges.size();
        seen = exchanges.size();
        if (settled) {
            ran = true;
            if (actions)
                actions();
            Form2->SpeedButton3Click();
            return;
        }
        if (waited.elapsed() > 30000 && modal) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        QTimer::singleShot(10, poll);
    };
    QTimer::singleShot(0, poll);
    Form1->bConnectClick();
    return ran;
}
