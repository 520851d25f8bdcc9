#pragma once

#include <memory>

// The operating system's shutdown command: each action starts it hidden and returns at once.
// Nothing is reported; a refused or failed command goes unnoticed.
class TPowerCommand
{
public:
    enum class TPowerAction {
        Shutdown, // power off after a countdown of one minute, closing applications
        Restart,  // restart after a countdown of one minute
        Abort,    // cancel a pending shutdown or restart
    };

    virtual ~TPowerCommand() = default;
    virtual void Run(TPowerAction action) = 0;
};

// This platform's command.
std::unique_ptr<TPowerCommand> CreateSystemPowerCommand();
