#include "platform/PowerCommand.h"

#include <QProcess>
#include <QStringList>

namespace {

// systemd's (and sysvinit's) shutdown: "+1" gives the same one-minute warning as the
// Windows command, and -c cancels it.
class TLinuxPowerCommand final : public TPowerCommand
{
public:
    void Run(TPowerAction action) override
    {
        QStringList arguments;
        switch (action) {
        case TPowerAction::Shutdown:
            arguments = {QStringLiteral("-h"), QStringLiteral("+1")};
            break;
        case TPowerAction::Restart:
            arguments = {QStringLiteral("-r"), QStringLiteral("+1")};
            break;
        case TPowerAction::Abort:
            arguments = {QStringLiteral("-c")};
            break;
        }
        // An argument list, no shell; detached so that nothing waits for it.
        QProcess::startDetached(QStringLiteral("shutdown"), arguments);
    }
};

} // namespace

std::unique_ptr<TPowerCommand> CreateSystemPowerCommand()
{
    return std::make_unique<TLinuxPowerCommand>();
}
