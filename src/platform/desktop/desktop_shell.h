#pragma once

#include "platform_layer.h"

#include "ports/shell.h"

#include <QStringList>
#include <optional>

// The Linux desktop's programs, started with argument lists (never through a shell).
class DesktopShell : public Shell {
public:
    bool editText(const QString &path) override;
    bool playExternally(const QString &source) override;
    bool openUrl(const QString &url) override;
    bool openFile(const QString &path) override;
    bool openFolder(const QString &path) override;
    bool openVolumeControl() override;

    // A media player tried for "realplay": its program, and whether it takes "--" before
    // the address.
    struct ExternalPlayer {
        QString program;
        bool endsOptions;
    };
    // The media players tried, first installed wins.
    static const QList<ExternalPlayer> ExternalPlayers;
    // The arguments a player is started with for a source: none for "" (the player alone),
    // nothing at all when the source may not reach a player.
    static std::optional<QStringList> PlayerArguments(const ExternalPlayer &player,
                                                      const QString &source);
    // The volume controls tried, program and arguments, first installed wins.
    static const QList<QStringList> VolumeControls;
    // The text editors tried when the desktop names none for plain text.
    static const QStringList TextEditors;
    // The program and arguments of a desktop entry's Exec line for one file.
    static QStringList ExecCommand(const QString &exec, const QString &path);
};
