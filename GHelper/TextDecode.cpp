#include "GHelper/TextDecode.h"

#include <QStringDecoder>

namespace TextDecode {

std::optional<Decoded> Decode(const QByteArray &bytes)
{
    // One mark is dropped, whatever follows; a second one is text like any other.
    const QByteArrayView body =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    constexpr auto kFlags =
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringDecoder::Utf8, kFlags);
    QString text = utf8(body);
    if (!utf8.hasError())
        return Decoded{text, Encoding::Utf8};
    // Not one of Qt's own encodings: the name goes to ICU.
    QStringDecoder gb("GB18030", kFlags);
    if (!gb.isValid())
        return std::nullopt;
    text = gb(body);
    if (gb.hasError())
        return std::nullopt;
    return Decoded{text, Encoding::Gb18030};
}

} // namespace TextDecode
