#pragma once

#include "ports/http_transfer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// A transfer the test answers by hand: it records what was asked and reports only when told,
// so a test decides exactly when a page arrives, fails or comes too late.
class FakeTransfer : public HttpTransfer {
public:
    FakeTransfer(const QHash<QString, QString> &files, QObject *parent)
        : HttpTransfer(parent), files_(files) {}

    QStringList requested; // every startRequest, in order
    QString pending;       // the request under way, "" when none
    int cancels = 0;

    // A request for one of the files is answered with it as soon as events flow; any other
    // stays under way until the test answers or fails it.
    void startRequest(const QString &url) override {
        endPending();
        requested << url;
        pending = url;
        if (files_.contains(url))
            QTimer::singleShot(0, this, [this, url] {
                if (pending == url)
                    answer(files_.value(url));
            });
    }
    QString readPiece(int size) override {
        const QString piece = body_.mid(readPos_, size);
        readPos_ += piece.size();
        return piece;
    }
    void cancel() override {
        ++cancels;
        endPending();
    }
    void setTimeout(int) override {}
    qint64 sizeCap = -1;
    void setSizeCap(qint64 bytes) override { sizeCap = bytes; }

    // The request under way completes with this page.
    void answer(const QString &page) {
        pending.clear();
        body_ = page;
        readPos_ = 0;
        emit stateChanged(Complete);
    }
    // The request under way fails.
    void fail() {
        pending.clear();
        failureReason_ = QStringLiteral("fake failure");
        emit stateChanged(Failed);
    }

private:
    void endPending() {
        if (!pending.isEmpty())
            fail();
    }
    const QHash<QString, QString> &files_;
    QString body_;
    qsizetype readPos_ = 0;
};

// A request the test answers by hand, like FakeTransfer: one for a file the factory knows is
// answered with it as soon as events flow.
class FakeRequest : public HttpRequest {
public:
    FakeRequest(const QString &url, const QHash<QString, QString> &files, QObject *parent)
        : HttpRequest(parent), url(url) {
        if (files.contains(url))
            QTimer::singleShot(0, this, [this, text = files.value(url)] { answer(text); });
    }
    const QString url;
    bool ended = false;
    void cancel() override { fail(HttpResult::Failure::Cancelled); }
    void answer(const QString &text) {
        HttpResult result;
        result.status = 200;
        result.text = text;
        result.bytes = text.toUtf8();
        end(result);
    }
    void fail(HttpResult::Failure failure = HttpResult::Failure::Refused) {
        HttpResult result;
        result.failure = failure;
        result.reason = QStringLiteral("fake failure");
        end(result);
    }

private:
    void end(const HttpResult &result) {
        if (ended)
            return;
        ended = true;
        emit finished(result);
    }
};

// Makes fake transfers and requests and keeps them in reach of the test. files: what they
// find.
class FakeTransferFactory : public TransferFactory {
public:
    QHash<QString, QString> files;
    QList<QPointer<FakeTransfer>> made;
    QList<QPointer<FakeRequest>> requests;

    HttpRequest *get(const QString &url, const HttpOptions &, QObject *parent) override {
        auto *r = new FakeRequest(url, files, parent);
        requests << r;
        return r;
    }
    // The request for url still under way, if any.
    FakeRequest *pending(const QString &url) const {
        for (const QPointer<FakeRequest> &r : requests)
            if (r && !r->ended && r->url == url)
                return r;
        return nullptr;
    }

    HttpTransfer *newTransfer(QObject *parent) override {
        auto *t = new FakeTransfer(files, parent);
        made << t;
        return t;
    }
    FakeTransfer *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};
