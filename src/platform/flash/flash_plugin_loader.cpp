/*
 * Makes Flash players from the viewer plugin. Under xcb with OwnProcessWhereItCan, newFlashPlayer
 * runs the viewer executable from the first folder that also holds the plugin. Otherwise load()
 * searches the folders in order, skips files whose metadata names another IID, and keeps the first
 * matching factory and its loader for later calls. A failed search caches nothing, so the next
 * call searches again.
 */
#include "flash/flash_plugin_loader.h"

#include "endpoints.h"
#include "flash/flash_viewer_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPluginLoader>

const QString FlashPluginLoader::PluginName = QStringLiteral("libtonaply_flash_viewer.so");
const QString FlashPluginLoader::ViewerName = QStringLiteral("tonaply-flash-viewer");
const QString FlashPluginLoader::TextNoViewer =
    QStringLiteral("无法播放动画：程序的 Flash 播放组件没有安装或已损坏。");

FlashPluginLoader::FlashPluginLoader(QStringList folders, Where where)
    : folders_(std::move(folders)), where_(where) {}

FlashPluginLoader::~FlashPluginLoader() {
    // The players made are gone with their windows by now; the library stays mapped until
    // the process ends, as plugins do.
    delete loader_;
}

FlashPlayerFactory *FlashPluginLoader::load(QString *reason) {
    if (factory_)
        return factory_;
    for (const QString &folder : folders()) {
        const QString path = QDir(folder).filePath(PluginName);
        if (!QFileInfo(path).isFile())
            continue;
        // The metadata is read before instance() loads the library, so a file with another IID
        // never runs.
        auto *loader = new QPluginLoader(path);
        if (loader->metaData().value(QStringLiteral("IID")).toString() !=
            QLatin1String(FlashPlayerFactory_iid)) {
            delete loader;
            continue;
        }
        if (auto *factory = qobject_cast<FlashPlayerFactory *>(loader->instance())) {
            loader_ = loader;
            factory_ = factory;
            return factory_;
        }
        delete loader;
    }
    // reason is set only when no folder gave a factory.
    if (reason)
        *reason = TextNoViewer;
    return nullptr;
}

QStringList FlashPluginLoader::folders() const {
    if (!folders_.isEmpty())
        return folders_;
    // By default the program's folder, then the folder TONAPLY_LIBS_FROM_BIN names relative to it.
    return {QCoreApplication::applicationDirPath(),
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral(TONAPLY_LIBS_FROM_BIN))};
}

FlashPlayer *FlashPluginLoader::newFlashPlayer(QObject *parent, QString *reason) {
    // Another process's window can be taken in on X11 only.
    if (where_ == Where::OwnProcessWhereItCan &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        for (const QString &folder : folders()) {
            // The viewer beside our own plugin, not any program of that name.
            const QFileInfo viewer(QDir(folder).filePath(ViewerName));
            // The viewer must be an executable file with the plugin beside it; when no folder has
            // both, the player is made in this process.
            if (viewer.isFile() && viewer.isExecutable() &&
                QFileInfo(QDir(folder).filePath(PluginName)).isFile())
                return new FlashViewerProcess(viewer.filePath(), parent);
        }
    }
    FlashPlayerFactory *factory = load(reason);
    return factory ? factory->newFlashPlayer(parent, reason) : nullptr;
}
