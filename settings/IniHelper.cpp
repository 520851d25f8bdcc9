#include "settings/IniHelper.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/StoredValues.h"
#include "platform/OwnFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

// A reader and writer of our own rather than QSettings: QSettings rewrites the whole file in
// its own dialect (drops comments and unknown lines, re-orders and escapes keys), while a hand
// edited Config.ini must keep every line we do not own, byte for byte.

namespace IniHelper {
namespace {

// Settings files are tiny; anything bigger is not ours to load into memory or rewrite.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

const QByteArray Utf8Bom("\xEF\xBB\xBF");

struct TRawFile
{
    bool Readable = true; // false: the file exists but cannot be used
    QByteArray Data;
};

TRawFile ReadRaw(const QString &path)
{
    TRawFile raw;
    QFileInfo info(path);
    if (!info.exists())
        return raw;
    // The operator's own file may be a link; a pipe put in its place is never waited on.
    const OwnFile::TOpened opened = OwnFile::OpenForReading(path, OwnFile::Links::Follow);
    if (!info.isFile() || info.size() > MaxFileSize || !opened.File) {
        raw.Readable = false;
        return raw;
    }
    QFile &file = *opened.File;
    raw.Data = file.read(MaxFileSize + 1);
    if (raw.Data.size() > MaxFileSize || file.error() != QFileDevice::NoError)
        raw.Readable = false;
    return raw;
}

QByteArray TrimBlanks(QByteArrayView text)
{
    return text.trimmed().toByteArray();
}

bool SameName(QByteArrayView stored, const QByteArray &wantedUtf8, const QString &wanted)
{
    if (stored.size() != wantedUtf8.size())
        return false;
    return QString::fromUtf8(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Where the wanted key of the wanted section sits in the file, and where a missing key goes.
struct TLocation
{
    // The key's line without its terminator; KeyBegin < 0 when the key is absent.
    qsizetype KeyBegin = -1;
    qsizetype KeyEnd = -1;
    QByteArray Value;
    // Just after the last non-blank line of the first matching section; < 0 without a section.
    qsizetype SectionEnd = -1;
    bool SectionEndHasTerminator = true;
};

TLocation Locate(const QByteArray &data, const QString &section, const QString &key)
{
    const QByteArray sectionUtf8 = section.toUtf8();
    const QByteArray keyUtf8 = key.toUtf8();
    TLocation loc;
    bool inSection = false;
    bool inFirstSection = false;
    qsizetype pos = data.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    while (pos < data.size()) {
        const qsizetype newline = data.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? data.size() : newline;
        const qsizetype next = newline < 0 ? data.size() : newline + 1;
        qsizetype contentEnd = end;
        if (contentEnd > pos && data.at(contentEnd - 1) == '\r')
            --contentEnd;
        const QByteArrayView line(data.constData() + pos, contentEnd - pos);
        const QByteArray trimmed = TrimBlanks(line);

        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            const QByteArray name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = SameName(name, sectionUtf8, section);
            inFirstSection = inSection && loc.SectionEnd < 0;
            if (inFirstSection) {
                loc.SectionEnd = next;
                loc.SectionEndHasTerminator = newline >= 0;
            }
        } else if (inSection) {
            const qsizetype equals = trimmed.indexOf('=');
            if (equals > 0 && loc.KeyBegin < 0
                && SameName(QByteArrayView(trimmed).first(equals).trimmed(), keyUtf8, key)) {
                loc.KeyBegin = pos;
                loc.KeyEnd = contentEnd;
                loc.Value = TrimBlanks(QByteArrayView(trimmed).sliced(equals + 1));
            }
            if (inFirstSection && !trimmed.isEmpty()) {
                loc.SectionEnd = next;
                loc.SectionEndHasTerminator = newline >= 0;
            }
        }
        pos = next;
    }
    return loc;
}

QString UnquotedValue(const QByteArray &value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        return QString::fromUtf8(value.sliced(1, value.size() - 2));
    return QString::fromUtf8(value);
}

// A value that trimming or unquoting would change is written inside quotes.
QByteArray QuotedForWrite(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    const bool needsQuotes =
        !utf8.isEmpty()
        && (utf8 != utf8.trimmed()
            || (utf8.size() >= 2 && (utf8.front() == '"' || utf8.front() == '\'')
                && utf8.back() == utf8.front()));
    return needsQuotes ? '"' + utf8 + '"' : utf8;
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool ValidName(const QString &name, bool isSection)
{
    if (name.isEmpty() || name.trimmed() != name || HasLineBreak(name))
        return false;
    return isSection ? !name.contains(QLatin1Char(']'))
                     : !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char('['));
}

// The stored text of a key: nullopt when absent, Readable false when the file is unusable.
struct TLookup
{
    bool Readable = true;
    std::optional<QString> Value;
};

TLookup Lookup(const QString &section, const QString &key, const QString &fileName)
{
    const TRawFile raw = ReadRaw(IniFilePath(fileName));
    if (!raw.Readable)
        return {false, std::nullopt};
    const TLocation loc = Locate(raw.Data, section, key);
    if (loc.KeyBegin < 0)
        return {};
    return {true, UnquotedValue(loc.Value)};
}

// Decimal, or hexadecimal after "$" or "0x", with an optional sign; 32 bits at most.
std::optional<qint64> ParseInteger(QStringView text)
{
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    const qint64 limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = base;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

QString IniFilePath(const QString &fileName)
{
    return fileName == ConfigFile ? AppFilePath(fileName) : fileName;
}

QString IniReadString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &fileName)
{
    const TLookup found = Lookup(section, key, fileName);
    if (!found.Readable)
        return QString();
    return found.Value.value_or(defaultValue);
}

bool IniReadBool(const QString &section, const QString &key, bool defaultValue,
                 const QString &fileName)
{
    const TLookup found = Lookup(section, key, fileName);
    if (!found.Readable)
        return false;
    if (!found.Value)
        return defaultValue;
    const std::optional<qint64> number = ParseInteger(*found.Value);
    return number ? *number != 0 : defaultValue;
}

QTime IniReadTime(const QString &section, const QString &key, const QTime &defaultValue,
                  const QString &fileName)
{
    const TLookup found = Lookup(section, key, fileName);
    if (!found.Readable)
        return QTime(0, 0);
    if (!found.Value || found.Value->isEmpty())
        return defaultValue;
    return StoredValues::ParseTime(*found.Value).value_or(defaultValue);
}

bool IniWriteString(const QString &section, const QString &key, const QString &value,
                    const QString &fileName)
{
    // A line break in a value would split it into lines of their own.
    if (!ValidName(section, true) || !ValidName(key, false) || HasLineBreak(value))
        return false;
    const QString path = IniFilePath(fileName);
    const TRawFile raw = ReadRaw(path);
    if (!raw.Readable)
        return false;

    QByteArray data = raw.Data;
    const QByteArray eol = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray keyLine = key.toUtf8() + '=' + QuotedForWrite(value);
    const TLocation loc = Locate(data, section, key);
    if (loc.KeyBegin >= 0) {
        data.replace(loc.KeyBegin, loc.KeyEnd - loc.KeyBegin, keyLine);
    } else if (loc.SectionEnd >= 0) {
        const QByteArray insert = loc.SectionEndHasTerminator ? keyLine + eol : eol + keyLine + eol;
        data.insert(loc.SectionEnd, insert);
    } else {
        if (!data.isEmpty() && !data.endsWith('\n'))
            data += eol;
        data += '[' + section.toUtf8() + ']' + eol + keyLine + eol;
    }

    QSaveFile file(path);
    // A folder we may not create files in still lets us rewrite a file we may write.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace IniHelper
