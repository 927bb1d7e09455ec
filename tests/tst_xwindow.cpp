#include "About.h"
#include "Connect_ref.h"
#include "Frm_import.h"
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
    void borderButtons_data();
    void borderButtons();

private:
    std::unique_ptr<ScratchProgram> p;
};

namespace {

// The window's _NET_WM_NAME as xprop prints it, without the property's name.
QString property(const QWidget *window, const QString &name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-notype"), QStringLiteral("-id"), QString::number(window->winId()), name});
    if (!xprop.waitForFinished() || xprop.exitCode() != 0)
        return QStringLiteral("xprop failed: ") + QString::fromLocal8Bit(xprop.readAllStandardError());
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed().section(QStringLiteral(" = "), 1);
}

QString netWmName(const QWidget *window)
{
    return property(window, QStringLiteral("_NET_WM_NAME"));
}

// The title-bar buttons the Motif hints leave the window, as "close minimize maximize"
// letters ("c--" for the close button alone); every button when the hints name none.
QString motifButtons(const QWidget *window)
{
    const QStringList hints = property(window, QStringLiteral("_MOTIF_WM_HINTS")).split(QStringLiteral(", "));
    bool ok = false;
    const uint flags = hints.value(0).toUInt(&ok, 16);
    const uint functions = hints.value(1).toUInt(nullptr, 16);
    if (!ok || !(flags & 1u) || (functions & 1u))
        return QStringLiteral("cnx");
    return QString(functions & 0x20u ? 'c' : '-') + QChar(functions & 0x08u ? 'n' : '-')
        + QChar(functions & 0x10u ? 'x' : '-');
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

// What the window manager is asked to draw on the windows of fixed size; the caption
// is read before the window is ever shown, so no exchange starts.
void TestXWindow::borderButtons_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("buttons");
    QTest::newRow("device link window") << "link" << "Связь с прибором" << "---";
    QTest::newRow("import dialog") << "import" << "Импорт данных из ранних версий Velmar" << "c--";
}

void TestXWindow::borderButtons()
{
    QFETCH(QString, window);
    const QWidget *w = window == QLatin1String("link") ? static_cast<QWidget *>(Form2) : frmImport;
    QFETCH(QString, caption);
    QCOMPARE(netWmName(w), quoted(caption));
    QTEST(motifButtons(w), "buttons");
}

VELMAR_TEST_MAIN(TestXWindow)
#include "tst_xwindow.moc"
