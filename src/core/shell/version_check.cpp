#include "shell/version_check.h"

#include "ports/dialogs.h"
#include "ports/http_transfer.h"
#include "ports/installer.h"

namespace VersionCheck {

const QString FileName = QStringLiteral("tnplversion.txt");
const QString TextUpgrading = QStringLiteral("软件已升级，即将下载最新版本并安装！");
const QString TextUpgradeFailed = QStringLiteral("升级失败，请稍候重试！");

namespace {
// Only the space character goes, as in the version file's own rule: a line break stays and
// makes the text too long.
QString trimSpaces(const QString &text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

// A plain decimal with "." as its point, in single precision; nothing else is a number (Qt's
// reading would also take blanks and line breaks around the digits, a sign or an exponent).
bool readNumber(const QString &text, float *value) {
    bool digit = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c != QLatin1Char('.'))
            return false;
    }
    bool ok = false;
    const float v = text.toFloat(&ok);
    if (!digit || !ok)
        return false;
    *value = v;
    return true;
}
} // namespace

QString InstallerUrlInUse(const QString &compiledIn, bool runsFromOwnFolder) {
    if (runsFromOwnFolder || compiledIn.startsWith(QStringLiteral("https://")))
        return compiledIn;
    return {};
}

bool IsNewer(const QString &running, const QString &fileText) {
    const QString announced = trimSpaces(fileText);
    if (announced.size() != 4)
        return false;
    float mine = 0, theirs = 0;
    if (!readNumber(running, &mine) || !readNumber(announced, &theirs))
        return false;
    return mine < theirs;
}

Request::Request(TransferFactory &network, const QString &dataServerUrl, QObject *parent)
    : QObject(parent), request_(network.get(dataServerUrl + FileName, {}, this)) {
    connect(request_, &HttpRequest::finished, this, [this](const HttpResult &result) {
        done_ = true;
        if (result.ok())
            text_ = result.text;
        std::exchange(request_, nullptr)->deleteLater();
        emit answered();
    });
}

bool GetNewVersion(const Request &request, Dialogs &dialogs, Installer &installer,
                   const QString &installerUrl, const QString &running, QObject *context,
                   const std::function<void()> &beforeEnd) {
    if (!IsNewer(running, request.text()))
        return false;
    dialogs.message(TextUpgrading, Dialogs::Icon::Information);
    installer.download(installerUrl, context, [&dialogs, &installer, beforeEnd](bool came) {
        if (came)
            installer.start();
        else
            dialogs.message(TextUpgradeFailed, Dialogs::Icon::Information);
        if (beforeEnd)
            beforeEnd();
        installer.endProcess();
    });
    return true;
}

} // namespace VersionCheck
