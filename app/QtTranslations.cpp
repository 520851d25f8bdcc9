#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// Texts that Qt's Chinese catalogue lacks: Qt 6 moved the file type names of the file dialog
// ("Folder" in its type column) to a context the catalogue does not know yet.
class TMissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char *, const char16_t *> texts[] = {
            {"Folder", u"文件夹"},     {"File Folder", u"文件夹"}, {"Drive", u"驱动器"},
            {"Shortcut", u"快捷方式"}, {"Alias", u"替身"},         {"Unknown", u"未知"},
        };
        for (const auto &[source, text] : texts)
            if (std::strcmp(source, sourceText) == 0)
                return QString::fromUtf16(text);
        return {};
    }
};

} // namespace

bool InstallQtTranslations(const QString &folder)
{
    static bool supplemented = false;
    if (!supplemented)
        supplemented =
            QCoreApplication::installTranslator(new TMissingQtTexts(QCoreApplication::instance()));
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt" is the catalogue that pulls in qtbase and the other modules' texts.
    if (!translator->load(
            QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
            folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
