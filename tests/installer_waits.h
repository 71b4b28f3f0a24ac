#pragma once

// A test's wait for the installer's answer: the program goes on while it comes.
#include "ports/installer.h"

#include <QObject>
#include <QTest>
#include <optional>

inline bool InstallerFetched(Installer &installer, const QString &url) {
    QObject context;
    std::optional<bool> ok;
    installer.download(url, &context, [&ok](bool came) { ok = came; });
    if (!QTest::qWaitFor([&ok] { return ok.has_value(); }, 60000))
        return false;
    return *ok;
}
