/*
 * Runs ContentsText for one tag on a BackgroundWork thread and turns its outcome into Listed and
 * BusyChanged signals. Each Read takes a new generation number, and Deliver drops any result whose
 * number is no longer the latest.
 */
#include "ui/views/listing_reader.h"

#include "listing/contents_listing.h"
#include "ui/base/background_work.h"

namespace tolvane::ui {

ListingReader::ListingReader(QObject* parent) : QObject(parent) {}

void ListingReader::Read(const std::string& tag, bool sort, const NumberSeparators& seps) {
    // Deliver compares against this number; any later Read or Abandon makes it stale.
    const std::uint64_t generation = ++generation_;
    // BusyChanged fires only when busy_ changes, so back-to-back reads emit it once.
    if (!busy_) {
        busy_ = true;
        emit BusyChanged(true);
    }
    struct Result {
        bool ok = true;
        QString text;
    };
    // A read blocked on a dead mount must not hold up the window's end
    // either. It owns everything it touches.
    ++started_;
    work_.Start(
        this,
        [tag, sort, seps, factory = factory_](const WorkStop&) {
            Result r;
            try {
                std::unique_ptr<ListingSource> source =
                    factory ? factory() : MakeSystemListingSource();
                const std::string built =
                    ContentsText(*source, tag, sort, seps, nullptr, NameDisplay::kVisible);
                r.text = QString::fromUtf8(built.data(), static_cast<qsizetype>(built.size()));
            } catch (...) {
                r.ok = false;
            }
            return r;
        },
        [this, generation](Result r) { Deliver(generation, r.ok, r.text); });
}

void ListingReader::Abandon() {
    // Bumped before cancelling, so a result from a thread that cannot be stopped is still dropped.
    ++generation_;
    work_.Cancel();
    if (busy_) {
        busy_ = false;
        emit BusyChanged(false);
    }
}

void ListingReader::Deliver(std::uint64_t generation, bool ok, const QString& text) {
    if (generation != generation_) return;  // abandoned for a newer read
    busy_ = false;
    emit BusyChanged(false);
    if (ok) emit Listed(text);
}

}  // namespace tolvane::ui
