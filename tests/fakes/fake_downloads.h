/*
 * Fake download dialog and download manager that record what the program hands them. Each manager
 * call answers its Done or Listed callback before returning, except listDownloads with holdLists
 * set, which keeps the callback in held for the test to call later. With installed false, AddUrl
 * and AddUrlList record nothing and report failure; with accepts false they record the call but
 * still report failure.
 */
#pragma once

#include "ports/download_dialog.h"
#include "ports/download_manager.h"

#include <QList>
#include <QStringList>
#include <optional>

class FakeDownloadDialog : public DownloadDialog {
public:
    struct Asked {
        QString url;
        QString title;
    };
    QList<Asked> asked;
    void download(const QString &url, const QString &title) override { asked.append({url, title}); }
};

// Records what was handed over; each answer can be set to fail. Answers come at once, or,
// with holdLists, only when the test lets the held list answers go (a slow manager).
class FakeDownloadManager : public DownloadManager {
public:
    bool installed = true;
    bool accepts = true;
    QList<QStringList> addUrlCalls;
    QList<QStringList> addUrlListCalls;
    // Reports only whether the manager is installed; accepts plays no part here.
    void open(QObject *, Done done) override { done(installed); }
    void AddUrl(const QString &url, const QString &referrer, const QString &name, QObject *,
                Done done) override {
        if (installed)
            addUrlCalls.append({url, referrer, name});
        done(installed && accepts);
    }
    void AddUrlList(const QStringList &list, QObject *, Done done) override {
        if (installed)
            addUrlListCalls.append(list);
        done(installed && accepts);
    }
    QList<Entry> entries;
    bool holdLists = false;
    QList<Listed> held;
    int listCalls = 0;
    QStringList paused, resumed, removed, retried;
    void listDownloads(QObject *, Listed listed) override {
        ++listCalls;
        // listCalls has already counted this call, so a held call still shows up in the count
        // before any answer comes.
        if (holdLists)
            return held.append(listed);
        listed(entries);
    }
    void pause(const QString &id, QObject *, Done done) override {
        paused << id;
        done(true);
    }
    void resume(const QString &id, QObject *, Done done) override {
        resumed << id;
        done(true);
    }
    void remove(const QString &id, QObject *, Done done) override {
        removed << id;
        done(true);
    }
    void retry(const QString &id, QObject *, Done done) override {
        retried << id;
        done(true);
    }
    QString folder() const override { return QStringLiteral("/downloads"); }
};
