#pragma once

#include <QString>

#include <exception>
#include <string>

// Raised by the database layer when a file cannot be opened or a query fails.
// It carries one message text for the operator.
class DatabaseError : public std::exception
{
public:
    explicit DatabaseError(QString message)
        : FMessage(std::move(message))
        , FUtf8(FMessage.toStdString())
    {}
    const QString &Message() const { return FMessage; }
    const char *what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};
