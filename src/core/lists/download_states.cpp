/*
 * Turns a download's state word and the manager's exit code into the Chinese text the downloads
 * window shows. Where no translation exists, it falls back to the raw state or message.
 */
#include "lists/download_states.h"

namespace DownloadStates {

QString StateText(const QString &state) {
    if (state == QLatin1String("active"))
        return QStringLiteral("下载中");
    if (state == QLatin1String("recording"))
        return QStringLiteral("录制中");
    if (state == QLatin1String("waiting"))
        return QStringLiteral("等待中");
    if (state == QLatin1String("paused"))
        return QStringLiteral("已暂停");
    if (state == QLatin1String("complete"))
        return QStringLiteral("已完成");
    if (state == QLatin1String("error"))
        return QStringLiteral("出错");
    // Any other state, an empty one included, is shown unchanged.
    return state;
}

QString FailureText(int code, const QString &message) {
    // The download manager's exit codes (aria2's, which the program's manager is).
    switch (code) {
    case 2:
        return QStringLiteral("连接超时");
    case 3:
        return QStringLiteral("服务器上没有这个文件");
    case 5:
        return QStringLiteral("下载速度太慢");
    case 6:
        return QStringLiteral("网络出错");
    case 8:
        return QStringLiteral("服务器不支持断点续传");
    case 9:
        return QStringLiteral("磁盘空间不足");
    case 13:
        return QStringLiteral("文件已经存在");
    case 15:
    // Codes 15, 16 and 17 all show the same cannot-write text.
    case 16:
    case 17:
        return QStringLiteral("无法写入文件");
    case 18:
        return QStringLiteral("无法创建文件夹");
    case 19:
        return QStringLiteral("找不到服务器");
    case 22:
        return QStringLiteral("服务器的回答无法读取");
    case 23:
        return QStringLiteral("重定向次数太多");
    case 24:
        return QStringLiteral("服务器要求登录");
    case 29:
        return QStringLiteral("服务器忙，请稍后再试");
    default:
        break;
    }
    // An unknown code falls back to the manager's message, trimmed. A blank message, such as "  "
    // with code 1, gives the plain "出错".
    return message.trimmed().isEmpty() ? QStringLiteral("出错") : message.trimmed();
}

} // namespace DownloadStates
