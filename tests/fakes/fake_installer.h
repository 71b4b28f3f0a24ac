#pragma once

#include "ports/installer.h"

#include <QStringList>
#include <functional>

// Records what the version check asks of the installer; the process never ends.
class FakeInstaller : public Installer {
public:
    bool downloads = true; // what download answers
    QStringList calls;     // "download:URL", "start", "end", in order
    // What the user does while the installer comes (the window stays usable meanwhile).
    std::function<void()> whileDownloading;

    void download(const QString &url, QObject *, std::function<void(bool)> done) override {
        calls << QStringLiteral("download:") + url;
        if (whileDownloading)
            whileDownloading();
        done(downloads);
    }
    void start() override { calls << QStringLiteral("start"); }
    void endProcess() override { calls << QStringLiteral("end"); }
};
