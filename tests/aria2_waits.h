/*
 * Each helper turns one of the download manager's callback calls into a plain return value: it
 * passes a lambda that fills a local, then lets QTest::qWaitFor run the event loop until that
 * local is set or WaitMs runs out. A local QObject is the context of each call. No answer in time
 * reads as failure: false, an empty optional, or a Result built with the text "no answer".
 */
#pragma once

// A test's (or a benchmark's) wait for aria2's answers: the program itself never waits, but a
// check of what aria2 did reads best in order.
#include "aria2/aria2_download_manager.h"
#include "aria2/aria2_rpc.h"

#include <QObject>
#include <QTest>
#include <optional>

namespace Aria2Waits {

// At most 20 seconds per wait, so an aria2 that never answers fails the check instead of stalling
// the test.
constexpr int WaitMs = 20000;

inline bool added(DownloadManager &manager, const QString &url, const QString &referrer,
                  const QString &name) {
    QObject context;
    std::optional<bool> ok;
    manager.AddUrl(url, referrer, name, &context, [&](bool taken) { ok = taken; });
    (void)QTest::qWaitFor([&] { return ok.has_value(); }, WaitMs);
    return ok.value_or(false);
}

inline bool addedList(DownloadManager &manager, const QStringList &list) {
    QObject context;
    std::optional<bool> ok;
    manager.AddUrlList(list, &context, [&](bool taken) { ok = taken; });
    (void)QTest::qWaitFor([&] { return ok.has_value(); }, WaitMs);
    return ok.value_or(false);
}

// Reaches aria2 as a hand-off does, starting it when none runs.
inline bool reached(DownloadManager &manager) {
    return addedList(manager, {QStringLiteral("http://maker.example/")});
}

// Keeps "no answer" (nullopt) apart from "no downloads" (an empty list); downloads() below folds
// the two into an empty list.
inline std::optional<QList<DownloadManager::Entry>> listed(DownloadManager &manager) {
    QObject context;
    bool answered = false;
    std::optional<QList<DownloadManager::Entry>> entries;
    manager.listDownloads(&context, [&](const auto &list) {
        entries = list;
        answered = true;
    });
    (void)QTest::qWaitFor([&] { return answered; }, WaitMs);
    return entries;
}

inline QList<DownloadManager::Entry> downloads(DownloadManager &manager) {
    return listed(manager).value_or(QList<DownloadManager::Entry>{});
}

// command is any manager method that takes an id, a context and a Done callback, so this one
// helper waits on each such per-download command.
inline bool done(DownloadManager &manager,
                 void (DownloadManager::*command)(const QString &, QObject *,
                                                  DownloadManager::Done),
                 const QString &id) {
    QObject context;
    std::optional<bool> ok;
    (manager.*command)(id, &context, [&](bool taken) { ok = taken; });
    (void)QTest::qWaitFor([&] { return ok.has_value(); }, WaitMs);
    return ok.value_or(false);
}

inline Aria2Rpc::Result called(Aria2DownloadManager &manager, const QString &method,
                               const QJsonArray &params) {
    QObject context;
    std::optional<Aria2Rpc::Result> result;
    manager.rpc().call(method, params, &context, [&](const Aria2Rpc::Result &r) { result = r; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, WaitMs);
    return result.value_or(Aria2Rpc::Result{{}, QStringLiteral("no answer")});
}

} // namespace Aria2Waits
