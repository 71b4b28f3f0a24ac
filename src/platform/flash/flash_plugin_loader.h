#pragma once

#include "platform_layer.h"

#include "ports/flash_player.h"

#include <QStringList>

class QPluginLoader;

// Makes the gallery's Flash players. Where the program can take another process's window in
// (X11), a player is the viewer in its own process, beside the plugin: the web engine's memory
// goes back when the gallery closes. Elsewhere (Wayland) the plugin is loaded into the program
// the first time a player is asked for: nothing of the web engine is loaded before then. The
// plugin's metadata is checked before the library itself is loaded, so a stranger's file of
// that name never runs.
class FlashPluginLoader : public FlashPlayerFactory {
public:
    enum class Where { OwnProcessWhereItCan, InProcess };
    // folders: where the plugin is looked for, in order (empty: beside the program, then the
    // installed plugin folder).
    explicit FlashPluginLoader(QStringList folders = {}, Where where = Where::OwnProcessWhereItCan);
    ~FlashPluginLoader() override;

    FlashPlayer *newFlashPlayer(QObject *parent, QString *reason) override;

    static const QString PluginName;
    static const QString ViewerName;
    static const QString TextNoViewer;

private:
    FlashPlayerFactory *load(QString *reason);
    QStringList folders() const;

    QStringList folders_;
    Where where_;
    QPluginLoader *loader_ = nullptr;
    FlashPlayerFactory *factory_ = nullptr;
};
