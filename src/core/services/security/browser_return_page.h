#pragma once

#include <QByteArray>
#include <QString>

/// The small HTML page a loopback listener sends back to the browser once it has what it waited for:
/// titled "Quorvel", a green level-two heading and one grey sentence, centred on a pale page in the
/// system font. Both texts are escaped.
QByteArray browserReturnPage(const QString &heading, const QString &sentence);
