/*
 * Fetches a list of URLs one at a time on one transfer. start() asks for the first. Each
 * stateChanged stores the text and reports it through fetched, then next() moves on until
 * finished. abort() makes all later reports ignored.
 */
#include "net/fetch_texts.h"

#include "ports/http_transfer.h"

#include <QPointer>

FetchTexts::FetchTexts(TransferFactory &network, QStringList urls, QObject *parent)
    : QObject(parent), transfer_(network.newTransfer(this)), urls_(std::move(urls)) {
    connect(transfer_, &HttpTransfer::stateChanged, this, &FetchTexts::arrived);
}

void FetchTexts::start() {
    if (index_ < 0)
        next();
}

void FetchTexts::abort() {
    aborted_ = true;
    transfer_->cancel();
}

void FetchTexts::next() {
    ++index_;
    if (index_ >= urls_.size()) {
        emit finished();
        return;
    }
    transfer_->startRequest(urls_.at(index_));
}

void FetchTexts::arrived(int state) {
    if (aborted_ || index_ < 0 || index_ >= urls_.size())
        return;
    const bool ok = state == HttpTransfer::Complete;
    const QString text = ok ? transfer_->readAll() : QString();
    texts_ << text;
    // The listener may abort, or delete this object, when told.
    const int index = index_;
    // The QPointer shows whether a listener deleted this object inside fetched, so next() is never
    // reached on a dead object.
    QPointer<FetchTexts> alive(this);
    emit fetched(index, text, ok);
    if (alive && !aborted_)
        next();
}
