#include "shell/server_port.h"

#include "shell/local_file.h"

#include <QDir>
#include <QStandardPaths>

namespace ServerPort {

namespace {
// "65535\n" and a little room; a longer file is not a port.
constexpr qint64 MaxFileBytes = 8;
constexpr qsizetype MaxDigits = 5;

const QString Loopback = QStringLiteral("127.0.0.1:");

// The address with the authority from moved to to, where from stands whole: a bare
// "host:port", or a URL's authority followed by its end, a path, a query or a fragment.
QString moved(const QString &address, const QString &from, const QString &to) {
    if (address == from)
        return to;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return address;
    const qsizetype start = scheme + 3;
    const qsizetype end = start + from.size();
    if (QStringView(address).mid(start, from.size()) != from ||
        (end < address.size() && !QStringLiteral("/?#").contains(address.at(end))))
        return address;
    return address.left(start) + to + address.mid(end);
}
} // namespace

quint16 Read(const QString &file) {
    bool cut = false;
    const auto bytes = LocalFile::Read(file, MaxFileBytes, &cut);
    if (!bytes || cut)
        return 0;
    QByteArrayView digits(*bytes);
    if (digits.endsWith('\n'))
        digits.chop(1);
    if (digits.isEmpty() || digits.size() > MaxDigits)
        return 0;
    int port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535 ? quint16(port) : 0;
}

QString FileOfTheUsersServer() {
    // Qt gives none when the folder it would use is not the user's own.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/tonaply/server-port");
}

QString MovedAddress(const QString &address, quint16 port, quint16 builtInPort) {
    if (port == 0)
        return address;
    return moved(address, Loopback + QString::number(builtInPort),
                 Loopback + QString::number(port));
}

ServerEndpoints MoveTo(ServerEndpoints endpoints, quint16 port, quint16 builtInPort) {
    if (port == 0)
        return endpoints;
    endpoints.ownServerPort = port;
    const QString from = Loopback + QString::number(builtInPort);
    const QString to = Loopback + QString::number(port);
    for (QString *address :
         {&endpoints.dataServerUrl, &endpoints.updateInstallerUrl, &endpoints.engines.engineI,
          &endpoints.engines.engineII, &endpoints.lyricsSite, &endpoints.homePage})
        *address = moved(*address, from, to);
    return endpoints;
}

ServerEndpoints OnTheUsersServer(ServerEndpoints endpoints) {
    return MoveTo(std::move(endpoints), Read(FileOfTheUsersServer()));
}

} // namespace ServerPort
