#pragma once

#include <QString>

#include <memory>

// Who a notice comes from, as the desktop shows it.
struct TNoticeSender
{
    QString AppName;
    // A name from the desktop's icon theme.
    QString IconName;
    // The launcher's file name without ".desktop": the desktop files the notice under it.
    QString DesktopEntry;
};

// The desktop's own notices, for a desktop without a tray to show one from its icon. Show hands
// the notice on and returns at once, never waiting for the desktop; where the desktop has no
// notice service the notice is dropped without a word.
class TDesktopNotices
{
public:
    // How pressing the notice is; the same three as the tray's messages.
    enum class TLevel {
        Information,
        Warning,
        Critical,
    };

    virtual ~TDesktopNotices() = default;
    virtual void Show(const QString &summary, const QString &body, TLevel level) = 0;
};

// This platform's notices, through the user's session.
std::unique_ptr<TDesktopNotices> CreateDesktopNotices(const TNoticeSender &sender);
