#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/TestDatabase.h"
#include "editors/EditorFixture.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "lists/PlanStoreCommand.h"

#include <QTest>

namespace {

const QString kDaily = QStringLiteral("每天定时播放");
const QString kEnabled = QStringLiteral("已启用");
const QString kDisabled = QStringLiteral("已禁用");

TPlanDraft draft(const QString &name, const QString &profile = {})
{
    TPlanDraft d;
    d.Kind = PlanKind::Daily;
    d.Name = name;
    d.PlayDate = QStringLiteral("每天");
    d.BeginTime = QStringLiteral("8:00");
    d.EndTime = QStringLiteral("08:00:40");
    d.MusicUrl = QStringLiteral(" /music/bell.mp3\u3000");
    d.LimitBegin = d.LimitEnd = QStringLiteral("不限制");
    d.Profile = profile;
    return d;
}

} // namespace

class tst_PlanStoreCommand : public QObject, EditorFixture
{
    Q_OBJECT

    QStringList plans() const
    {
        return db->Column(QStringLiteral(
            "select p.ID||'|'||p.PlanName||'|'||p.Status||'|'||p.BeginTime||'|'||p.MusicUrl||'|'||"
            "coalesce(m.ProfileID, '1') from tb_Plan p left join quelm_PlanProfile m "
            "on m.PlanID = p.ID order by p.ID"));
    }
    QString profileId(const QString &name) const
    {
        for (const ProfileStore::TProfile &f : Required(ProfileStore::SelectProfiles()))
            if (f.Name == name)
                return f.ID;
        return {};
    }

private slots:
    void init()
    {
        StartFixture(TMainLists::SetupPlanColumns);
        // IDs apart from row numbers and from profile IDs.
        for (int i = 0; i < 5; ++i)
            db->AddPlan(kDaily, kEnabled, QStringLiteral("gone"), QStringLiteral("每天"),
                        QStringLiteral("06:00:00"), QStringLiteral("06:00:10"));
        db->Exec(QStringLiteral("delete from tb_Plan"));
        Required(ProfileStore::EnsureTables());
        for (const QString &name : {QStringLiteral("考试作息"), QStringLiteral("半天作息")})
            Required(ProfileStore::InsertProfile(name));
    }
    void cleanup() { StopFixture(); }

    // A name is taken within its profile only: two profiles may each have a "第一节", one
    // profile not two. With no profile chosen (no day profiles in use) the whole kind counts.
    void namesAreUniqueWithinAProfile_data()
    {
        QTest::addColumn<QString>("first"); // profile names; "" none chosen
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("stored");
        QTest::newRow("two profiles") << "考试作息"
                                      << "半天作息" << true;
        QTest::newRow("profile and regular") << "考试作息"
                                             << "常规作息" << true;
        QTest::newRow("same profile") << "半天作息"
                                      << "半天作息" << false;
        QTest::newRow("regular twice") << "常规作息"
                                       << "常规作息" << false;
        QTest::newRow("none chosen sees every profile") << "考试作息"
                                                        << "" << false;
        QTest::newRow("none chosen, then regular") << ""
                                                   << "常规作息" << false;
    }
    void namesAreUniqueWithinAProfile()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, stored);
        const auto idOf = [&](const QString &name) {
            return name.isEmpty() ? QString() : profileId(name);
        };
        QCOMPARE(StorePlanDraft(draft(QStringLiteral("第一节"), idOf(first)), list.get()).State,
                 TDraftStored::Stored);
        // Blanks around the name do not make it another name.
        const TDraftStoreResult r =
            StorePlanDraft(draft(QStringLiteral("\u3000第一节 "), idOf(second)), list.get());
        QCOMPARE(r.State, stored ? TDraftStored::Stored : TDraftStored::Refused);
        QCOMPARE(plans().size(), stored ? 2 : 1);
        if (!stored) {
            QCOMPARE(r.Verdict.Faults.size(), 1);
            QCOMPARE(r.Verdict.Faults[0].Why, PlanRules::Problem::NameTaken);
            QCOMPARE(r.Verdict.Plan.Name, QStringLiteral("第一节"));
        }
        QVERIFY(dialogs->Errors.isEmpty());
    }

    // The caller says the outcome before the reload, so that a reload that fails afterwards
    // is the last word; a refusal reloads nothing.
    void toldOnceBeforeTheListIsReloaded()
    {
        QStringList heard;
        const auto tell = [&](const TDraftStoreResult &r) {
            heard << QStringLiteral("%1 rows=%2").arg(int(r.State)).arg(list->GetRowCount());
        };
        StorePlanDraft(draft(QStringLiteral("早操")), list.get(), tell);
        StorePlanDraft(draft(QStringLiteral("早操")), list.get(), tell);
        StorePlanDraft(draft(QStringLiteral("午休")), list.get(), tell);
        QCOMPARE(heard, (QStringList{QStringLiteral("%1 rows=0").arg(int(TDraftStored::Stored)),
                                     QStringLiteral("%1 rows=1").arg(int(TDraftStored::Refused)),
                                     QStringLiteral("%1 rows=1").arg(int(TDraftStored::Stored))}));
        QCOMPARE(list->GetRowCount(), 2);
    }

    // What is stored is the checked plan in stored forms, not the texts handed in.
    void storesTheCheckedPlan()
    {
        const QString exam = profileId(QStringLiteral("考试作息"));
        QCOMPARE(StorePlanDraft(draft(QStringLiteral(" 早操 "), exam), list.get()).State,
                 TDraftStored::Stored);
        const QString id = db->Column(QStringLiteral("select ID from tb_Plan")).value(0);
        QCOMPARE(plans(),
                 QStringList{id + QStringLiteral("|早操|已启用|08:00:00|/music/bell.mp3|") + exam});
        QCOMPARE(list->GetCell(PlanCol::ID, 0), id);
    }

    // A change rewrites the plan's texts and keeps its status and profile; a plan deleted
    // meanwhile is not brought back, and its list is not reloaded.
    void changes()
    {
        const QString half = profileId(QStringLiteral("半天作息"));
        QCOMPARE(StorePlanDraft(draft(QStringLiteral("早操"), half), list.get()).State,
                 TDraftStored::Stored);
        const QString id = db->Column(QStringLiteral("select ID from tb_Plan")).value(0);
        db->Exec(QStringLiteral("update tb_Plan set Status = '%1'").arg(kDisabled));

        TPlanDraft change = draft(QStringLiteral("早操（改）"));
        change.New = false;
        change.Id = id;
        change.BeginTime = QStringLiteral("7:30:05");
        QCOMPARE(StorePlanDraft(change, list.get()).State, TDraftStored::Stored);
        QCOMPARE(plans(), QStringList{id
                                      + QStringLiteral("|早操（改）|已禁用|07:30:05|/music/"
                                                       "bell.mp3|")
                                      + half});

        db->Exec(QStringLiteral("delete from tb_Plan"));
        list->SetCell(PlanCol::PlanName, 0, QStringLiteral("shown"));
        const TDraftStoreResult gone = StorePlanDraft(change, list.get());
        QCOMPARE(gone.State, TDraftStored::Gone);
        QCOMPARE(plans(), QStringList());
        QCOMPARE(list->GetCell(PlanCol::PlanName, 0), QStringLiteral("shown"));
    }

    // A draft the rules refuse never reaches plan.dll, not even its name look-up.
    void refusedDraftWritesNothing()
    {
        db->Exec(QStringLiteral("drop table tb_Plan"));
        TPlanDraft d = draft(QStringLiteral("早操"));
        d.EndTime = QStringLiteral("07:00:00");
        const TDraftStoreResult r = StorePlanDraft(d, list.get());
        QCOMPARE(r.State, TDraftStored::Refused);
        QCOMPARE(r.Verdict.Faults.size(), 1);
        QCOMPARE(r.Verdict.Faults[0].Why, PlanRules::Problem::NotAfterBegin);
        QVERIFY(dialogs->Errors.isEmpty());
        QVERIFY(dialogs->Messages.isEmpty());

        // A sound draft meets the broken file: the box says why, and nothing is told stored.
        const TDraftStoreResult failed = StorePlanDraft(draft(QStringLiteral("早操")), list.get());
        QCOMPARE(failed.State, TDraftStored::LookupFailed);
        QCOMPARE(dialogs->Errors.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_PlanStoreCommand)
#include "tst_PlanStoreCommand.moc"
