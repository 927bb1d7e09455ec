#include "About.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QPrintPreviewDialog>
#include <QProcess>
#include <QtTest>

// What the X server is told, read back as a window manager reads it: the captions
// the title bars show, in full.
class TestXWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mainWindowCaption();
    void dialogCaptions_data();
    void dialogCaptions();

private:
    std::unique_ptr<ScratchProgram> p;
};

namespace {

// The window's _NET_WM_NAME as xprop prints it, without the property's name.
QString netWmName(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"),
                                          QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished() || xprop.exitCode() != 0)
        return QStringLiteral("xprop failed: ") + QString::fromLocal8Bit(xprop.readAllStandardError());
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed().section(QStringLiteral(" = "), 1);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

void TestXWindow::init()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on an X display");
    p = std::make_unique<ScratchProgram>();
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestXWindow::cleanup()
{
    p.reset();
}

void TestXWindow::mainWindowCaption()
{
    QCOMPARE(netWmName(Form1), quoted(QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder())));
}

void TestXWindow::dialogCaptions_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::newRow("about box") << "about" << "О программе... ";
    // Qt's own dialogs speak the interface's language.
    QTest::newRow("print preview") << "preview" << "Просмотр печати";
}

void TestXWindow::dialogCaptions()
{
    QFETCH(QString, dialog);
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        QVERIFY(QTest::qWaitForWindowExposed(modal));
        shown = netWmName(modal);
        modal->close();
    });
    if (dialog == QLatin1String("about"))
        Form1->mnAboutClick();
    else
        form_print->preview(Form1);
    QFETCH(QString, caption);
    QCOMPARE(shown, quoted(caption));
}

VELMAR_TEST_MAIN(TestXWindow)
#include "tst_xwindow.moc"
