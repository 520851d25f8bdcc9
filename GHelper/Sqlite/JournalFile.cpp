/*
 * Writes and reads plan.dll.pending, the write journal, as JSON lines. HeaderLine, IdentityLine
 * and EntryLine each produce one compact object ending in a newline, ready to be appended. Read
 * walks the lines in order: a header or identity line gives the database they name, a batch line
 * gives the mark for the writes after it, and any other line is parsed as a write. A key seen
 * before is dropped, so a write repeated in the file is kept once.
 */
#include "GHelper/Sqlite/JournalFile.h"

#include "platform/OwnFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace JournalFile {

using Entry = JournalEntry;
using Identity = JournalIdentity;

namespace {

const QString kFormatKey = QStringLiteral("journal");
const QString kDbKey = QStringLiteral("db");
const QString kNewKey = QStringLiteral("new");
const QString kMarkKey = QStringLiteral("batch"); // files of an earlier version
const QString kKey = QStringLiteral("key");
const QString kStatusKey = QStringLiteral("status");
const QString kLogKey = QStringLiteral("log");
const QString kPlanKey = QStringLiteral("plan");
const QString kIdKey = QStringLiteral("id");
// This is the number of cells from ID through LimitEndDate, the length a log line's plan array
// must have.
constexpr int kPlanCells = PlanCol::LimitEndDate - PlanCol::ID + 1;

QByteArray jsonLine(const QJsonObject &o)
{
    // Compact output keeps the object on one line, so its newline alone ends it and Read can tell
    // a cut-off line apart.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject identityObject(const Identity &db)
{
    QJsonObject o;
    // Unknown and Adopt write no db key, so when read back both come back as Unknown.
    if (db.St == Identity::State::Known) {
        o[kDbKey] = db.Id;
        if (db.New)
            o[kNewKey] = true;
    }
    return o;
}

} // namespace

QByteArray HeaderLine(const Identity &db)
{
    QJsonObject o = identityObject(db);
    // Read takes any line carrying this key as the line that names the database.
    o[kFormatKey] = 2;
    return jsonLine(o);
}

QByteArray IdentityLine(const Identity &db)
{
    return jsonLine(identityObject(db));
}

QByteArray EntryLine(const Entry &e)
{
    QJsonObject o;
    if (!e.Key.isEmpty())
        o[kKey] = e.Key;
    o[kStatusKey] = e.Status;
    // A log write keeps every cell including ID, while a status write keeps only the plan's ID.
    if (e.IsLog) {
        QJsonArray fields;
        for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
            fields << e.Plan.Cell(c);
        o[kLogKey] = e.Stamp;
        o[kPlanKey] = fields;
    } else {
        o[kIdKey] = e.Plan.ID;
    }
    return jsonLine(o);
}

namespace {

// One written line as a write; false when a value is missing or of another type.
bool parseEntry(const QJsonObject &o, qint32 mark, Entry *e)
{
    const QJsonValue status = o.value(kStatusKey);
    const QJsonValue key = o.value(kKey);
    if (!status.isString() || !(key.isUndefined() || key.isString()))
        return false;
    e->Key = key.toString();
    e->Status = status.toString();
    e->Saved = true;
    // A key wins; otherwise a batch mark read earlier in the file makes the write BatchMarked, and
    // with no mark it is Unmarked.
    e->Form = !e->Key.isEmpty() ? JournalForm::Keyed
              : mark != 0       ? JournalForm::BatchMarked
                                : JournalForm::Unmarked;
    if (o.contains(kLogKey)) {
        const QJsonValue stamp = o.value(kLogKey);
        const QJsonValue plan = o.value(kPlanKey);
        // An array of another length, or one with a non-string cell, rejects the whole line, and
        // Read counts it as skipped.
        if (!stamp.isString() || !plan.isArray() || plan.toArray().size() != kPlanCells)
            return false;
        const QJsonArray fields = plan.toArray();
        for (const QJsonValue &f : fields)
            if (!f.isString())
                return false;
        e->IsLog = true;
        e->Stamp = stamp.toString();
        for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
            e->Plan.SetCell(c, fields.at(c - PlanCol::ID).toString());
        return true;
    }
    const QJsonValue id = o.value(kIdKey);
    if (!id.isString())
        return false;
    e->Plan.ID = id.toString();
    return true;
}

Identity parseIdentity(const QJsonObject &o)
{
    Identity db;
    const QJsonValue id = o.value(kDbKey);
    // An empty db text counts as naming no database.
    if (id.isString() && !id.toString().isEmpty()) {
        db.St = Identity::State::Known;
        db.Id = id.toString();
        db.New = o.value(kNewKey).toBool();
    }
    return db;
}

} // namespace

Contents Read(const QString &path, bool headerOnly)
{
    Contents l;
    OwnFile::TOpened opened = OwnFile::OpenForReading(path);
    if (!opened.File) {
        l.Readable = false;
        // NotAFile separates something else sitting at the path from a plain failure to open.
        l.NotAFile = opened.St == OwnFile::State::NotAFile;
        l.Error = opened.Error;
        return l;
    }
    QFile &file = *opened.File;
    QSet<QString> keys;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine();
        // A line cut off by a kill: whatever it held was never reported as kept.
        if (!text.endsWith('\n'))
            break;
        // Blank lines are passed over without counting as skipped.
        if (text.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (!doc.isObject()) {
            ++l.Skipped;
            continue;
        }
        const QJsonObject o = doc.object();
        // The header carries the journal key, and a later identity line has db but, unlike a
        // write, no status.
        if (o.contains(kFormatKey) || (o.contains(kDbKey) && !o.contains(kStatusKey))) {
            l.Db = parseIdentity(o);
            if (headerOnly)
                return l;
            continue;
        }
        // With headerOnly, the first line that is neither blank, unparsable nor an identity ends
        // the read with Db left Unknown.
        if (headerOnly)
            return l; // an earlier version's file: it names no database
        if (o.contains(kMarkKey)) {
            // The mark applies to the writes that follow it, and a later batch line replaces it.
            l.Mark = o.value(kMarkKey).toInt();
            continue;
        }
        Entry e;
        if (!parseEntry(o, l.Mark, &e)) {
            ++l.Skipped;
            continue;
        }
        if (!e.Key.isEmpty()) {
            // The first line with a key wins, and later copies are dropped without counting as
            // skipped.
            if (keys.contains(e.Key))
                continue;
            keys.insert(e.Key);
        }
        l.Entries << e;
    }
    return l;
}

} // namespace JournalFile
