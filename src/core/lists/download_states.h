#pragma once

#include <QString>

// What the downloads window says of a download: its state, and why it failed in the user's
// words where the manager's reason is known.
namespace DownloadStates {

// "active" → "下载中" and so on; a state the program does not know is shown as it is.
QString StateText(const QString &state);
// The manager's reason for a failed download: its code in Chinese where the program knows
// it, else the manager's own message, else a plain "出错".
QString FailureText(int code, const QString &message);

} // namespace DownloadStates
