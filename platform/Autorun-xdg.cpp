#include "platform/Autorun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Logon entries of freedesktop.org sessions: one desktop entry per program in the user's
// autostart folder.

namespace {

QString AutostartFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base =
        QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

bool ValidEntryName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
           && !name.contains(u'\n') && !name.contains(u'\r');
}

QString EntryPath(const QString &name)
{
    return AutostartFolder() + u'/' + name + QStringLiteral(".desktop");
}

// One argument of Exec: inside double quotes, ", `, $ and \ are escaped with a backslash.
QString QuotedArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// The escapes of a string value of a desktop entry.
QString StringValue(const QString &text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

// Exec: the quoting above, the string escapes on top of it, and "%%" for a literal percent
// sign (which would otherwise start a field code).
QString ExecValue(const QString &executablePath)
{
    QString value = StringValue(QuotedArgument(executablePath));
    value.replace(u'%', QStringLiteral("%%"));
    // GLib refuses an entry whose program, taken before "%%" is unescaped, does not exist;
    // through env the path is only an argument and reaches the program unescaped. env would
    // take a path holding "=" for a variable, so such a path keeps the plain form.
    if (executablePath.contains(u'%') && !executablePath.contains(u'='))
        value.prepend(QStringLiteral("env "));
    return value;
}

// The name the desktop shows (the launcher's, in every language); the icon the package
// installs into the icon theme.
const QString kShownName = QStringLiteral("Quelm定时播放音乐软件");
const QString kIconName = QStringLiteral("quelmChimedeck");

class TXdgAutorun final : public TAutorun
{
public:
    bool WriteCurrentUserString(const QString &valueName, const QString &executablePath) override
    {
        if (!ValidEntryName(valueName) || !QDir::isAbsolutePath(executablePath))
            return false;
        if (!QDir().mkpath(AutostartFolder()))
            return false;
        // TryExec: once the program is gone (the package removed, the folder deleted) the
        // session skips the entry instead of failing to start it at every logon.
        const QString entry =
            QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Version=1.0\n"
                           "Name=%1\n"
                           "Name[zh_CN]=%1\n"
                           "Exec=%2\n"
                           "TryExec=%3\n"
                           "Icon=%4\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n")
                .arg(kShownName, ExecValue(executablePath), StringValue(executablePath), kIconName);
        QSaveFile file(EntryPath(valueName));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray data = entry.toUtf8();
        if (file.write(data) != data.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }

    bool DeleteCurrentUserValue(const QString &valueName) override
    {
        if (!ValidEntryName(valueName))
            return false;
        const QString path = EntryPath(valueName);
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        return !QFileInfo::exists(path);
    }
};

} // namespace

std::unique_ptr<TAutorun> CreateSystemAutorun()
{
    return std::make_unique<TXdgAutorun>();
}
