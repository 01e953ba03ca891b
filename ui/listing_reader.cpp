#include "ui/listing_reader.h"

#include <QCoreApplication>
#include <QPointer>
#include <thread>

#include "listing/contents_listing.h"

namespace tolvane::ui {

ListingReader::ListingReader(QObject* parent) : QObject(parent) {}

void ListingReader::Read(const std::string& tag, bool sort, const NumberSeparators& seps) {
    const std::uint64_t generation = ++generation_;
    if (!busy_) {
        busy_ = true;
        emit BusyChanged(true);
    }
    QPointer<ListingReader> self(this);
    // Detached: a read blocked on a dead mount must not hold up the window's
    // end either. It owns everything it touches.
    std::thread([self, generation, tag, sort, seps, factory = factory_] {
        bool ok = true;
        QString text;
        try {
            std::unique_ptr<ListingSource> source = factory ? factory() : MakeSystemListingSource();
            const std::string built =
                ContentsText(*source, tag, sort, seps, nullptr, NameDisplay::kVisible);
            text = QString::fromUtf8(built.data(), static_cast<qsizetype>(built.size()));
        } catch (...) {
            ok = false;
        }
        // Back on the window's thread, where `self` may be checked.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, ok, text] {
                if (self) self->Deliver(generation, ok, text);
            },
            Qt::QueuedConnection);
    }).detach();
}

void ListingReader::Abandon() {
    ++generation_;
    if (busy_) {
        busy_ = false;
        emit BusyChanged(false);
    }
}

void ListingReader::Deliver(std::uint64_t generation, bool ok, const QString& text) {
    ++arrived_;
    if (generation != generation_) return;  // abandoned for a newer read
    busy_ = false;
    emit BusyChanged(false);
    if (ok) emit Listed(text);
}

}  // namespace tolvane::ui
