#pragma once

#include <QObject>
#include <QString>
#include <functional>

class Dialogs;
class HttpRequest;
class Installer;
class TransferFactory;

// The start-up question to the data server: is there a newer version? If so the program says
// so, fetches and starts the installer and ends.
namespace VersionCheck {

extern const QString FileName; // "tnplversion.txt", in the data server's folder
extern const QString TextUpgrading;
extern const QString TextUpgradeFailed;

// Whether the version file's text announces a version newer than running: four characters
// once the spaces at both ends are gone, read as a number greater than running's.
bool IsNewer(const QString &running, const QString &fileText);

// The installer address the version check uses; "" turns the check off. A program run from
// its own folder (the build tree, a portable copy: the demo) takes its compiled-in address
// as it is. An installed program takes an update only from an https:// address: a loopback
// or plain http address could be answered by any program of the machine or the network path,
// which would then have its installer run.
QString InstallerUrlInUse(const QString &compiledIn, bool runsFromOwnFolder);

// The question to the data server, a request of its own: asked as soon as it is made, so the
// answer is on its way while the main window is being built.
class Request : public QObject {
    Q_OBJECT
public:
    Request(TransferFactory &network, const QString &dataServerUrl, QObject *parent = nullptr);
    // Whether the answer (or its failure) is in; answered is emitted once when it comes.
    bool isAnswered() const { return done_; }
    // The version file's text; "" when the server did not answer with it (or not yet).
    const QString &text() const { return text_; }

signals:
    void answered();

private:
    HttpRequest *request_;
    bool done_ = false;
    QString text_;
};

// GetNewVersion, once the request is answered: when the answer announces a newer version,
// says so, fetches the installer and returns true: the process ends once the installer came
// (and was started) or failed (and that was said); the caller goes no further. Otherwise
// returns false without a word. beforeEnd runs just before the process ends (the window was
// usable while the installer came: what the user did meanwhile is saved there). The
// installer's answer is taken while context lives.
bool GetNewVersion(const Request &request, Dialogs &dialogs, Installer &installer,
                   const QString &installerUrl, const QString &running, QObject *context,
                   const std::function<void()> &beforeEnd = {});

} // namespace VersionCheck
