#pragma once

#include <QRandomGenerator>
#include <QString>

// words × 64 random bits as hexadecimal digits: the journal's keys and database identities.
inline QString RandomHex(int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                         QLatin1Char('0'));
    return text;
}
