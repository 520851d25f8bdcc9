#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that come in from other programs (CSV from a spreadsheet, calendars): valid UTF-8,
// with or without its byte-order mark, is read as UTF-8; anything else is taken for GB18030,
// which contains the GBK that Chinese programs of old save in.
namespace TextDecode {

enum class Encoding { Utf8, Gb18030 };

struct Decoded
{
    QString Text; // without the leading byte-order mark
    Encoding ReadAs = Encoding::Utf8;
};

// nullopt when the bytes are neither UTF-8 nor GB18030 (or no GB18030 converter is there).
std::optional<Decoded> Decode(const QByteArray &bytes);

} // namespace TextDecode
