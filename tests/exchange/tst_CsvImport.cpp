/*
 * Tests the import of plan lists from CSV files. CsvImport::ReadPlans, or ReadPlansFile for a
 * path, decodes the bytes, checks the header and each row, and gives a ReadResult of plans,
 * refusals and a status. CsvImport::StorePlans then writes one kind's plans with their profile
 * memberships. It can refuse rows itself, it stores nothing when any row is refused, and it skips
 * plans that are already there. Round trips export a list with CsvExport::ListCsv, import the file
 * into another database and export again to compare bytes. TCsvImportCommand joins the file
 * request, the read and the store, reports through FakeDialogs, signals Finished, and is refused
 * while another TDatabaseJob runs.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/TextLimits.h"
#include "common/FakeDialogs.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "exchange/CsvImportCommand.h"
#include "exchange/DatabaseJob.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>
#include <sys/stat.h>

namespace {

// These are the nine captions a plan list exports by default, in order; tests add extra columns
// such as 作息方案 after them and put rows after a line break.
const QString kHeader = QStringLiteral("序号,计划状态,计划名称,播放日期,开始时间,结束时间,播放内容,"
                                       "开始限制日期,结束限制日期");

// The data columns hold kinds as int, and this turns one back into its kind text.
QString kindText(int kind)
{
    return PlanKindText(PlanKind(kind));
}

// A play date each list takes.
QString goodPlayDate(PlanKind kind)
{
    // The final empty return is reached only for a value outside the four kinds.
    switch (kind) {
    case PlanKind::Once:
        return QStringLiteral("2027-03-02");
    case PlanKind::Daily:
        return QStringLiteral("每天");
    case PlanKind::Weekly:
        return QStringLiteral("周一、三");
    case PlanKind::Monthly:
        return QStringLiteral("每月 8 号");
    }
    return {};
}

// It records a test failure when the file cannot be opened or when fewer bytes are written than
// given.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The list of the kind, loaded from plan.dll as the window loads it, as a CSV file.
QByteArray exported(PlanKind kind, CsvExport::Columns columns = CsvExport::Columns::Shown)
{
    // It uses the shown columns unless told otherwise; RepeatingPlans adds the profile column.
    TVirtualTreeAdapter list(true);
    TMainLists::SetupPlanColumns(list);
    Required(LoadPlanList(list, PlanKindText(kind)));
    return CsvExport::ListCsv(list, columns);
}

// Refusals become their texts, so that QCOMPARE can print which reasons differ.
QStringList texts(const QList<CsvImport::Refusal> &refused)
{
    QStringList out;
    for (const CsvImport::Refusal &r : refused)
        out << r.Text();
    return out;
}

// Only tb_Plan rows whose PlanType is this kind's text are counted, so plans of other kinds in the
// same database are left out.
int storedPlans(const TestDatabase &db, PlanKind kind)
{
    return db
        .Column(QStringLiteral("select count(*) from tb_Plan where PlanType = '%1'")
                    .arg(PlanKindText(kind)))
        .constFirst()
        .toInt();
}

// Music files whose names need quoting in a CSV file, and a folder to hold them.
struct MusicFolder
{
    // The folder lives as long as the struct, so the files are there for the whole test.
    QTemporaryDir dir;
    QStringList files;
    MusicFolder()
    {
        // The names hold a comma and quotes, a full-width space, a leading =, and a line break;
        // files[4], plain.mp3, is the one tests use as a simple bell.
        for (const QString &name :
             {QStringLiteral("铃声,\"一\".mp3"), QStringLiteral("全角　空格 铃.mp3"),
              QStringLiteral("=公式.mp3"), QStringLiteral("换\n行.mp3"),
              QStringLiteral("plain.mp3")}) {
            files << dir.filePath(name);
            QFile f(files.last());
            // The files are made empty; if one cannot be made, qFatal ends the run, since every
            // later check rests on them.
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(files.last()));
        }
    }
};

// The profiles by name, the regular one renamed when `regular` is set. A profile added and
// deleted first, `gap` times, keeps their IDs apart from their places.
QHash<QString, QString> makeProfiles(const QString &regular, const QStringList &names, int gap)
{
    // EnsureTables comes first so that rename and insert find the profile tables in a fresh
    // database.
    Required(ProfileStore::EnsureTables());
    if (!regular.isEmpty())
        Required(ProfileStore::RenameProfile(ProfileStore::RegularId, regular));
    // idOf finds a profile by name and gives an empty string when no profile has that name.
    const auto idOf = [](const QString &name) {
        for (const ProfileStore::TProfile &f : Required(ProfileStore::SelectProfiles()))
            if (f.Name == name)
                return f.ID;
        return QString();
    };
    // Each pass adds and deletes a profile named 临时, so the profiles added after it do not get the
    // IDs that follow on from the existing ones; profilesSurviveTheRoundTrip checks that an ID
    // differs for this reason.
    for (int i = 0; i < gap; ++i) {
        Required(ProfileStore::InsertProfile(QStringLiteral("临时")));
        Required(ProfileStore::DeleteProfile(idOf(QStringLiteral("临时"))));
    }
    for (const QString &name : names)
        Required(ProfileStore::InsertProfile(name));
    // The hash maps every profile's current name, the regular one included, to its ID.
    QHash<QString, QString> ids;
    for (const ProfileStore::TProfile &f : Required(ProfileStore::SelectProfiles()))
        ids.insert(f.Name, f.ID);
    return ids;
}

// Each plan as "name|status|begin|profile", in the order stored.
QStringList plansWithProfiles(const TestDatabase &db)
{
    // A plan with no membership row counts as profile ID 1 through coalesce, and ? marks a
    // membership to a profile that is missing.
    return db.Column(QStringLiteral(
        "select p.PlanName||'|'||p.Status||'|'||p.BeginTime||'|'||coalesce(f.ProfileName, '?') "
        "from tb_Plan p left join quelm_PlanProfile m on m.PlanID = p.ID "
        "left join quelm_Profile f on f.ID = coalesce(m.ProfileID, 1) order by p.ID"));
}

int strayMemberships(const TestDatabase &db)
{
    // Must be 0 after any import: a membership whose plan is missing means membership rows were
    // written for plans that were not stored.
    return db
        .Column(QStringLiteral("select count(*) from quelm_PlanProfile "
                               "where PlanID not in (select ID from tb_Plan)"))
        .constFirst()
        .toInt();
}

// The import command on a weekly list, with plan.dll, the boxes and a music file (铃.mp3) in a
// folder of its own for the CSV files.
struct CommandRig
{
    // Members are built in declaration order, so dir exists before bell is worked out from it; the
    // constructor then writes the bell file and sets up plan columns on the list.
    TestDatabase db;
    FakeDialogs boxes;
    QTemporaryDir dir;
    QString bell = dir.filePath(QStringLiteral("铃.mp3"));
    TVirtualTreeAdapter list{true};
    CommandRig()
    {
        writeFile(bell, "ID3");
        TMainLists::SetupPlanColumns(list);
    }
};

} // namespace

class tst_CsvImport : public QObject
{
    Q_OBJECT

private slots:
    void exportImportExportIsByteIdentical_data();
    void exportImportExportIsByteIdentical();
    void profilesSurviveTheRoundTrip();
    void plansGoIntoTheProfileNamed_data();
    void plansGoIntoTheProfileNamed();
    void refusedRows_data();
    void refusedRows();
    void encodings_data();
    void encodings();
    void unreadableFiles_data();
    void unreadableFiles();
    void duplicatesAreSkippedAndCounted();
    void takenNameRefusesTheWholeFile();
    void commandSaysHowItWent_data();
    void commandSaysHowItWent();
    void refusedWhileABackupOrRestoreRuns();
};

// A list goes out, into an empty database, and out again: the same bytes, whatever the names
// and paths hold.
void tst_CsvImport::exportImportExportIsByteIdentical_data()
{
    // The names take these play dates in turn, so every date form of a kind goes out and comes
    // back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("playDates");
    QTest::addRow("once") << int(PlanKind::Once)
                          << QStringList{"2027-03-02", "2027-12-31", "2028-02-29"};
    QTest::addRow("daily") << int(PlanKind::Daily) << QStringList{"每天"};
    QTest::addRow("weekly") << int(PlanKind::Weekly)
                            << QStringList{"周一、三、五", "周日", "周一、二、三、四、五、六、日"};
    QTest::addRow("monthly") << int(PlanKind::Monthly)
                             << QStringList{"每月 1 号", "每月 15 号", "每月 31 号"};
    QTest::addRow("monthly by weekday")
        << int(PlanKind::Monthly)
        << QStringList{"每月第一个周一", "每月最后一个周五", "每月第四个周日", "每月 8 号"};
}

void tst_CsvImport::exportImportExportIsByteIdentical()
{
    QFETCH(int, kind);
    QFETCH(QStringList, playDates);
    const PlanKind k = PlanKind(kind);
    const QStringList names = {
        QStringLiteral("早操,广播"),
        QStringLiteral("他说\"上课\"了"),
        QStringLiteral("第一行\r\n第二行"),
        QStringLiteral("=HYPERLINK(\"http://a.example\",\"点我\")"),
        QStringLiteral("+1"),
        QStringLiteral("-5 分钟"),
        QStringLiteral("@全体"),
        QStringLiteral("'=已有撇号"),
        QStringLiteral("'引号开头"),
        QStringLiteral("眼保健操　第二节"),
        QStringLiteral("放学"),
    };
    MusicFolder music;
    QByteArray first;
    {
        TestDatabase db;
        // Begin times start at 06:00:07 and step by 7 min 13 s, so they carry seconds (the second
        // plan begins at 06:07:20); each plan ends 45 + i seconds after it begins.
        QTime begin(6, 0, 7);
        for (int i = 0; i < names.size(); ++i) {
            // i % 3 == 1 (i = 1, 4, 7, 10) limits a plan from 2027-01-0(i % 9 + 1) to 2027-06-30,
            // so i = 10 starts on 2027-01-02; i % 4 == 2 (i = 2, 6, 10) disables a plan; the music
            // cycles through the five files.
            const bool limited = i % 3 == 1;
            db.AddPlan(kindText(kind), i % 4 == 2 ? kDisabled : kEnabled, names[i],
                       playDates[i % playDates.size()], begin.toString(PlanText::TimeFormat),
                       begin.addSecs(45 + i).toString(PlanText::TimeFormat),
                       music.files[i % music.files.size()],
                       limited ? QStringLiteral("2027-01-0%1").arg(i % 9 + 1) : PlanText::NoLimit,
                       limited ? QStringLiteral("2027-06-30") : PlanText::NoLimit);
            begin = begin.addSecs(7 * 60 + 13);
        }
        // first is made inside the block, so its database is gone before the empty one opens.
        first = exported(k);
    }
    TestDatabase empty;
    // In the empty database every row reads with no refusal, and all of them are imported with
    // none skipped.
    const CsvImport::ReadResult read = CsvImport::ReadPlans(first, k);
    QCOMPARE(read.Status, CsvImport::ReadStatus::Ok);
    QCOMPARE(texts(read.Refused), QStringList());
    QCOMPARE(read.Plans.size(), names.size());
    const CsvImport::StoreResult stored = Required(CsvImport::StorePlans(k, read));
    QVERIFY2(stored.Db, qPrintable(stored.Db.Error));
    QCOMPARE(stored.Imported, names.size());
    QCOMPARE(stored.Skipped, 0);
    // Compared first as text for a readable difference, then as bytes so that the mark and the
    // line ends count too.
    QCOMPARE(QString::fromUtf8(exported(k)), QString::fromUtf8(first));
    QCOMPARE(exported(k), first);
}

// A daily list of two profiles goes out, into a database that has the same profiles under
// other IDs, and out again: the same bytes, each plan in its profile (disabled ones too).
void tst_CsvImport::profilesSurviveTheRoundTrip()
{
    const auto withProfiles = CsvExport::Columns::RepeatingPlans;
    MusicFolder music;
    QByteArray first;
    {
        TestDatabase db;
        const auto ids = makeProfiles({}, {QStringLiteral("考试作息")}, 0);
        const QString exam = ids.value(QStringLiteral("考试作息"));
        QTime begin(7, 40, 3);
        // 第一节 occurs twice, and i % 2 == 1 puts the second one in the other profile, so a name may
        // repeat across profiles.
        const QStringList names = {QStringLiteral("第一节"), QStringLiteral("第一节"),
                                   QStringLiteral("早操,广播"), QStringLiteral("考试\"开始\""),
                                   QStringLiteral("放学")};
        for (int i = 0; i < names.size(); ++i) {
            // i % 3 == 1 disables plans 1 and 4, and i % 2 == 1 puts plans 1 and 3 into 考试作息; the
            // rest stay in the regular profile.
            const qint64 planId =
                db.AddPlan(kDaily, i % 3 == 1 ? kDisabled : kEnabled, names[i],
                           QStringLiteral("每天"), begin.toString(PlanText::TimeFormat),
                           begin.addSecs(50 + i).toString(PlanText::TimeFormat),
                           music.files[i % music.files.size()]);
            if (i % 2 == 1)
                db.Exec(QStringLiteral("insert into quelm_PlanProfile (PlanID, ProfileID) "
                                       "values (%1, %2)")
                            .arg(planId)
                            .arg(exam));
            begin = begin.addSecs(11 * 60 + 17);
        }
        first = exported(PlanKind::Daily, withProfiles);
    }
    // The profile column really carries the profile's name.
    QVERIFY(first.contains("考试作息"));
    TestDatabase other;
    // The target database adds 假期作息 first and leaves a gap of two, so 考试作息 has another ID there
    // and the import must find it by name.
    const auto ids = makeProfiles({}, {QStringLiteral("假期作息"), QStringLiteral("考试作息")}, 2);
    // Checking the ID against "2" keeps the test from passing only because IDs happen to line up.
    QCOMPARE_NE(ids.value(QStringLiteral("考试作息")), QStringLiteral("2"));
    const CsvImport::ReadResult read = CsvImport::ReadPlans(first, PlanKind::Daily);
    QCOMPARE(texts(read.Refused), QStringList());
    const CsvImport::StoreResult stored = Required(CsvImport::StorePlans(PlanKind::Daily, read));
    QCOMPARE(texts(stored.Refused), QStringList());
    QVERIFY2(stored.Db, qPrintable(stored.Db.Error));
    QCOMPARE(stored.Imported, 5);
    QCOMPARE(QString::fromUtf8(exported(PlanKind::Daily, withProfiles)), QString::fromUtf8(first));
    QCOMPARE(exported(PlanKind::Daily, withProfiles), first);
    // Imported again: every plan is there already, in its profile.
    const CsvImport::StoreResult again = Required(CsvImport::StorePlans(PlanKind::Daily, read));
    QCOMPARE(again.Imported, 0);
    QCOMPARE(again.Skipped, 5);
}

// Rows of a daily list naming profiles (the 作息方案 column last): where each plan goes, what
// is refused (then nothing is stored, membership included), what is skipped as there already.
// Stored plans are "name|profile|begin"; the result "name|status|begin|profile" by ID (the
// stored plans alone when a row is refused).
void tst_CsvImport::plansGoIntoTheProfileNamed_data()
{
    QTest::addColumn<QString>("regular"); // the regular profile renamed to this, unless empty
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("rows"); // %M: a music file
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QStringList>("result");
    const QStringList exam{QStringLiteral("考试作息")};
    // The second row names a profile that does not exist, so nothing is stored; its refusal counts
    // the header as row 1.
    QTest::addRow("profile not there")
        << "" << exam << QStringList{}
        << "2,已启用,第一节,每天,08:00,08:01,%M,,,考试作息\r\n"
           "3,已启用,第二节,每天,09:00,09:01,%M,,,考试周\r\n"
        << QStringList{"第 3 行：作息方案“考试周”不存在"} << 0 << QStringList{};
    // The same name in another profile, or at another time in another profile, is no clash: all
    // three rows are stored next to the existing plan, and the empty cell goes to the regular
    // profile.
    QTest::addRow("one name in two profiles")
        << "" << exam << QStringList{"第一节|考试作息|08:00:00"}
        << "2,已启用,第一节,每天,08:10,08:11,%M,,,常规作息\r\n"
           "3,已禁用,第二节,每天,09:00,09:01,%M,,,考试作息\r\n"
           "4,已启用,第二节,每天,09:30,09:31,%M,,,\r\n"
        << QStringList{} << 0
        << QStringList{"第一节|已启用|08:00:00|考试作息", "第一节|已启用|08:10:00|常规作息",
                       "第二节|已禁用|09:00:00|考试作息", "第二节|已启用|09:30:00|常规作息"};
    // Rows 2 and 3 repeat the stored exam plan, row 4 repeats the stored regular plan despite
    // another status, and row 6 repeats row 5: four are skipped, one is imported, and the stored
    // plan keeps its status.
    QTest::addRow("duplicates per profile")
        << "" << exam << QStringList{"第一节|考试作息|08:00:00", "第一节|常规作息|08:20:00"}
        << "2,已启用,第一节,每天,08:00,08:01,%M,,,考试作息\r\n"
           "3,已启用,第一节,每天,08:00,08:01,%M,,,考试作息\r\n"
           "4,已禁用,第一节,每天,08:20,08:21,%M,,,\r\n"
           "5,已启用,第二节,每天,09:00,09:01,%M,,,考试作息\r\n"
           "6,已启用,第二节,每天,09:00,09:01,%M,,,考试作息\r\n"
        << QStringList{} << 4
        << QStringList{"第一节|已启用|08:00:00|考试作息", "第一节|已启用|08:20:00|常规作息",
                       "第二节|已启用|09:00:00|考试作息"};
    // 第一节 at 08:05 in a profile that already has 第一节 at 08:00 is refused, and the good row 2 is
    // not stored either.
    QTest::addRow("name taken within the profile")
        << "" << exam << QStringList{"第一节|考试作息|08:00:00"}
        << "2,已启用,第二节,每天,09:00,09:01,%M,,,考试作息\r\n"
           "3,已启用,第一节,每天,08:05,08:06,%M,,,考试作息\r\n"
        << QStringList{"第 3 行：计划名称“第一节”已用于另一个每天定时播放计划（时间、日期或播放"
                       "内容不同）"}
        << 0 << QStringList{"第一节|已启用|08:00:00|考试作息"};
    // Its name now, its first name and an empty cell all name the regular profile.
    QTest::addRow("regular renamed")
        << "平时作息" << exam << QStringList{}
        << "2,已启用,第一节,每天,08:00,08:01,%M,,,平时作息\r\n"
           "3,已启用,第二节,每天,09:00,09:01,%M,,,常规作息\r\n"
           "4,已启用,第三节,每天,10:00,10:01,%M,,,\r\n"
           "5,已启用,第三节,每天,10:00,10:01,%M,,,考试作息\r\n"
        << QStringList{} << 0
        << QStringList{"第一节|已启用|08:00:00|平时作息", "第二节|已启用|09:00:00|平时作息",
                       "第三节|已启用|10:00:00|平时作息", "第三节|已启用|10:00:00|考试作息"};
    // Once another profile holds the first name, 常规作息 names that profile, and only the current
    // name 平时作息 names the regular one.
    QTest::addRow("first name taken by another profile")
        << "平时作息" << QStringList{"常规作息"} << QStringList{}
        << "2,已启用,第一节,每天,08:00,08:01,%M,,,常规作息\r\n"
           "3,已启用,第一节,每天,08:00,08:01,%M,,,平时作息\r\n"
        << QStringList{} << 0
        << QStringList{"第一节|已启用|08:00:00|常规作息", "第一节|已启用|08:00:00|平时作息"};
    // A trailing blank after 常规作息 still reads as the regular profile's first name; only 平时 in row
    // 4 is unknown.
    QTest::addRow("regular renamed, a name not there")
        << "平时作息" << exam << QStringList{}
        << "2,已启用,第一节,每天,08:00,08:01,%M,,,考试作息\r\n"
           "3,已启用,第二节,每天,09:00,09:01,%M,,,常规作息 \r\n"
           "4,已启用,第三节,每天,10:00,10:01,%M,,,平时\r\n"
        << QStringList{"第 4 行：作息方案“平时”不存在"} << 0 << QStringList{};
    // Rows 2 and 3 are good, but row 4 ends at 9:01, before it begins at 10:00, so no plan and no
    // membership is stored.
    QTest::addRow("a bad row keeps the memberships out")
        << "" << exam << QStringList{"早操|考试作息|06:30:00"}
        << "2,已禁用,第一节,每天,08:00,08:01,%M,,,考试作息\r\n"
           "3,已启用,第二节,每天,09:00,09:01,%M,,,考试作息\r\n"
           "4,已启用,第三节,每天,10:00,9:01,%M,,,考试作息\r\n"
        << QStringList{"第 4 行：结束时间“9:01”须晚于开始时间“10:00”"} << 0
        << QStringList{"早操|已启用|06:30:00|考试作息"};
}

void tst_CsvImport::plansGoIntoTheProfileNamed()
{
    QFETCH(QString, regular);
    QFETCH(QStringList, profiles);
    QFETCH(QStringList, stored);
    QFETCH(QString, rows);
    QFETCH(QStringList, refused);
    QFETCH(int, skipped);
    QFETCH(QStringList, result);
    MusicFolder music;
    const QString bell = music.files[4];
    TestDatabase db;
    // The weekly plan takes the first ID; mid(1) drops it from the result, so only daily plans are
    // compared.
    db.AddPlan(kWeekly, kEnabled, QStringLiteral("周会"), QStringLiteral("周一"),
               QStringLiteral("07:00:00"), QStringLiteral("07:00:45"), bell);
    // A gap of three keeps profile IDs apart from their places.
    const auto ids = makeProfiles(regular, profiles, 3);
    // Stored plans go straight in through InsertPlanInProfile, each one minute long; a profile
    // name missing from the hash, such as the regular one's first name after a rename, falls back
    // to RegularId.
    for (const QString &plan : stored) {
        const QStringList part = plan.split(QLatin1Char('|'));
        const QTime begin = QTime::fromString(part[2], PlanText::TimeFormat);
        Required(ProfileStore::InsertPlanInProfile(kDaily, part[0], QStringLiteral("每天"), part[2],
                                                   begin.addSecs(60).toString(PlanText::TimeFormat),
                                                   bell, PlanText::NoLimit, PlanText::NoLimit,
                                                   ids.value(part[1], ProfileStore::RegularId)));
    }
    // The header gets the profile column last, and every %M becomes the plain bell file.
    const QString text = kHeader + QStringLiteral(",作息方案\r\n") + rows;
    const CsvImport::ReadResult read = CsvImport::ReadPlans(
        QString(text).replace(QStringLiteral("%M"), bell).toUtf8(), PlanKind::Daily);
    QCOMPARE(read.Status, CsvImport::ReadStatus::Ok);
    const CsvImport::StoreResult done = Required(CsvImport::StorePlans(PlanKind::Daily, read));
    QCOMPARE(texts(done.Refused), refused);
    QVERIFY2(done.Db, qPrintable(done.Db.Error));
    // A refused file skips nothing, because nothing is stored.
    QCOMPARE(done.Skipped, refused.isEmpty() ? skipped : 0);
    // The weekly plan stored first is left as it is.
    QCOMPARE(plansWithProfiles(db).mid(1), result);
    // Imported counts the new plans only: the result size less the plans stored beforehand, or 0
    // when the file is refused.
    QCOMPARE(done.Imported, refused.isEmpty() ? int(result.size() - stored.size()) : 0);
    QCOMPARE(strayMemberships(db), 0);
}

// Each check refuses its row with the reason, numbered as a spreadsheet numbers rows (row 2
// holds a line break inside quotes), and the good row before it is not stored either.
void tst_CsvImport::refusedRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extraHeader"); // appended to the header
    QTest::addColumn<QString>("row");         // %M: a music file, %D: its folder
    QTest::addColumn<QString>("reason");
    const int once = int(PlanKind::Once), daily = int(PlanKind::Daily);
    const int weekly = int(PlanKind::Weekly), monthly = int(PlanKind::Monthly);
    // ok is spreadsheet row 3 of a daily plan, with its times filled in by arg and both limits
    // given as 不限制.
    const QString ok = QStringLiteral("3,已启用,早操,每天,%1,%2,%M,不限制,不限制");
    // Row 3 of a plan from 08:00 to 09:00 with no limit: name, play date and music as given.
    const auto plan = [](const char *name, const char *playDate, const char *music = "%M") {
        return QStringLiteral("3,已启用,%1,%2,08:00,09:00,%3,,")
            .arg(QString::fromUtf8(name), QString::fromUtf8(playDate), QString::fromUtf8(music));
    };
    // 8:60 has minute 60 and 24:00:00 has hour 24, so neither is a valid time.
    QTest::addRow("begin not a time")
        << daily << "" << ok.arg("8:60", "09:00:00") << "开始时间“8:60”不是有效时间";
    QTest::addRow("end not a time")
        << daily << "" << ok.arg("08:00:00", "24:00:00") << "结束时间“24:00:00”不是有效时间";
    QTest::addRow("begin missing") << daily << "" << ok.arg("", "09:00:00") << "缺少开始时间";
    // The end equals the begin written another way (9:00 against 09:00:00), and it is refused
    // because the end must come later.
    QTest::addRow("end not after begin")
        << daily << "" << ok.arg("09:00:00", "9:00") << "结束时间“9:00”须晚于开始时间“09:00:00”";
    // A full-width space and a blank trim to an empty name.
    QTest::addRow("name only blanks") << daily << "" << plan("\u3000 ", "每天") << "缺少计划名称";
    // Only 已启用 and 已禁用 are statuses an import takes.
    QTest::addRow("status of the queue") << daily << ""
                                         << "3,等待播放,早操,每天,08:00,09:00,%M,,"
                                         << "计划状态“等待播放”不是“已启用”或“已禁用”";
    // A 计划类型 column, when present, is checked against the list being imported.
    QTest::addRow("kind column of another list")
        << daily << ",计划类型"
        << "3,已启用,早操,每天,08:00,09:00,%M,,,每周定时播放"
        << "计划类型“每周定时播放”与本列表（每天定时播放）不符";
    // A play date that is valid for another kind is reported as that kind's date.
    QTest::addRow("weekly date in the daily list")
        << daily << "" << plan("早操", "周一、三")
        << "播放日期“周一、三”是每周定时播放的日期，与本列表（每天定时播放）不符";
    QTest::addRow("daily date in the once-only list")
        << once << "" << plan("考试", "每天")
        << "播放日期“每天”是每天定时播放的日期，与本列表（一次性定时播放）不符";
    QTest::addRow("once-only date in the monthly list")
        << monthly << "" << plan("月会", "2027-03-01")
        << "播放日期“2027-03-01”是一次性定时播放的日期，与本列表（每月定时播放）不符";
    // 2027 is not a leap year.
    QTest::addRow("no such date") << once << "" << plan("考试", "2027-02-29")
                                  << "播放日期“2027-02-29”不是有效日期";
    QTest::addRow("no weekday") << weekly << "" << plan("周会", "周八")
                                << "播放日期“周八”不是有效的星期（如“周一、三、五”）";
    // 周天 is not a weekday form the import takes.
    QTest::addRow("weekday spelt 天") << weekly << "" << plan("周会", "周一、周天")
                                      << "播放日期“周一、周天”不是有效的星期（如“周一、三、五”）";
    QTest::addRow("no 32nd") << monthly << "" << plan("月会", "每月 32 号")
                             << "播放日期“每月 32 号”不是有效的每月日期（每月 1 号至 31 号，"
                                "或如“每月第一个周一”“每月最后一个周五”）";
    QTest::addRow("play date missing") << weekly << "" << plan("周会", "") << "缺少播放日期";
    // The replacement leaves the end limit empty, which reads as 不限制, so one side is a date and
    // the other is not.
    QTest::addRow("one-sided limit")
        << daily << "" << ok.arg("08:00", "09:00").replace("不限制,不限制", "2027-01-01,")
        << "开始限制日期“2027-01-01”和结束限制日期“不限制”须同为“不限制”或同为日期";
    // Month 13 makes the end limit an invalid date.
    QTest::addRow("limit not a date")
        << daily << "" << ok.arg("08:00", "09:00").replace("不限制,不限制", "2027-01-01,2027-13-01")
        << "结束限制日期“2027-13-01”不是有效日期";
    QTest::addRow("limit reversed")
        << daily << "" << ok.arg("08:00", "09:00").replace("不限制,不限制", "2027-06-01,2027-05-01")
        << "开始限制日期“2027-06-01”晚于结束限制日期“2027-05-01”";
    // %D becomes the temporary folder; the music must exist, be a regular file rather than the
    // folder or the pipe the test makes, and be a full path.
    QTest::addRow("music missing")
        << daily << "" << plan("早操", "每天", "%D/没有.mp3") << "音乐文件“%D/没有.mp3”不存在";
    QTest::addRow("music is a folder")
        << daily << "" << plan("早操", "每天", "%D") << "播放内容“%D”不是普通文件";
    QTest::addRow("music is a pipe")
        << daily << "" << plan("早操", "每天", "%D/管道") << "播放内容“%D/管道”不是普通文件";
    QTest::addRow("music relative")
        << daily << "" << plan("早操", "每天", "铃.mp3") << "播放内容“铃.mp3”不是完整的文件路径";
    QTest::addRow("music missing cell")
        << daily << "" << plan("早操", "每天", "") << "缺少播放内容";
    // Bounds: a row past one is refused before any check quotes its cell (a summary box of
    // megabytes), and such a name is never stored to be laid out on every tick.
    const QString longName(TextLimits::MaxNameLength + 1, QChar(u'铃'));
    QTest::addRow("name one character over the bound")
        << daily << "" << plan("%N", "每天").replace("%N", longName)
        << "计划名称长 201 个字符，超过 200 个字符的上限";
    // 20971520 is 20 × 1024 × 1024; the play date 从不 would be refused as well, but only the length
    // is reported.
    QTest::addRow("name of 20 MB, and a play date no list takes")
        << daily << "" << plan("%N", "从不").replace("%N", QString(20971520, QChar(u'a')))
        << "计划名称长 20971520 个字符，超过 200 个字符的上限";
    // Profile names share the name bound; the extra cell goes under 作息方案 in a weekly list.
    QTest::addRow("profile name over the bound")
        << weekly << ",作息方案" << plan("周会", "周一") + QStringLiteral(",") + longName
        << "作息方案长 201 个字符，超过 200 个字符的上限";
    // 1366 characters of three bytes: the bound is in bytes, as the system's.
    QTest::addRow("music path over PATH_MAX in bytes")
        << daily << ""
        << plan("早操", "每天", "%P").replace("%P", "/" + QString(1366, QChar(u'音')))
        << "播放内容的路径长 4099 字节，超过 4096 字节的上限";
    // Time cells are bounded at 100 characters.
    QTest::addRow("begin time of a hundred and one characters")
        << daily << "" << ok.arg(QString(101, QChar(u'8')), "09:00")
        << "开始时间长 101 个字符，超过 100 个字符的上限";
    // Ten cells against a nine-caption header: a cell past the header is refused, while a short
    // row is not.
    QTest::addRow("a cell too many") << daily << "" << ok.arg("08:00", "09:00") + ",多余"
                                     << "有 10 个单元格，比标题行多 1 个";
}

void tst_CsvImport::refusedRows()
{
    QFETCH(int, kind);
    QFETCH(QString, extraHeader);
    QFETCH(QString, row);
    QFETCH(QString, reason);
    const PlanKind k = PlanKind(kind);
    QTemporaryDir dir;
    const QString bell = dir.filePath(QStringLiteral("铃.mp3"));
    writeFile(bell, "ID3");
    // mkfifo makes the named pipe that the pipe row points at; it must succeed, or that row would
    // test a missing file.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("管道"))).constData(), 0600), 0);
    // %M and %D are filled in both the row and the expected reason.
    row.replace(QStringLiteral("%M"), bell).replace(QStringLiteral("%D"), dir.path());
    reason.replace(QStringLiteral("%D"), dir.path());
    // The good row has fewer cells than a header with an extra column: they read as empty.
    const QString text = kHeader + extraHeader
                         + QStringLiteral("\r\n2,已启用,\"第一行\r\n第二行\",") + goodPlayDate(k)
                         + QStringLiteral(",07:00:00,07:00:30,") + bell
                         + QStringLiteral(",不限制,不限制\r\n") + row + QStringLiteral("\r\n");
    TestDatabase db;
    // Only row 3 is refused, and the good row 2 is kept even though its quoted name spans two
    // lines, so refusals are numbered by record and not by line.
    const CsvImport::ReadResult read = CsvImport::ReadPlans(text.toUtf8(), k);
    QCOMPARE(read.Status, CsvImport::ReadStatus::Ok);
    QCOMPARE(texts(read.Refused), QStringList{QStringLiteral("第 3 行：") + reason});
    QCOMPARE(read.Plans.size(), 1);
    // StorePlans repeats the read refusals and stores nothing, not even the good row.
    const CsvImport::StoreResult stored = Required(CsvImport::StorePlans(k, read));
    QCOMPARE(texts(stored.Refused), texts(read.Refused));
    QCOMPARE(stored.Imported, 0);
    QCOMPARE(storedPlans(db, k), 0);
}

// The file as written by the export, and as a spreadsheet saves it again in a Chinese locale:
// GB18030 without a byte-order mark, dates with slashes, hours without their zero.
void tst_CsvImport::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gb18030");
    // Two rows in LF form: a date with slashes and no zeros, hours without a leading zero, an end
    // time without seconds, empty limits, and a quoted name with a line break.
    const QString text = kHeader
                         + QStringLiteral("\n1,已启用,\"期中考试,语文\",2027/3/2,8:00:00,9:30,%M,"
                                          "不限制,不限制\n2,已禁用,\"眼保健操\n第二节\","
                                          "2027-03-03,10:05,10:10,%M,,\n");
    // The CR LF form changes every LF, including the one inside the quoted name.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The GB18030 encoder must exist in this Qt build, or the GB18030 rows would hold the wrong
    // bytes.
    QStringEncoder gb("GB18030");
    QVERIFY(gb.isValid());
    QTest::addRow("UTF-8 with BOM, CR LF") << QByteArray("\xEF\xBB\xBF" + crlf.toUtf8()) << false;
    QTest::addRow("UTF-8 without BOM, LF") << text.toUtf8() << false;
    QTest::addRow("UTF-8 without BOM, CR LF") << crlf.toUtf8() << false;
    QTest::addRow("GB18030, CR LF") << QByteArray(gb(crlf)) << true;
    QTest::addRow("GB18030, LF") << QByteArray(gb(text)) << true;
}

void tst_CsvImport::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gb18030);
    QTemporaryDir dir;
    const QString bell = dir.filePath(QStringLiteral("bell.mp3"));
    writeFile(bell, "ID3");
    bytes.replace("%M", QFile::encodeName(bell)); // ASCII, the same in both encodings
    const CsvImport::ReadResult read = CsvImport::ReadPlans(bytes, PlanKind::Once);
    QVERIFY2(read.Status == CsvImport::ReadStatus::Ok, qPrintable(read.Error));
    QCOMPARE(read.ReadAsGb18030, gb18030);
    QCOMPARE(texts(read.Refused), QStringList());
    QCOMPARE(read.Plans.size(), 2);
    const CsvImport::Plan &a = read.Plans[0];
    QCOMPARE(a.Row, 2);
    QCOMPARE(a.Name, QStringLiteral("期中考试,语文"));
    // Plans come back in the editors' forms: 2027/3/2 becomes 2027-03-02, 8:00:00 becomes
    // 08:00:00, and 9:30 becomes 09:30:00.
    QCOMPARE(a.PlayDate, QStringLiteral("2027-03-02"));
    QCOMPARE(a.BeginTime, QStringLiteral("08:00:00"));
    QCOMPARE(a.EndTime, QStringLiteral("09:30:00"));
    QCOMPARE(a.MusicUrl, bell);
    QCOMPARE(a.Status, kEnabled);
    const CsvImport::Plan &b = read.Plans[1];
    // Row counts the header as 1, so the second plan is row 3.
    QCOMPARE(b.Row, 3);
    // The line break inside the quotes stays as the file has it.
    QCOMPARE(b.Name, bytes.contains("\r\n") ? QStringLiteral("眼保健操\r\n第二节")
                                            : QStringLiteral("眼保健操\n第二节"));
    QCOMPARE(b.Status, kDisabled);
    // Empty limit cells read as NoLimit.
    QCOMPARE(b.LimitBegin, PlanText::NoLimit);
    QCOMPARE(b.LimitEnd, PlanText::NoLimit);
}

// Files that give no rows at all: one reason, nothing read.
void tst_CsvImport::unreadableFiles_data()
{
    QTest::addColumn<QString>("name"); // in a temporary folder; "" is the folder itself
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const int cannotOpen = int(CsvImport::ReadStatus::CannotOpen);
    const int notCsv = int(CsvImport::ReadStatus::NotCsv);
    const int noHeader = int(CsvImport::ReadStatus::NoHeader);
    // A folder and a named pipe are both refused as not regular files before any read.
    QTest::addRow("a folder") << "" << QByteArray() << cannotOpen << "它不是普通文件。";
    QTest::addRow("a named pipe") << "pipe" << QByteArray() << cannotOpen << "它不是普通文件。";
    QTest::addRow("not there") << "gone.csv" << QByteArray() << cannotOpen << "文件不存在。";
    // The test body makes the huge file, by resize.
    QTest::addRow("too large") << "huge.csv" << QByteArray() << cannotOpen << "文件大于 64 MB。";
    // These bytes decode in neither encoding.
    QTest::addRow("neither UTF-8 nor GB18030")
        << "a.csv" << QByteArray("\xFF\xFE\xFF,a\r\n") << notCsv
        << "文件既不是 UTF-8 编码，也不是 GB18030（GBK）编码。";
    // The quote opens in row 2 and never closes, so the whole file is refused with that row named.
    QTest::addRow("quote never closed")
        << "a.csv" << (kHeader + "\r\n1,已启用,\"早操\r\n,每天\r\n").toUtf8() << notCsv
        << "第 2 行：引号没有结束";
    // A byte-order mark alone counts as an empty file.
    QTest::addRow("empty") << "a.csv" << QByteArray("\xEF\xBB\xBF") << noHeader << "文件是空的。";
    // A holiday export lacks the plan captions; the message names the weekly list because
    // ReadPlansFile is called for Weekly here.
    QTest::addRow("holiday list")
        << "a.csv" << QByteArray("序号,状态,节假日名称,开始日期,结束日期\r\n") << noHeader
        << "第 1 行（标题行）中没有“计划名称”、“播放日期”、“开始时间”、“结束时间”、“播放内容”"
           "列，它不是每周定时播放列表导出的文件。";
    // The loop runs MaxRowsPerFile + 1 times, because of <=, so the file is one row past the
    // limit: 10001 against 10000.
    QByteArray many = kHeader.toUtf8() + "\r\n";
    for (int i = 0; i <= CsvImport::MaxRowsPerFile; ++i)
        many += "1,,a,周一,8:00,8:01,/a.mp3,,\r\n";
    QTest::addRow("too many rows") << "a.csv" << many << int(CsvImport::ReadStatus::TooManyRows)
                                   << "文件中有 10001 行计划，一次最多导入 10000 行。";
    // A repeated caption makes the header unusable.
    QTest::addRow("caption twice") << "a.csv" << (kHeader + ",开始时间\r\n").toUtf8() << noHeader
                                   << "标题行中“开始时间”列出现了两次。";
}

void tst_CsvImport::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    // An empty name means the temporary folder itself.
    const QString path = name.isEmpty() ? dir.path() : dir.filePath(name);
    if (name == QLatin1String("pipe"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (name == QLatin1String("huge.csv")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing to one byte past MaxFileBytes reaches the size check without writing 64 MB.
        QVERIFY(file.resize(CsvImport::MaxFileBytes + 1)); // sparse: nothing is written
    } else if (!bytes.isEmpty())
        writeFile(path, bytes);
    const CsvImport::ReadResult read = CsvImport::ReadPlansFile(path, PlanKind::Weekly);
    QCOMPARE(int(read.Status), status);
    QCOMPARE(read.Error, error);
    QVERIFY(read.Plans.isEmpty());
}

// A plan stored already is skipped, also in other forms of its texts and with another status;
// so is a row the file repeats. Only the new one is stored, in the editors' forms.
void tst_CsvImport::duplicatesAreSkippedAndCounted()
{
    TestDatabase db;
    MusicFolder music;
    const QString bell = music.files[4];
    db.AddPlan(kWeekly, kEnabled, QStringLiteral("早操"), QStringLiteral("周一、三"),
               QStringLiteral("08:00:00"), QStringLiteral("08:00:45"), bell);
    // Row 1 repeats the stored plan with full-width spaces round the name, weekdays in reverse,
    // hours without zeros and another status; row 2 is new, with 星期 spellings and slash dates; row
    // 3 is row 2 in the editors' forms.
    const QString text =
        kHeader
        + QStringLiteral("\r\n1,已禁用,\u3000早操\u3000,周三、一,8:00,8:00:45,%1,,\r\n"
                         "2,已启用,课间操,星期二 星期四,10:00,10:20,%1,2027/1/1,2027/2/1\r\n"
                         "3,已启用,课间操,周二、四,10:00:00,10:20:00,%1,2027-01-01,"
                         "2027-02-01\r\n")
              .arg(bell);
    const CsvImport::ReadResult read = CsvImport::ReadPlans(text.toUtf8(), PlanKind::Weekly);
    QCOMPARE(texts(read.Refused), QStringList());
    const CsvImport::StoreResult stored = Required(CsvImport::StorePlans(PlanKind::Weekly, read));
    QVERIFY(stored.Db);
    // One plan is imported (row 2) and two are skipped (rows 1 and 3).
    QCOMPARE(stored.Imported, 1);
    QCOMPARE(stored.Skipped, 2);
    // The stored 早操 keeps its 已启用 status, and 课间操 is stored in the normalised forms.
    QCOMPARE(db.Column(QStringLiteral(
                 "select PlanName||'|'||Status||'|'||PlayDate||'|'||BeginTime||'|'||EndTime||'|'"
                 "||LimitBeginDate||'|'||LimitEndDate from tb_Plan order by ID")),
             (QStringList{"早操|已启用|周一、三|08:00:00|08:00:45|不限制|不限制",
                          "课间操|已启用|周二、四|10:00:00|10:20:00|2027-01-01|2027-02-01"}));
    // The same file again adds nothing.
    const CsvImport::StoreResult again = Required(CsvImport::StorePlans(PlanKind::Weekly, read));
    // On the second store all three rows match stored plans.
    QCOMPARE(again.Imported, 0);
    QCOMPARE(again.Skipped, 3);
    QCOMPARE(storedPlans(db, PlanKind::Weekly), 2);
}

// A name the list holds for another plan (another time) is refused, as the editors refuse
// it; so is a name an earlier row of the file took. Nothing is stored.
void tst_CsvImport::takenNameRefusesTheWholeFile()
{
    TestDatabase db;
    MusicFolder music;
    const QString bell = music.files[4];
    db.AddPlan(kDaily, kEnabled, QStringLiteral("早操"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:00:45"), bell);
    // A plan of another kind does not take the name in this list.
    db.AddPlan(kWeekly, kEnabled, QStringLiteral("午休"), QStringLiteral("周一"),
               QStringLiteral("12:00:00"), QStringLiteral("12:00:45"), bell);
    // Row 1 uses a name that only a weekly plan has, which is allowed; row 2 reuses 早操 at another
    // time; rows 3 and 4 give 放学 two times.
    const QString text = kHeader
                         + QStringLiteral("\r\n1,已启用,午休,每天,12:00,12:01,%1,,\r\n"
                                          "2,已启用,早操,每天,08:05,08:06,%1,,\r\n"
                                          "3,已启用,放学,每天,16:00,16:01,%1,,\r\n"
                                          "4,已启用,放学,每天,16:30,16:31,%1,,\r\n")
                               .arg(bell);
    const CsvImport::ReadResult read = CsvImport::ReadPlans(text.toUtf8(), PlanKind::Daily);
    // The read checks names neither against the database nor across rows, so all four are read and
    // the clashes appear only in StorePlans.
    QCOMPARE(read.Plans.size(), 4);
    const CsvImport::StoreResult stored = Required(CsvImport::StorePlans(PlanKind::Daily, read));
    // Refusals count the header as row 1, so the second and fourth data records are rows 3 and 5.
    QCOMPARE(texts(stored.Refused),
             (QStringList{"第 3 行：计划名称“早操”已用于另一个每天定时播放计划（时间、日期或播放"
                          "内容不同）",
                          "第 5 行：计划名称“放学”已用于另一个每天定时播放计划（时间、日期或播放"
                          "内容不同）"}));
    QCOMPARE(stored.Imported, 0);
    // Only the daily plan stored beforehand is there.
    QCOMPARE(storedPlans(db, PlanKind::Daily), 1);
}

// The command on the list: the file read off this thread, then one box; the list reloaded
// only when plans were added.
void tst_CsvImport::commandSaysHowItWent_data()
{
    QTest::addColumn<QString>("rows"); // %M: a music file; "" chooses the folder itself
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("listed");
    // The day profile named or left empty: the regular one.
    QTest::addRow("imported, a column not read")
        << "1,已启用,升旗,周一,07:50,07:55,%M,,,常规作息,操场\r\n"
           "2,已启用,班会,周五,15:00,15:40,%M,,,,\r\n"
        << "已导入 2 个计划，跳过 0 个重复的计划。\r以下列没有读取：备注。"
        << "" << 2;
    // One good row, then twelve with minutes 60, 62, ... 82.
    QString rows = QStringLiteral("1,已启用,升旗,周一,07:50,07:55,%M,,\r\n");
    // The error lists rows 3 to 12, with minutes 60 to 78, then counts the two left over, 80 and
    // 82; twelve rows are refused, one is good, and nothing is imported.
    QString listed =
        QStringLiteral("“%F”中有 12 行不能导入。所有行都无误时才导入，未导入任何计划。");
    for (int i = 0; i < 12; ++i) {
        // Each bad row gets 序号 i + 2 and minute 60 + 2i, which is always invalid.
        rows += QStringLiteral("%1,已启用,课%1,周一,8:%2,9:00,%M,,\r\n").arg(i + 2).arg(60 + 2 * i);
        // Only the first ten refusals go into the box text.
        if (i < 10)
            listed +=
                QStringLiteral("\r第 %1 行：开始时间“8:%2”不是有效时间").arg(i + 3).arg(60 + 2 * i);
    }
    listed += QStringLiteral("\r……另有 2 行不能导入。");
    QTest::addRow("first ten refusals listed") << rows << "" << listed << 0;
    // An empty rows string makes the test choose the folder itself.
    QTest::addRow("a folder chosen") << ""
                                     << ""
                                     << "无法读取文件“%F”：它不是普通文件。\r未导入任何计划。" << 0;
}

void tst_CsvImport::commandSaysHowItWent()
{
    QFETCH(QString, rows);
    QFETCH(QString, info);
    QFETCH(QString, error);
    QFETCH(int, listed);
    CommandRig rig;
    const QString &bell = rig.bell;
    QString path = rig.dir.path();
    if (!rows.isEmpty()) {
        // A % in the name is text, not a place for the next number of the message.
        path = rig.dir.filePath(QStringLiteral("课表%1.csv"));
        // The profile and 备注 columns are added only for rows that name a profile, and 备注 is then
        // reported as not read.
        const QString header =
            kHeader
            + (rows.contains(QStringLiteral("常规作息")) ? QStringLiteral(",作息方案,备注")
                                                         : QString());
        writeFile(path,
                  QString(header + QStringLiteral("\r\n") + rows).replace("%M", bell).toUtf8());
    }
    info.replace(QStringLiteral("%F"), path);
    error.replace(QStringLiteral("%F"), path);
    TCsvImportCommand command(rig.list, PlanKind::Weekly);
    QSignalSpy finished(&command, &TCsvImportCommand::Finished);
    rig.boxes.Files.push_back(path);
    QVERIFY(command.Start());
    // The file dialog was asked once, with the import title and the CSV filter.
    QCOMPARE(rig.boxes.FileRequests,
             QStringList{QStringLiteral("导入 CSV|CSV 文件 (*.csv);;所有文件 (*)")});
    // Finished arrives through the event loop after the read, so QTRY_COMPARE waits for it.
    QTRY_COMPARE(finished.size(), 1);
    // Its first argument is true only when plans were added.
    QCOMPARE(finished.at(0).at(0).toBool(), listed > 0);
    QCOMPARE(rig.boxes.Infos, info.isEmpty() ? QStringList() : QStringList{info});
    QCOMPARE(rig.boxes.Errors, error.isEmpty() ? QStringList() : QStringList{error});
    // The list shows as many rows as the database holds: it is reloaded after an import and left
    // empty otherwise.
    QCOMPARE(rig.list.GetRowCount(), listed);
    QCOMPARE(storedPlans(rig.db, PlanKind::Weekly), listed);
    QVERIFY(!command.Reading());
}

// A backup or restore replaces or copies plan.dll: an import waits for it, and keeps it from
// starting while the plans are written (both are database jobs).
void tst_CsvImport::refusedWhileABackupOrRestoreRuns()
{
    CommandRig rig;
    const QString path = rig.dir.filePath(QStringLiteral("课表.csv"));
    writeFile(path, (kHeader + QStringLiteral("\r\n1,已启用,升旗,周一,07:50,07:55,%1,,\r\n"))
                        .arg(rig.bell)
                        .toUtf8());
    // Atomic because the job reads it on another thread while this thread writes it.
    std::atomic_bool release{false};
    // The job spins in 5 ms sleeps until release is set; its label appears in the busy message,
    // and its done callback ignores the result.
    QVERIFY(TDatabaseJob::Instance().Start(
        QStringLiteral("正在备份数据库……"),
        [&release] {
            while (!release)
                QThread::msleep(5);
        },
        [](bool) {}));
    TCsvImportCommand command(rig.list, PlanKind::Weekly);
    QSignalSpy finished(&command, &TCsvImportCommand::Finished);
    rig.boxes.Files.push_back(path);
    // Started while the job runs, the import finishes once with an error box that names the job.
    QVERIFY(command.Start());
    QTRY_COMPARE(finished.size(), 1);
    // release is set only after that, and the test waits until the job is no longer busy, so the
    // job ends before release goes out of scope.
    release = true;
    QTRY_VERIFY(!TDatabaseJob::Instance().Busy());
    QCOMPARE(rig.boxes.Errors,
             QStringList{QStringLiteral("数据库正忙（正在备份数据库），请等它完成后再试。\r"
                                        "未导入任何计划。")});
    // Nothing is stored while the job runs.
    QCOMPARE(storedPlans(rig.db, PlanKind::Weekly), 0);
    // Once it is done the same file imports.
    rig.boxes.Files.push_back(path);
    // Once the job is done, a second start reports success and stores the one plan.
    QVERIFY(command.Start());
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QCOMPARE(storedPlans(rig.db, PlanKind::Weekly), 1);
}

QTEST_GUILESS_MAIN(tst_CsvImport)
#include "tst_CsvImport.moc"
