#include "shell/outside_address.h"

#include <QStringList>

namespace OutsideAddress {

namespace {
const QStringList StreamSchemes = {QStringLiteral("http"),  QStringLiteral("https"),
                                   QStringLiteral("rtsp"),  QStringLiteral("rtsps"),
                                   QStringLiteral("rtspt"), QStringLiteral("mms"),
                                   QStringLiteral("mmsh"),  QStringLiteral("mmst")};
const QStringList DownloadSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("ftp")};
const QStringList RecordSchemes = {QStringLiteral("rtsp"),  QStringLiteral("rtsps"),
                                   QStringLiteral("rtspt"), QStringLiteral("mms"),
                                   QStringLiteral("mmsh"),  QStringLiteral("mmst")};
const QStringList WebSchemes = {QStringLiteral("http"), QStringLiteral("https")};

// A line break or another control character would split the address for a list or a
// program that reads lines, or hide part of it from the user.
bool hasControl(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// scheme "://" host, the scheme one of those given (in any letter case), the host not empty.
bool hasScheme(QStringView address, const QStringList &schemes) {
    if (hasControl(address))
        return false;
    const qsizetype colon = address.indexOf(QLatin1String("://"));
    if (colon <= 0)
        return false;
    const QStringView scheme = address.first(colon);
    bool known = false;
    for (const QString &s : schemes)
        known = known || scheme.compare(s, Qt::CaseInsensitive) == 0;
    if (!known)
        return false;
    const QStringView rest = address.sliced(colon + 3);
    return !rest.isEmpty() && rest.front() != QLatin1Char('/') && rest.front() != QLatin1Char(' ');
}
} // namespace

bool IsStream(QStringView address) {
    return hasScheme(address, StreamSchemes);
}

bool IsLocalFile(QStringView address) {
    if (hasControl(address))
        return false;
    if (address.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        address = address.sliced(7);
    // "//host/..." is not a local file.
    return address.size() > 1 && address.front() == QLatin1Char('/') &&
           address[1] != QLatin1Char('/');
}

bool IsPlayable(QStringView address) {
    return IsStream(address) || IsLocalFile(address);
}

bool IsDownloadable(QStringView address) {
    return hasScheme(address, DownloadSchemes);
}

bool IsRecordable(QStringView address) {
    return hasScheme(address, RecordSchemes);
}

bool IsWebPage(QStringView address) {
    return hasScheme(address, WebSchemes);
}

} // namespace OutsideAddress
