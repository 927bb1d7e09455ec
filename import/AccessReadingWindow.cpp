/*
 * Shows a modal window while a reading runs and passes the user's wish to stop to a callback. The
 * button, Escape and closing the window all end in reject(), which calls what begin() stored but
 * leaves the window open; only end() hides it. Calls to begin() and end() must pair up, because
 * each begin() pushes an override cursor that end() pops.
 */
#include "AccessReadingWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

AccessReadingWindow::AccessReadingWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccessReadingWindow"));
    setWindowTitle(QStringLiteral("Импорт данных из ранних версий Velmar"));
    setWindowModality(Qt::ApplicationModal);
    m_text = new QLabel(this);
    m_text->setWordWrap(true); // a long path takes more lines, not a wider window
    m_text->setMinimumWidth(320);
    auto *busy = new QProgressBar(this);
    // An empty range makes the bar a moving busy indicator, as no total is known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(busy);
    layout->addWidget(cancel, 0, Qt::AlignRight);
}

void AccessReadingWindow::begin(const QString &path, std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
    m_text->setText(QStringLiteral("Чтение файла «%1»…").arg(QDir::toNativeSeparators(path)));
    // The handler that reads shows the hourglass; the button must look clickable.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    show();
}

void AccessReadingWindow::end()
{
    m_cancel = {};
    hide();
    QGuiApplication::restoreOverrideCursor();
}

void AccessReadingWindow::reject()
{
    // Empty before begin() and after end(), when a cancel does nothing.
    if (m_cancel)
        m_cancel();
}
