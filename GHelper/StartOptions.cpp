/*
 * Builds the help and version texts and decides from the command line whether one of them was
 * asked for. InfoRequested knows only the help and version options; when both are given, help
 * wins. A nullopt result means that neither was asked for.
 */
#include "GHelper/StartOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace StartOptions {

QString HelpText()
{
    return QStringLiteral(
        "用法：quelmChimedeck [选项]\n"
        "\n"
        "Quelm定时播放音乐软件：按计划的时间播放 MP3 文件（上下课铃声、换班信号、背景音乐）。\n"
        "不带选项启动时打开主窗口。同一个数据文件夹只运行一个副本：再次启动时，已在运行的\n"
        "副本的窗口被提到前面，新启动的程序随即结束。\n"
        "\n"
        "选项：\n"
        "  -h, --help     显示本帮助并退出\n"
        "  -v, --version  显示版本并退出\n"
        "\n"
        "数据文件夹：程序所在的文件夹可写时就是它，否则为 $XDG_DATA_HOME/quelmChimedeck/\n"
        "（默认 ~/.local/share/quelmChimedeck/）。其中有 plan.dll（计划、节假日和运行日志）、\n"
        "Config.ini（开机自动运行、定时关机和重启）以及防止再次运行的锁文件。\n");
}

QString VersionText()
{
    // The version number comes from the QUELM_VERSION macro, which is set at build time.
    return QStringLiteral("quelmChimedeck（Quelm定时播放音乐软件）版本 %1\n")
        .arg(QLatin1String(QUELM_VERSION));
}

std::optional<QString> InfoRequested(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-stylesheet" is Qt's, not "-s -t -y ... -h".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // Unknown options are Qt's or the session manager's: not an error here.
    parser.parse(arguments);
    if (parser.isSet(help))
        return HelpText();
    if (parser.isSet(version))
        return VersionText();
    return std::nullopt;
}

} // namespace StartOptions
