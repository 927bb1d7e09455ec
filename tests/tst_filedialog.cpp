/*
 * Opens the program's open and save dialogs on a folder holding one file and one subfolder, and
 * checks the texts in the list and how it fits. The dialog call blocks the test until the dialog
 * closes, so a timer callback inspects it from inside the dialog's event loop, collects texts in
 * seen and faults in fault, then rejects it. The checks come after that call, because a failed
 * check inside the callback would end only the callback.
 */
#include "Application.h"
#include "Messages.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

// The program's file dialogs under a C locale (the test runs under one): Russian
// captions, sizes and dates, and columns that show whole.
class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void russianAndWholeColumns_data();
    void russianAndWholeColumns();
};

void TestFileDialog::russianAndWholeColumns_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestFileDialog::russianAndWholeColumns()
{
    QFETCH(bool, save);
    QTemporaryDir folder;
    // The name has to match the dialog's filter: a hidden file would leave the list one row short.
    const QString name = save ? QStringLiteral("линия 7.csv") : QStringLiteral("линия 7.mdb");
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 × 1024, which the size column must show as «1,5 кБ».
    file.write(QByteArray(1536, 'x'));
    QVERIFY(file.flush()); // written before its time is set
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 14), QTime(10, 5)), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("архив")));

    QStringList seen;
    QString fault;
    QElapsedTimer waited;
    waited.start();
    // The callback holds references to the test's locals, and to itself so that it can schedule
    // another look.
    std::function<void()> look = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *list = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        const QModelIndex root = list ? list->rootIndex() : QModelIndex();
        if (!list || list->model()->rowCount(root) < 2) {
            if (waited.elapsed() > 10000) { // a list that never fills fails the case, not the run
                fault = QStringLiteral("the dialog listed nothing");
                if (dialog)
                    dialog->reject();
                return;
            }
            QTimer::singleShot(20, look); // the list is read in the background
            return;
        }
        // The folder first, then the file.
        for (int column = 0; column < 4; ++column)
            seen << list->model()->headerData(column, Qt::Horizontal).toString()
                 << list->model()->index(1, column, root).data().toString();
        seen << list->model()->index(0, 2, root).data().toString();
        int widths = 0;
        for (int column = 0; column < 4; ++column) {
            widths += list->columnWidth(column);
            // sizeHintForColumn() is public in QAbstractItemView but protected in QTreeView, hence
            // the cast.
            const int needed = std::max(static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column),
                                        list->header()->sectionSizeHint(column));
            if (list->columnWidth(column) < needed)
                fault += QStringLiteral("column %1 is %2 pixels, its texts %3; ")
                             .arg(column)
                             .arg(list->columnWidth(column))
                             .arg(needed);
        }
        if (widths > list->viewport()->width())
            fault += QStringLiteral("the columns take %1 pixels of %2; ").arg(widths).arg(list->viewport()->width());
        if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
            fault += QStringLiteral("the dialog runs off the screen; ");
        dialog->reject();
    };
    QTimer::singleShot(0, look);
    if (save)
        Messages::saveFile({QString(), folder.filePath(QStringLiteral("отчет.csv")), {QStringLiteral("CSV (*.csv)")},
                            QStringLiteral("csv")});
    else
        Messages::openFile({QString(), QStringLiteral("*.mdb"), folder.path(), {}});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // seen holds a header and the file's text in turn for the four columns, then the folder's type
    // at index 8. Index 5, the file's type, is compared with itself, so any text passes there.
    QCOMPARE(seen, (QStringList{QStringLiteral("Имя"), name, QStringLiteral("Размер"),
                                QStringLiteral("1,5 кБ"), QStringLiteral("Тип"), seen.value(5),
                                QStringLiteral("Дата изменения"), QStringLiteral("14.03.2026 10:05"),
                                QStringLiteral("Папка")}));
}

// QTEST_MAIN would make a plain QApplication; the dialogs are to run under Application.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFileDialog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filedialog.moc"
