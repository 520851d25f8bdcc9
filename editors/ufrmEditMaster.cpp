/*
 * Base editor for plans. It lays out groups for timing, the music file, the begin and end time
 * drop-downs with a live duration line, and an optional range of excluded dates. Subclasses add
 * the name and play-date controls through CreateNameControls, give Kind, and fill their own draft
 * fields in FillKindFields. LoadRow or LoadCommonRow validate a grid row before filling the
 * controls and remembering the plan id. OK builds a TPlanDraft and passes it to StorePlanDraft,
 * which reports back through Tell. A one-second timer clears the message line some seconds after
 * OK, and every editor shares one file-chooser hook.
 */
#include "editors/ufrmEditMaster.h"

#include "GHelper/Dialogs.h"
#include "GHelper/MusicFile.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextHelpers.h"
#include "editors/EditorWidgets.h"
#include "grid/TGridData.h"
#include "lists/PlanStoreCommand.h"
#include "platform/Clock.h"
#include "widgets/StandardIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

// Qt's own dialog matches patterns case-sensitively on Linux; list every spelling of ".mp3".
const QString TfrmEditMaster::FileFilter = QStringLiteral("Mp3音乐 (*.mp3 *.mP3 *.Mp3 *.MP3)");

namespace {

// This is the number of one-second ticks counted down before the message line clears. The counter
// is set back to it after each clear.
const int kAutoCleanStart = 5;
// This format parses the joined drop-down text, such as "08:05:00".
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// A single chooser is shared by every editor. While it is empty, the Qt open-file dialog is used.
TfrmEditMaster::FileChooser &fileChooser()
{
    static TfrmEditMaster::FileChooser chooser;
    return chooser;
}

QComboBox *newTimeCombo(QWidget *parent)
{
    // The list is not editable, so only the listed two-digit numbers can be chosen, and the joined
    // time text always parses.
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setMinimumHeight(24);
    return combo;
}

// "00" to the count less one. Every editor has six such lists: they share one model per count
// (the lists are read-only).
QAbstractItemModel *numberModel(int count)
{
    // Models are cached by count. QPointer notices a destroyed model so it gets rebuilt. A count
    // of 24 gives "00" to "23"; 60 gives "00" to "59", shared by the minute and second lists. Each
    // model is parented to the application.
    static QHash<int, QPointer<QStringListModel>> models;
    QPointer<QStringListModel> &model = models[count];
    if (!model) {
        QStringList numbers;
        numbers.reserve(count);
        for (int i = 0; i < count; ++i)
            numbers.append(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        model = new QStringListModel(numbers, QCoreApplication::instance());
    }
    return model;
}

void fillNumbers(QComboBox *combo, int count)
{
    // The signals are blocked because the change handler reads all six lists. During FormCreate
    // the later lists have no model yet.
    const QSignalBlocker blocker(combo);
    combo->setModel(numberModel(count));
    combo->setCurrentIndex(0);
}

// Only ASCII letters are folded: the test is for the ASCII text ".mp3".
QString asciiLower(QString text)
{
    // Only A to Z are folded, so ".MP3" becomes ".mp3" and any other character stays as it is.
    for (QChar &c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

} // namespace

TfrmEditMaster::TfrmEditMaster(TVirtualTreeAdapter *list, QWidget *parent)
    : TToolDialog(parent)
    , FList(list)
{
    setObjectName(QStringLiteral("frmEditMaster"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(580, 472);
    EditorWidgets::ApplyWindowFont(this);
    setWindowTitle(QStringLiteral("主窗口"));

    // 580 minus a five-pixel margin on each side gives 570.
    const int boxWidth = width() - 2 * 5;

    gbTime = new QGroupBox(QStringLiteral("定时信息"), this);
    gbTime->setGeometry(5, 5, boxWidth, 100);

    gbMusicUrl = new QGroupBox(QStringLiteral("播放内容（MP3格式，支持拖放）"), this);
    gbMusicUrl->setGeometry(5, 110, boxWidth, 85);
    lbl5 = new QLabel(QStringLiteral("音乐文件:"), gbMusicUrl);
    lbl5->move(20, 42);
    edtMusicUrl = new QLineEdit(gbMusicUrl);
    edtMusicUrl->setObjectName(QStringLiteral("edtMusicUrl"));
    edtMusicUrl->setGeometry(90, 38, 429, 24);
    edtMusicUrl->setMaxLength(std::numeric_limits<int>::max());
    btnSelectFile = new QToolButton(gbMusicUrl);
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    btnSelectFile->setGeometry(521, 37, 25, 25);
    btnSelectFile->setIcon(StandardIcon(QStyle::SP_DirOpenIcon));
    btnSelectFile->setToolTip(QStringLiteral("选择音乐文件"));
    btnSelectFile->setAccessibleName(btnSelectFile->toolTip());
    edtMusicUrl->setAccessibleName(QStringLiteral("音乐文件"));

    gbPlayType = new QGroupBox(QStringLiteral("播放时间"), this);
    gbPlayType->setGeometry(5, 200, boxWidth, 110);
    lbl6 = new QLabel(QStringLiteral("温馨提示: 音乐播放结束或到了结束时间则该计划成功完成"),
                      gbPlayType);
    // The time row is laid out, not placed: each caption takes the width its font needs, so
    // no font (a CJK fallback for Tahoma) slides a word under a drop-down.
    pnlTimeRow = new QWidget(gbPlayType);
    pnlTimeRow->setObjectName(QStringLiteral("pnlTimeRow"));
    auto *row = new QHBoxLayout(pnlTimeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    lbl2 = new QLabel(QStringLiteral("开始时间:"), pnlTimeRow);
    lblEndTime = new QLabel(QStringLiteral("结束时间:"), pnlTimeRow);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lblEndTime->setObjectName(QStringLiteral("lblEndTime"));
    // Indexes 0 to 2 are the begin hour, minute and second, and 3 to 5 the end ones; i % 3 picks
    // the unit. The pointers to the fields let the loop store each new list.
    QComboBox **combos[] = {&cbbBeginHour, &cbbBeginMinute, &cbbBeginSecond,
                            &cbbEndHour,   &cbbEndMinute,   &cbbEndSecond};
    const char *names[] = {"cbbBeginHour", "cbbBeginMinute", "cbbBeginSecond",
                           "cbbEndHour",   "cbbEndMinute",   "cbbEndSecond"};
    const QString units[] = {QStringLiteral("时"), QStringLiteral("分"), QStringLiteral("秒")};
    for (int i = 0; i < 6; ++i) {
        const bool begin = i < 3;
        // Each caption goes before its hour list, and the end caption gets an extra 12-pixel gap
        // from the begin seconds.
        if (i % 3 == 0) {
            if (!begin)
                row->addSpacing(12);
            QLabel *caption = begin ? lbl2 : lblEndTime;
            row->addWidget(caption);
            row->addSpacing(4);
        }
        QComboBox *combo = newTimeCombo(pnlTimeRow);
        combo->setObjectName(QLatin1String(names[i]));
        combo->setAccessibleName(
            (begin ? QStringLiteral("开始时间：") : QStringLiteral("结束时间：")) + units[i % 3]);
        *combos[i] = combo;
        auto *unit = new QLabel(units[i % 3], pnlTimeRow);
        row->addWidget(combo);
        row->addSpacing(2);
        row->addWidget(unit);
        // A 6-pixel gap follows each unit except the seconds unit.
        if (i % 3 != 2)
            row->addSpacing(6);
    }
    // The stretch keeps the row packed to the left.
    row->addStretch(1);
    lbl2->setBuddy(cbbBeginHour);
    lblEndTime->setBuddy(cbbEndHour);
    lblPlanLong = new QLabel(QStringLiteral("持续时长:"), gbPlayType);
    lblPlanLong->setObjectName(QStringLiteral("lblPlanLong"));
    auto *playType = new QVBoxLayout(gbPlayType);
    // Within the margins the group box keeps for its frame and title.
    playType->setContentsMargins(12, 2, 8, 2);
    playType->setSpacing(4);
    playType->addWidget(lbl6);
    playType->addWidget(pnlTimeRow);
    playType->addWidget(lblPlanLong);
    playType->addStretch(1);

    gbLimitDate = new QGroupBox(QStringLiteral("限制日期"), this);
    gbLimitDate->setGeometry(5, 315, boxWidth, 85);
    chkLimitDate = new QCheckBox(QStringLiteral("日期范围:"), gbLimitDate);
    chkLimitDate->setObjectName(QStringLiteral("chkLimitDate"));
    chkLimitDate->move(20, 38);
    deLimitBeginDate = EditorWidgets::NewDateField(gbLimitDate, 112, 37, 120, 24);
    deLimitBeginDate->setObjectName(QStringLiteral("deLimitBeginDate"));
    lbl1 = new QLabel(QStringLiteral("至"), gbLimitDate);
    lbl1->move(236, 41);
    deLimitEndDate = EditorWidgets::NewDateField(gbLimitDate, 254, 37, 120, 24);
    deLimitEndDate->setObjectName(QStringLiteral("deLimitEndDate"));
    deLimitBeginDate->setAccessibleName(QStringLiteral("限制日期：开始日期"));
    deLimitEndDate->setAccessibleName(QStringLiteral("限制日期：结束日期"));
    // The dates stay disabled until the box is ticked; chkLimitDateClick follows each toggle.
    deLimitBeginDate->setEnabled(false);
    deLimitEndDate->setEnabled(false);
    lblLimitMeaning = new QLabel(QStringLiteral("（此期间不播放）"), gbLimitDate);
    lblLimitMeaning->setObjectName(QStringLiteral("lblLimitMeaning"));
    lblLimitMeaning->move(382, 41);
    const QString limitTip =
        QStringLiteral("勾选后，在这两个日期之间（含这两天）此计划不播放，其余日子照常播放。");
    // The same tip goes on the box, the note and both dates, so hovering over any of them explains
    // the range.
    for (QWidget *part :
         {static_cast<QWidget *>(chkLimitDate), static_cast<QWidget *>(lblLimitMeaning),
          static_cast<QWidget *>(deLimitBeginDate), static_cast<QWidget *>(deLimitEndDate)})
        part->setToolTip(limitTip);
    chkLimitDate->setAccessibleDescription(limitTip);

    lblMsg = EditorWidgets::NewMessageLine(this, 5, 430, 405);

    const EditorWidgets::TOkCancel buttons =
        EditorWidgets::NewOkCancel(this, 416, 497, 427, QStringLiteral("btnOK"));
    btnOK = buttons.Ok;
    btnCancel = buttons.Cancel;

    // The timer is started only by btnOKClick.
    tmrAutoCleanMsg = new QTimer(this);
    tmrAutoCleanMsg->setInterval(1000);

    connect(btnSelectFile, &QToolButton::clicked, this, &TfrmEditMaster::btnSelectFileClick);
    // All six lists share one handler, whatever its name.
    for (QComboBox *combo :
         {cbbBeginHour, cbbBeginMinute, cbbBeginSecond, cbbEndHour, cbbEndMinute, cbbEndSecond})
        connect(combo, &QComboBox::currentIndexChanged, this, &TfrmEditMaster::cbbBeginHourChange);
    connect(chkLimitDate, &QCheckBox::toggled, this, &TfrmEditMaster::chkLimitDateClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditMaster::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditMaster::btnCancelClick);
    connect(tmrAutoCleanMsg, &QTimer::timeout, this, &TfrmEditMaster::tmrAutoCleanMsgTimer);

    // FormCreate runs after the connections, but its fills are blocked, so the duration line keeps
    // its bare caption until the first change or load.
    FormCreate();
    PrepareChildren();
}

TfrmEditMaster::~TfrmEditMaster() = default;

void TfrmEditMaster::FormCreate()
{
    // Both excluded dates start at today.
    deLimitBeginDate->setDate(Clock::Today());
    deLimitEndDate->setDate(Clock::Today());
    FillHourItems(cbbBeginHour);
    FillHourItems(cbbEndHour);
    FillMinuteItems(cbbBeginMinute);
    FillMinuteItems(cbbEndMinute);
    FillSecondItems(cbbBeginSecond);
    FillSecondItems(cbbEndSecond);
}

// This reaches only the children that exist at the time of the call. A subclass calls it again
// after CreateNameControls, as the daily editor does.
void TfrmEditMaster::PrepareChildren()
{
    EditorWidgets::PassDropsToWindow(this);
    InstallKeyPreview();
}

void TfrmEditMaster::SetFileChooser(FileChooser chooser)
{
    // This replaces the chooser for every editor, including those already open.
    fileChooser() = std::move(chooser);
}

void TfrmEditMaster::SetMode(EditMode mode)
{
    FMode = mode;
    btnOK->setText(EditorWidgets::OkCaption(mode));
}

void TfrmEditMaster::FillHourItems(QComboBox *combo)
{
    fillNumbers(combo, 24);
}

void TfrmEditMaster::FillMinuteItems(QComboBox *combo)
{
    fillNumbers(combo, 60);
}

void TfrmEditMaster::FillSecondItems(QComboBox *combo)
{
    fillNumbers(combo, 60);
}

void TfrmEditMaster::SelectComboItem(QComboBox *combo, const QString &text)
{
    // Only an exact, case-sensitive match is taken. Text not in the list leaves the current choice
    // as it was.
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    // Blocking the signal stops each of six loads from recomputing the duration; LoadCommonRow
    // updates it once at the end.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

QString TfrmEditMaster::BeginTimeText() const
{
    return cbbBeginHour->currentText() + QLatin1Char(':') + cbbBeginMinute->currentText()
           + QLatin1Char(':') + cbbBeginSecond->currentText();
}

QString TfrmEditMaster::EndTimeText() const
{
    return cbbEndHour->currentText() + QLatin1Char(':') + cbbEndMinute->currentText()
           + QLatin1Char(':') + cbbEndSecond->currentText();
}

void TfrmEditMaster::UpdateDuration()
{
    // Equal times count as invalid. For example, 08:00:00 to 08:30:00 passes 1,800,000 ms to
    // FormatMilliseconds.
    const QTime begin = QTime::fromString(BeginTimeText(), kTimeFormat);
    const QTime end = QTime::fromString(EndTimeText(), kTimeFormat);
    if (begin.isValid() && end.isValid() && end > begin)
        lblPlanLong->setText(QStringLiteral("持续时长: ") + FormatMilliseconds(begin.msecsTo(end)));
    else
        lblPlanLong->setText(QStringLiteral("持续时长:【结束时间】必须大于【开始时间】！"));
}

void TfrmEditMaster::cbbBeginHourChange()
{
    UpdateDuration();
}

void TfrmEditMaster::btnSelectFileClick()
{
    // A cancelled or empty choice leaves the path field unchanged.
    const QString path = fileChooser()
                             ? fileChooser()(this, FileFilter)
                             : QFileDialog::getOpenFileName(this, QString(), QString(), FileFilter);
    if (!path.isEmpty())
        edtMusicUrl->setText(path);
}

void TfrmEditMaster::chkLimitDateClick()
{
    deLimitBeginDate->setEnabled(chkLimitDate->isChecked());
    deLimitEndDate->setEnabled(chkLimitDate->isChecked());
}

void TfrmEditMaster::SetMessage(const QString &text)
{
    lblMsg->setText(text);
}

void TfrmEditMaster::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted so the drop can arrive; the file type is checked only
    // in WMDropFiles.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmEditMaster::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmEditMaster::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    QStringList paths;
    const auto urls = event->mimeData()->urls();
    for (const QUrl &url : urls)
        paths << (url.isLocalFile() ? url.toLocalFile() : QString());
    WMDropFiles(paths);
    event->acceptProposedAction();
}

// The paths are taken in order and the loop stops at the first one that does not end in .mp3.
// Dropping a.mp3 then b.txt leaves a.mp3 in the field with a warning. Dropping only b.txt leaves
// the field as it was.
void TfrmEditMaster::WMDropFiles(const QStringList &paths)
{
    SetMessage(QString());
    for (const QString &path : paths) {
        // The path is taken whole, however long it is.
        const QString name = path.section(QLatin1Char('/'), -1);
        // right(4) of "x.Mp3" is ".Mp3", which folds to ".mp3". A name shorter than four
        // characters is compared whole and fails.
        if (asciiLower(name.right(4)) != QLatin1String(".mp3")) {
            SetMessage(QStringLiteral("提示: 只能选择mp3！"));
            break;
        }
        edtMusicUrl->setText(path);
    }
}

void TfrmEditMaster::CreateNameControls(int nameWidth, const QString &playDateCaption,
                                        const QVector<int> &captionWordPositions)
{
    // The base constructor does not create these controls, so the code that reads edtPlanName
    // checks it first.
    lbl3 = new QLabel(QStringLiteral("计划名称:"), gbTime);
    lbl3->move(20, 30);
    edtPlanName = new QLineEdit(gbTime);
    edtPlanName->setObjectName(QStringLiteral("edtPlanName"));
    edtPlanName->setAccessibleName(QStringLiteral("计划名称"));
    edtPlanName->setGeometry(90, 26, nameWidth, 24);
    edtPlanName->setMaxLength(std::numeric_limits<int>::max());
    lbl4 = new TGapLabel(playDateCaption, gbTime, captionWordPositions);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    lbl4->move(20, 61);
    // The caption is sized to the TGapLabel's own size hint, which accounts for pinned word
    // positions.
    lbl4->adjustSize();
}

void TfrmEditMaster::LoadNameCells(const TGridData &row)
{
    if (edtPlanName)
        edtPlanName->setText(row.Cells[PlanCol::PlanName]);
}

void TfrmEditMaster::ClearAfterAdd()
{
    if (edtPlanName)
        edtPlanName->clear();
}

TPlanDraft TfrmEditMaster::Draft() const
{
    TPlanDraft d;
    // Kind() text is turned back into the kind enum. The base's empty kind never gets here,
    // because btnOKClick stops first.
    PlanKindFromText(Kind(), &d.Kind);
    d.New = IsAddMode();
    d.Id = FPlanId;
    d.Profile = FProfileId;
    // The name is not trimmed here; ShowFault trims it only for display.
    d.Name = edtPlanName ? edtPlanName->text() : QString();
    d.MusicUrl = edtMusicUrl->text();
    d.BeginTime = BeginTimeText();
    d.EndTime = EndTimeText();
    if (chkLimitDate->isChecked()) {
        d.LimitBegin = EditorWidgets::DateText(deLimitBeginDate);
        d.LimitEnd = EditorWidgets::DateText(deLimitEndDate);
    } else {
        // An unticked box stores the no-limit value in both ends, whatever the date fields show.
        d.LimitBegin = d.LimitEnd = PlanText::NoLimit;
    }
    // The subclass runs last, so it can override anything above, such as the daily editor's play
    // date.
    FillKindFields(d);
    return d;
}

void TfrmEditMaster::SetProfile(const QString &id, const QString &name)
{
    FProfileId = id;
    // The profile id is always kept, but the title changes only for kinds other than empty and
    // once. An empty name restores the plain title.
    if (Kind().isEmpty() || Kind() == PlanKindText(PlanKind::Once))
        return;
    gbTime->setTitle(name.isEmpty() ? QStringLiteral("定时信息")
                                    : QStringLiteral("定时信息（作息方案：%1）").arg(name));
}

QString TfrmEditMaster::DeletedWhileOpenText()
{
    return QStringLiteral("此计划已被删除，修改未保存。");
}

void TfrmEditMaster::ShowFault(const PlanRules::Fault &fault, const TPlanDraft &draft)
{
    using PlanRules::Field;
    using PlanRules::Problem;
    QWidget *focus = nullptr;
    QString text;
    switch (fault.Of) {
    case Field::Name:
        // A taken name does not move the focus. Apostrophes are stripped only from the shown copy.
        if (fault.Why == Problem::NameTaken) {
            QString shown = draft.Name.trimmed();
            shown.remove(QLatin1Char('\''));
            text = QStringLiteral("此计划名称已存在: ") + shown;
        } else {
            text = fault.Why == Problem::HasNul ? QStringLiteral("计划名称含有无效的空字符！")
                                                : QStringLiteral("请填写计划名称！");
            focus = edtPlanName;
        }
        break;
    case Field::PlayDate:
        // The weekly editor's play date is its ticked days.
        if (fault.Why == Problem::Missing && draft.Kind == PlanKind::Weekly)
            text = QStringLiteral("请至少选择一天！");
        break;
    case Field::Music:
        if (fault.Why == Problem::Missing)
            text = QStringLiteral("请输入播放内容！");
        else if (fault.Why == Problem::HasNul)
            text = QStringLiteral("音乐文件路径含有无效的空字符！");
        // The music field gets the focus for any music problem, even one without its own wording
        // here.
        focus = edtMusicUrl;
        break;
    case Field::EndTime:
        if (fault.Why == Problem::NotAfterBegin)
            text = QStringLiteral("【结束时间】必须大于【开始时间】！");
        break;
    case Field::LimitEnd:
        if (fault.Why == Problem::Reversed)
            text = QStringLiteral("必须【开始日期】<=【结束日期】！");
        break;
    default:
        break;
    }
    // What the controls cannot give (a draft filled some other way) is said in plain words.
    if (text.isEmpty())
        text = PlanRules::Reason(fault, draft);
    SetMessage(QStringLiteral("提示: ") + text);
    if (focus)
        focus->setFocus();
}

void TfrmEditMaster::Tell(const TDraftStoreResult &result, const TPlanDraft &draft)
{
    using PlanRules::Field;
    const QString note = MusicFileNote(result.Music);
    switch (result.State) {
    case TDraftStored::Refused:
        // The order the operator meets the fields in, top to bottom.
        if (const auto fault = result.Verdict.FirstOf(
                {Field::Name, Field::PlayDate, Field::Music, Field::BeginTime, Field::EndTime,
                 Field::LimitBegin, Field::LimitEnd, Field::Status}))
            ShowFault(*fault, draft);
        break;
    case TDraftStored::LookupFailed:
        break;
    case TDraftStored::WriteFailed:
        // A failed add is reported on the message line, and a failed change in a box.
        if (draft.New)
            SetMessage(QStringLiteral("提示: 添加失败！"));
        else
            ShowInfo(QStringLiteral("修改失败！"));
        break;
    case TDraftStored::Gone:
        // Nothing was saved, and the operator's text stays in the editor.
        SetMessage(QStringLiteral("提示: ") + DeletedWhileOpenText());
        ShowError(DeletedWhileOpenText());
        break;
    case TDraftStored::Stored:
        if (draft.New)
            SetMessage(QStringLiteral("提示: 添加成功！") + note);
        else
            ShowInfo(QStringLiteral("修改成功！") + note);
        break;
    }
}

void TfrmEditMaster::btnOKClick()
{
    // A running countdown goes on: the line clears five seconds after the first OK.
    if (!tmrAutoCleanMsg->isActive())
        tmrAutoCleanMsg->start();

    // The base has no name or play date: no plan to store.
    if (Kind().isEmpty())
        return;
    // The draft is built once and captured by reference, so Tell reports on exactly what was
    // stored.
    const TPlanDraft draft = Draft();
    const TDraftStoreResult result =
        StorePlanDraft(draft, FList, [&](const TDraftStoreResult &r) { Tell(r, draft); });
    if (result.State != TDraftStored::Stored)
        return;
    if (draft.New) {
        // After an add the window stays open with only the name cleared. After a change,
        // AfterChange runs and the window closes.
        ClearAfterAdd();
    } else {
        AfterChange();
        close();
    }
}

void TfrmEditMaster::tmrAutoCleanMsgTimer()
{
    // This is a pre-decrement: from 5, four ticks return and the fifth clears the line. The
    // counter is then reset for the next OK.
    if (--FAutoCleanTag > 0)
        return;
    SetMessage(QStringLiteral("提示: "));
    tmrAutoCleanMsg->stop();
    FAutoCleanTag = kAutoCleanStart;
}

void TfrmEditMaster::btnCancelClick()
{
    close();
}

// Everything is parsed before any control is touched: the limit dates only when withRange is set,
// then both times. Any failure returns with *error set and leaves the editor, FPlanId included, as
// it was.
bool TfrmEditMaster::LoadCommonRow(const TGridData &row, bool withRange, QString *error)
{
    const QString &limitBegin = row.Cells[PlanCol::LimitBeginDate];
    const QString &limitEnd = row.Cells[PlanCol::LimitEndDate];
    StoredValues::LimitRange range;
    if (withRange) {
        QString bad;
        const auto parsed = StoredValues::ParseLimitRange(limitBegin, limitEnd, &bad);
        if (!parsed) {
            if (error)
                *error = QStringLiteral("“%1”不是有效的日期").arg(bad);
            return false;
        }
        range = *parsed;
    }
    std::optional<QTime> times[2];
    // Index 0 is the begin time and 1 the end time; the first one that fails is reported.
    for (int i : {0, 1}) {
        const QString &text = row.Cells[i == 0 ? PlanCol::BeginTime : PlanCol::EndTime];
        times[i] = StoredValues::ParseTime(text);
        if (!times[i]) {
            if (error)
                *error = QStringLiteral("“%1”不是有效的时间").arg(text);
            return false;
        }
    }

    FPlanId = row.Cells[PlanCol::ID];
    const QString begin = StoredValues::TimeText(*times[0]);
    const QString end = StoredValues::TimeText(*times[1]);

    edtMusicUrl->setText(row.Cells[PlanCol::MusicUrl]);
    // The slices at 0, 3 and 6 expect hh:mm:ss: "07:30:00" gives "07", "30" and "00".
    SelectComboItem(cbbBeginHour, begin.mid(0, 2));
    SelectComboItem(cbbBeginMinute, begin.mid(3, 2));
    SelectComboItem(cbbBeginSecond, begin.mid(6, 2));
    SelectComboItem(cbbEndHour, end.mid(0, 2));
    SelectComboItem(cbbEndMinute, end.mid(3, 2));
    SelectComboItem(cbbEndSecond, end.mid(6, 2));
    UpdateDuration();

    // Unticking first means a row without a limit disables the date fields through the toggle
    // handler. The dates themselves keep their earlier values.
    chkLimitDate->setChecked(false);
    if (range.Limited) {
        chkLimitDate->setChecked(true);
        deLimitBeginDate->setDate(range.Begin);
        deLimitEndDate->setDate(range.End);
    }
    return true;
}

bool TfrmEditMaster::LoadRow(const TGridData &row, QString *error)
{
    // The base editor loads only the shared fields, including the limit range.
    return LoadCommonRow(row, true, error);
}
