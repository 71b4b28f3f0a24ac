#pragma once

#include "ports/shell.h"

#include <QStringList>

class FakeShell : public Shell {
public:
    QStringList edited;
    QStringList played;
    QStringList opened;
    bool editText(const QString &path) override {
        edited << path;
        return true;
    }
    bool playExternally(const QString &source) override {
        played << source;
        return true;
    }
    bool browser = true; // false: the desktop has nothing to open files and pages with
    QStringList files;
    bool openFile(const QString &path) override {
        files << path;
        return browser;
    }
    QStringList folders;
    bool openFolder(const QString &path) override {
        folders << path;
        return true;
    }
    int volumeControls = 0;
    bool mixer = true; // false: the desktop has no volume control
    bool openVolumeControl() override {
        ++volumeControls;
        return mixer;
    }
    bool openUrl(const QString &url) override {
        opened << url;
        return browser;
    }
};
