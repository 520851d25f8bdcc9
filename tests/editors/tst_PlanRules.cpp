/*
 * Data-driven QtTest cases for PlanRules::Check. Each case starts from goodDraft, changes some
 * fields, and calls Check. It then compares the verdict's faults, rendered by faultNames as
 * "Field:Problem", and the plan in v.Plan against the expected values. Together the cases cover
 * the stored forms texts are turned into, the one fault each field can get, and how
 * Verdict::FirstOf picks a fault in a caller's field order. They also cover when the music look-up
 * passed to Check is called, and that a once-only plan loses its profile.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "lists/PlanRules.h"

#include <QTest>

// Lets PlanKind serve as a QTest data column and a QFETCH type; without it addColumn<PlanKind>
// does not compile.
Q_DECLARE_METATYPE(PlanKind)

using PlanRules::Field;
using PlanRules::Place;
using PlanRules::Problem;

namespace {

// The text a blank limit is stored as; storedForms expects empty and blank limit cells to come
// back as it.
const QString kNoLimit = QStringLiteral("不限制");

// A daily plan that keeps every rule; each case changes what it is about.
TPlanDraft goodDraft(PlanKind kind = PlanKind::Daily)
{
    TPlanDraft d;
    d.Kind = kind;
    d.Name = QStringLiteral("早操");
    // The play date matches the kind, so PlayDate:OtherKind appears only in cases that set the
    // date themselves; for example, Weekly gets 周一.
    d.PlayDate = kind == PlanKind::Once      ? QStringLiteral("2027-03-02")
                 : kind == PlanKind::Weekly  ? QStringLiteral("周一")
                 : kind == PlanKind::Monthly ? QStringLiteral("每月 8 号")
                                             : QStringLiteral("每天");
    d.BeginTime = QStringLiteral("08:00:00");
    // End lies 40 seconds after begin, so EndTime:NotAfter appears only when a case moves one of
    // the two.
    d.EndTime = QStringLiteral("08:00:40");
    d.MusicUrl = QStringLiteral("/music/bell.mp3");
    // Both limits are the no-limit text, so the range is neither one-sided nor reversed.
    d.LimitBegin = d.LimitEnd = kNoLimit;
    return d;
}

// "Field:Problem" for each fault, in the verdict's order.
QStringList faultNames(const PlanRules::Verdict &v)
{
    // Indexed by int(f.Of) and int(f.Why), so each array must list names in the declaration order
    // of PlanRules::Field and PlanRules::Problem, or every name after a mismatch comes out
    // shifted.
    static const char *fields[] = {"Status",  "Name",       "PlayDate", "BeginTime",
                                   "EndTime", "LimitBegin", "LimitEnd", "Music"};
    static const char *problems[] = {"Missing",    "HasNul",     "Unreadable", "OtherKind",
                                     "NotAfter",   "OneSided",   "Reversed",   "NotFullPath",
                                     "NotRegular", "NoSuchFile", "NameTaken"};
    QStringList out;
    // The verdict's order is kept, so each expected list also checks the order in which faults are
    // reported.
    for (const PlanRules::Fault &f : v.Faults)
        out << QStringLiteral("%1:%2").arg(QLatin1String(fields[int(f.Of)]),
                                           QLatin1String(problems[int(f.Why)]));
    return out;
}

} // namespace

class tst_PlanRules : public QObject
{
    Q_OBJECT

private slots:
    // Texts as an editor, a spreadsheet or a calendar gives them come back in the one form
    // plan.dll holds, so that the list, the duplicate check and the scan read them alike.
    void storedForms_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("limitBegin");
        QTest::addColumn<QString>("limitEnd");
        QTest::addColumn<QStringList>("stored"); // play date, begin, limit begin, limit end
        // "7:05" gains a leading zero and seconds to read 07:05:00, and the two empty limits
        // become the no-limit text.
        QTest::newRow("once, slashes, hour without zero")
            << PlanKind::Once << "2027/3/2"
            << "7:05"
            << ""
            << "" << QStringList{"2027-03-02", "07:05:00", "不限制", "不限制"};
        // The days come back sorted from Monday with 周 written once, so 周五、周一、三 becomes 周一、三、五;
        // the limit dates gain zero padding.
        QTest::newRow("weekly out of order, 周 repeated")
            << PlanKind::Weekly << "周五、周一、三"
            << "07:59:59"
            << "2027/1/31"
            << "2027-2-1" << QStringList{"周一、三、五", "07:59:59", "2027-01-31", "2027-02-01"};
        QTest::newRow("monthly with a leading zero")
            << PlanKind::Monthly << "每月 05 号"
            << "0:00:00"
            << "2027-06-30"
            << "2027-06-30" << QStringList{"每月 5 号", "00:00:00", "2027-06-30", "2027-06-30"};
        // The leading blank goes, and the spaces inside the monthly weekday date are removed as
        // well.
        QTest::newRow("monthly by weekday, blanks")
            << PlanKind::Monthly << " 每月 最后一个 周五"
            << "17:30"
            << ""
            << "" << QStringList{"每月最后一个周五", "17:30:00", "不限制", "不限制"};
        // Ideographic spaces, no-break spaces and tabs all count as blanks and are trimmed from
        // every cell.
        QTest::newRow("daily, blanks around every cell")
            << PlanKind::Daily << "\u3000每天 "
            << " 08:00 "
            << " 不限制\u00A0"
            << "\t不限制" << QStringList{"每天", "08:00:00", "不限制", "不限制"};
    }
    void storedForms()
    {
        QFETCH(PlanKind, kind);
        QFETCH(QString, playDate);
        QFETCH(QString, begin);
        QFETCH(QString, limitBegin);
        QFETCH(QString, limitEnd);
        QFETCH(QStringList, stored);
        TPlanDraft d = goodDraft(kind);
        d.PlayDate = playDate;
        d.BeginTime = begin;
        // The last second of the day comes after every begin in the table, so no NotAfter fault
        // can stop the row; the final compare checks this already stored text is kept unchanged.
        d.EndTime = QStringLiteral("23:59:59");
        d.LimitBegin = limitBegin;
        d.LimitEnd = limitEnd;
        const PlanRules::Verdict v = PlanRules::Check(d);
        // Faults are compared as names, so a failing row prints which rule refused it.
        QCOMPARE(faultNames(v), QStringList());
        QCOMPARE(
            (QStringList{v.Plan.PlayDate, v.Plan.BeginTime, v.Plan.LimitBegin, v.Plan.LimitEnd}),
            stored);
        QCOMPARE(v.Plan.EndTime, QStringLiteral("23:59:59"));
    }

    // Every field is checked on its own, so that each caller can name the fault its operator
    // meets first; a field has at most one fault.
    void faults_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QStringList>("cells"); // field=value over goodDraft; %0 a NUL
        QTest::addColumn<QStringList>("faults");
        // A name of only ideographic, no-break and plain spaces trims to nothing and counts as
        // Missing.
        QTest::newRow("name of blanks a Chinese input method types")
            << PlanKind::Daily << QStringList{"name=\u3000\u00A0 "} << QStringList{"Name:Missing"};
        // Each field is checked on its own, so the name and the path each report HasNul.
        QTest::newRow("NUL in name and path")
            << PlanKind::Daily << QStringList{"name=a%0b", "music=/m/%0.mp3"}
            << QStringList{"Name:HasNul", "Music:HasNul"};
        QTest::newRow("status of the queue") << PlanKind::Daily << QStringList{"status=等待播放"}
                                             << QStringList{"Status:Unreadable"};
        QTest::newRow("weekly with no day")
            << PlanKind::Weekly << QStringList{"date="} << QStringList{"PlayDate:Missing"};
        // 周天 is not accepted as a weekday, so the date is Unreadable rather than Missing.
        QTest::newRow("weekday spelt 天") << PlanKind::Weekly << QStringList{"date=周一、周天"}
                                          << QStringList{"PlayDate:Unreadable"};
        QTest::newRow("monthly date in the once-only list")
            << PlanKind::Once << QStringList{"date=每月 8 号"} << QStringList{"PlayDate:OtherKind"};
        QTest::newRow("no 32nd") << PlanKind::Monthly << QStringList{"date=每月 32 号"}
                                 << QStringList{"PlayDate:Unreadable"};
        QTest::newRow("no fifth Monday") << PlanKind::Monthly << QStringList{"date=每月第五个周一"}
                                         << QStringList{"PlayDate:Unreadable"};
        QTest::newRow("monthly by weekday in the weekly list")
            << PlanKind::Weekly << QStringList{"date=每月第一个周一"}
            << QStringList{"PlayDate:OtherKind"};
        // "9:00" reads as 09:00:00, equal to end; end must be strictly later, so this is NotAfter.
        QTest::newRow("begin equals end")
            << PlanKind::Daily << QStringList{"begin=9:00", "end=09:00:00"}
            << QStringList{"EndTime:NotAfter"};
        // 8:60 and 24:00:00 are both out of range; with either time unreadable, no order fault is
        // added on top.
        QTest::newRow("both times unreadable, no order fault")
            << PlanKind::Daily << QStringList{"begin=8:60", "end=24:00:00"}
            << QStringList{"BeginTime:Unreadable", "EndTime:Unreadable"};
        // A set begin with an empty end puts the fault on LimitEnd.
        QTest::newRow("one-sided range") << PlanKind::Daily << QStringList{"lb=2027-01-01", "le="}
                                         << QStringList{"LimitEnd:OneSided"};
        QTest::newRow("range a day reversed")
            << PlanKind::Daily << QStringList{"lb=2027-03-02", "le=2027-03-01"}
            << QStringList{"LimitEnd:Reversed"};
        // 2027 is not a leap year, so 2027-02-29 does not exist and LimitBegin is Unreadable.
        QTest::newRow("range with no such day")
            << PlanKind::Daily << QStringList{"lb=2027-02-29", "le=2027-03-01"}
            << QStringList{"LimitBegin:Unreadable"};
        // Faults come in Field order rather than cell order: music is set third but reported last.
        // The blank music path gives Missing.
        QTest::newRow("all at once")
            << PlanKind::Weekly
            << QStringList{"name= ",    "date=",         "music=",       "begin=10:00",
                           "end=09:00", "lb=2015-03-20", "le=2015-03-19"}
            << QStringList{"Name:Missing", "PlayDate:Missing", "EndTime:NotAfter",
                           "LimitEnd:Reversed", "Music:Missing"};
    }
    void faults()
    {
        QFETCH(PlanKind, kind);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, faults);
        TPlanDraft d = goodDraft(kind);
        // Maps each cell key to the draft field it overwrites. value() on a key not listed here
        // gives a null pointer, so every key used in the data must appear.
        const QHash<QString, QString *> of = {{"status", &d.Status}, {"name", &d.Name},
                                              {"date", &d.PlayDate}, {"begin", &d.BeginTime},
                                              {"end", &d.EndTime},   {"music", &d.MusicUrl},
                                              {"lb", &d.LimitBegin}, {"le", &d.LimitEnd}};
        for (const QString &cell : cells)
            *of.value(cell.section(u'=', 0, 0)) =
                cell.section(u'=', 1).replace(QStringLiteral("%0"), QChar(0));
        QCOMPARE(faultNames(PlanRules::Check(d)), faults);
    }

    // Two callers, two orders: the editors go top to bottom through their window (music before
    // the times), the import left to right through its columns (music last).
    void firstFaultFollowsTheCallersOrder()
    {
        TPlanDraft d = goodDraft();
        d.MusicUrl.clear();
        // Two faults at once: Music:Missing and EndTime:NotAfter.
        d.EndTime = d.BeginTime;
        const PlanRules::Verdict v = PlanRules::Check(d);
        // FirstOf returns the first fault among the listed fields in the listed order, so the
        // editor order finds Music before EndTime, while the import order finds EndTime.
        const auto editor = v.FirstOf(
            {Field::Name, Field::PlayDate, Field::Music, Field::BeginTime, Field::EndTime});
        const auto import = v.FirstOf(
            {Field::Name, Field::PlayDate, Field::BeginTime, Field::EndTime, Field::Music});
        QVERIFY(editor && import);
        QCOMPARE(editor->Of, Field::Music);
        QCOMPARE(import->Of, Field::EndTime);
        // When no listed field has a fault, the result is empty.
        QVERIFY(!v.FirstOf({Field::Name, Field::LimitEnd}));
    }

    // The editors keep a name of any length and save a plan whose file is not there yet; only
    // an import bounds names and wants the file now.
    void editorsNeitherBoundNamesNorLookAtFiles()
    {
        TPlanDraft d = goodDraft();
        // 3000 characters between blanks: Check trims the blanks and keeps the full length.
        d.Name = QStringLiteral(" ") + QString(3000, QChar(u'铃')) + QStringLiteral("\u3000");
        // With no look-up given, a relative path raises no NotFullPath fault.
        d.MusicUrl = QStringLiteral("相对/铃.mp3");
        const PlanRules::Verdict v = PlanRules::Check(d);
        QVERIFY(v.Ok());
        QCOMPARE(v.Plan.Name, QString(3000, QChar(u'铃')));
        QCOMPARE(v.Plan.MusicUrl, QStringLiteral("相对/铃.mp3"));
    }

    void musicLook_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("place");
        QTest::addColumn<QStringList>("faults");
        // looks counts calls to the look-up function; place is the Place it answers.
        QTest::addColumn<int>("looks");
        QTest::newRow("regular") << "/m/a.mp3" << int(Place::RegularFile) << QStringList() << 1;
        QTest::newRow("a folder") << "/m" << int(Place::SomethingElse)
                                  << QStringList{"Music:NotRegular"} << 1;
        QTest::newRow("nothing there")
            << "/m/none.mp3" << int(Place::Nothing) << QStringList{"Music:NoSuchFile"} << 1;
        // A relative path would be looked up wherever the program happens to run.
        QTest::newRow("relative, not looked at")
            << "m/a.mp3" << int(Place::RegularFile) << QStringList{"Music:NotFullPath"} << 0;
        // A lone ideographic space trims to empty, so the path is Missing and is never looked up.
        QTest::newRow("blank, not looked at")
            << "\u3000" << int(Place::RegularFile) << QStringList{"Music:Missing"} << 0;
    }
    void musicLook()
    {
        QFETCH(QString, path);
        QFETCH(int, place);
        QFETCH(QStringList, faults);
        QFETCH(int, looks);
        TPlanDraft d = goodDraft();
        d.MusicUrl = path;
        QStringList looked;
        // The look-up given to Check records each path asked about and answers the row's Place, so
        // each row checks both the fault and whether the file was looked at.
        const PlanRules::Verdict v = PlanRules::Check(d, {[&](const QString &p) {
                                                          looked << p;
                                                          return Place(place);
                                                      }});
        QCOMPARE(faultNames(v), faults);
        // A relative or blank path is refused before any look-up, so those rows expect no calls.
        QCOMPARE(looked.size(), looks);
    }

    void onceOnlyPlansBelongToNoProfile()
    {
        TPlanDraft d = goodDraft(PlanKind::Once);
        d.Profile = QStringLiteral("7");
        // Check drops the profile of a once-only plan.
        QCOMPARE(PlanRules::Check(d).Plan.Profile, QString());
        d = goodDraft(PlanKind::Monthly);
        d.Profile = QStringLiteral("7");
        // A monthly plan keeps its profile.
        QCOMPARE(PlanRules::Check(d).Plan.Profile, QStringLiteral("7"));
    }
};

// Runs without a GUI application, since only rules are checked here.
QTEST_GUILESS_MAIN(tst_PlanRules)
#include "tst_PlanRules.moc"
