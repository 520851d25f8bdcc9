// The side windows (editors, settings) carry a title and a close button only: nothing to
// minimise or maximise, as dialogs of the main window.
#include "common/FakeAutorun.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMaster.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"
#include "grid/TVirtualTreeAdapter.h"
#include "settings/ufrmSetting.h"

#include <QMainWindow>
#include <QTest>

#include <functional>
#include <memory>

using WindowMaker = std::function<std::unique_ptr<QWidget>(QWidget *parent)>;
// Registers WindowMaker with the meta-type system, which QTest::addColumn and QFETCH need to hold
// a std::function in the data table.
Q_DECLARE_METATYPE(WindowMaker)

class tst_sidewindows : public QObject
{
    Q_OBJECT

private slots:
    void onlyTitleAndClose_data();
    void onlyTitleAndClose();

private:
    // The list every editor row is given; it is a member so the pointer captured in the makers
    // stays valid after onlyTitleAndClose_data returns.
    TVirtualTreeAdapter FList{true};
    // Handed by reference to the settings window; it only records calls, so nothing reaches the
    // system's autorun entries.
    FakeAutorun FAutorun;
};

void tst_sidewindows::onlyTitleAndClose_data()
{
    QTest::addColumn<WindowMaker>("make");
    TVirtualTreeAdapter *list = &FList;
    // The base editor is built with no list at all.
    QTest::addRow("editor base") << WindowMaker(
        [](QWidget *p) { return std::make_unique<TfrmEditMaster>(nullptr, p); });
    QTest::addRow("once-only editor")
        << WindowMaker([list](QWidget *p) { return std::make_unique<TfrmEditOnce>(list, p); });
    QTest::addRow("daily editor") << WindowMaker(
        [list](QWidget *p) { return std::make_unique<TfrmEditDay>(list, p); });
    QTest::addRow("weekly editor")
        << WindowMaker([list](QWidget *p) { return std::make_unique<TfrmEditWeek>(list, p); });
    QTest::addRow("monthly editor")
        << WindowMaker([list](QWidget *p) { return std::make_unique<TfrmEditMonth>(list, p); });
    QTest::addRow("holiday editor")
        << WindowMaker([list](QWidget *p) { return std::make_unique<TfrmEditHoliday>(list, p); });
    TAutorun *autorun = &FAutorun;
    QTest::addRow("settings") << WindowMaker(
        [autorun](QWidget *p) { return std::make_unique<TfrmSetting>(*autorun, p); });
}

void tst_sidewindows::onlyTitleAndClose()
{
    QFETCH(WindowMaker, make);
    QMainWindow main; // their parent, as in the program
    main.show();
    // Declared after main, so the window is destroyed first and leaves its parent's children
    // before main is torn down; the other order would delete it twice.
    const std::unique_ptr<QWidget> window = make(&main);
    window->show();
    // The flags are checked only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const Qt::WindowFlags flags = window->windowFlags();
    QCOMPARE(window->windowType(), Qt::Dialog);
    // Without CustomizeWindowHint the platform adds its default buttons, so the hints below would
    // not be the whole set.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint)); // only the buttons asked for
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window->isModal()); // beside the main window, never in its way
}

QTEST_MAIN(tst_sidewindows)
#include "tst_sidewindows.moc"
