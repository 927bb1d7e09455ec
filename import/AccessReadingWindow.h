#pragma once
#include "AccessFile.h"

#include <QDialog>

class QLabel;

// The modal window shown while an Access file is read: the file's name, a busy bar
// and "Отмена", which ends the reading (as closing the window does).
class AccessReadingWindow : public QDialog, public AccessReadingProgress
{
    Q_OBJECT
public:
    explicit AccessReadingWindow(QWidget *parent = nullptr);

    void begin(const QString &path, std::function<void()> cancel) override;
    void end() override;
    void reject() override;

private:
    QLabel *m_text;
    std::function<void()> m_cancel;
};
