// Reads a directory's listing for the text pane on a thread of its own, so a
// directory of 200,000 files, or one on a mount that no longer answers,
// never holds up the window. A newer read abandons the older one: its
// result, if it ever comes, is dropped. A read stuck in the kernel cannot be
// stopped; its thread is left to finish (or not) on its own.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "format/numeric_pattern.h"
#include "scan/directory_search.h"
#include "ui/base/background_work.h"

namespace tolvane::ui {

class ListingReader final : public QObject {
    Q_OBJECT
  public:
    using SourceFactory = std::function<std::unique_ptr<ListingSource>()>;

    explicit ListingReader(QObject* parent = nullptr);

    // Where listings are read from; called on the reading thread, once per
    // read. Tests pass a source that blocks or counts.
    void SetSourceFactory(SourceFactory factory) { factory_ = std::move(factory); }

    void Read(const std::string& tag, bool sort, const NumberSeparators& seps);
    // Drops whatever read is still going.
    void Abandon();
    bool Busy() const { return busy_; }
    // Reads whose thread has ended, abandoned ones included (their results
    // dropped).
    std::uint64_t ResultsArrived() const {
        return started_ - static_cast<std::uint64_t>(work_.Threads());
    }

  signals:
    // The pane's text of the latest read (control characters made visible),
    // with CR LF line ends.
    void Listed(const QString& crlfText);
    void BusyChanged(bool busy);

  private:
    void Deliver(std::uint64_t generation, bool ok, const QString& text);

    SourceFactory factory_;
    std::uint64_t generation_ = 0;
    std::uint64_t started_ = 0;
    BackgroundWork work_;
    bool busy_ = false;
};

}  // namespace tolvane::ui
