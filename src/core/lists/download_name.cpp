#include "lists/download_name.h"

#include "shell/outside_address.h"

#include <QUrl>

#include <optional>

namespace DownloadName {

namespace {
constexpr qsizetype MaxNameBytes = 255;
constexpr qsizetype MaxExtensionLength = 8;
const QString FallbackTitle = QStringLiteral("歌曲");

qsizetype utf8Size(QStringView text) {
    return text.toUtf8().size();
}

// The text's first whole characters that fit in the given bytes of UTF-8, counted in one pass
// (a server's header may give a name of many kilobytes).
QString cutToBytes(const QString &text, qsizetype bytes) {
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        const char16_t c = text[end].unicode();
        // A lone surrogate is written as U+FFFD, three bytes.
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (used + size > bytes)
            break;
        used += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString cleaned(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QChar(0) || c.category() == QChar::Other_Control)
            out += QLatin1Char('_');
        // Direction and other invisible format marks go: "bashrc<RLO>gpj.rm" would show
        // as "bashrcmr.jpg".
        else if (c.category() != QChar::Other_Format)
            out += c;
    }
    return out.trimmed();
}
} // namespace

QString ExtensionOf(const QString &url) {
    const QString path = QUrl(url).path();
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || last.size() - dot > MaxExtensionLength + 1)
        return {};
    const QString ext = last.mid(dot);
    for (qsizetype i = 1; i < ext.size(); ++i)
        if (!ext[i].isLetterOrNumber() || ext[i].unicode() > 127)
            return {};
    return ext.size() > 1 ? ext : QString();
}

namespace {
QString safeName(const QString &title, const QString &ext) {
    QString base = cleaned(title);
    // A name that ends in the address's extension already (a local file's name) keeps it once.
    if (!ext.isEmpty() && base.endsWith(ext, Qt::CaseInsensitive))
        base.chop(ext.size());
    // A name never starts with a dot (a hidden file, or one that replaces a settings file such
    // as .bashrc) or a dash (read as an option by the programs the file is later given to).
    qsizetype lead = 0;
    while (lead < base.size() && (base[lead] == QLatin1Char('.') ||
                                  base[lead] == QLatin1Char('-') || base[lead].isSpace()))
        ++lead;
    base.remove(0, lead);
    base = cutToBytes(base, MaxNameBytes - utf8Size(ext)).trimmed();
    if (base.isEmpty() || base == QLatin1String("..") || base == QLatin1String("."))
        base = FallbackTitle;
    return base + ext;
}

// One parameter's value of a header: quoted (with its escapes) or a token.
std::optional<QByteArray> parameter(const QByteArray &header, const QByteArray &name) {
    for (qsizetype at = 0; at < header.size();) {
        qsizetype semi = at;
        bool quoted = false;
        while (semi < header.size() && (quoted || header[semi] != ';')) {
            if (header[semi] == '"')
                quoted = !quoted;
            else if (quoted && header[semi] == '\\')
                ++semi;
            ++semi;
        }
        const QByteArray part = header.mid(at, semi - at).trimmed();
        at = semi + 1;
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.startsWith('"')) {
            QByteArray unquoted;
            for (qsizetype i = 1; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                unquoted += value[i];
            }
            value = unquoted;
        }
        return value;
    }
    return std::nullopt;
}
} // namespace

QString FileNameFor(const QString &title, const QString &url) {
    return safeName(title, ExtensionOf(url));
}

QString FileNameFor(const QString &title, const QString &url, const QString &serverName) {
    if (serverName.isEmpty())
        return FileNameFor(title, url);
    const qsizetype dot = serverName.lastIndexOf(QLatin1Char('.'));
    QString ext = dot > 0 ? serverName.mid(dot) : QString();
    bool plain = ext.size() > 1 && ext.size() <= MaxExtensionLength + 1;
    for (qsizetype i = 1; plain && i < ext.size(); ++i)
        plain = ext[i].isLetterOrNumber() && ext[i].unicode() <= 127;
    if (!plain)
        return safeName(serverName, {});
    return safeName(serverName.left(dot), ext);
}

QString FromContentDisposition(const QByteArray &header) {
    QString name;
    // RFC 5987: charset'language'percent-encoded bytes.
    if (const auto extended = parameter(header, "filename*")) {
        const QList<QByteArray> parts = extended->split('\'');
        if (parts.size() == 3) {
            const QByteArray bytes = QByteArray::fromPercentEncoding(parts[2]);
            const QByteArray charset = parts[0].toLower();
            if (charset == "utf-8")
                name = QString::fromUtf8(bytes);
            else if (charset == "iso-8859-1")
                name = QString::fromLatin1(bytes);
        }
    }
    if (name.isEmpty())
        if (const auto plain = parameter(header, "filename"))
            name = QString::fromUtf8(*plain);
    // Only a name: never a folder of the server's choosing.
    name = name.mid(
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    return name.trimmed();
}

QString RefusalText(const QString &url) {
    if (OutsideAddress::IsDownloadable(url) || OutsideAddress::IsRecordable(url))
        return {};
    if (OutsideAddress::IsLocalFile(url))
        return QStringLiteral("这首歌曲就在您的电脑上，不用下载：\n%1").arg(url);
    return QStringLiteral("下载管理器只能下载 http、https 和 ftp 开头的地址，或录下 rtsp 和 mms "
                          "开头的流媒体，这个地址不行：\n%1")
        .arg(url);
}

QString SizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace DownloadName
