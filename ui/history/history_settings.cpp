#include "ui/history/history_settings.h"

#include <QDateTime>
#include <QSettings>
#include <algorithm>

#include "history/history_database.h"

namespace tolvane::ui {
namespace {

constexpr const char* kDatabaseKey = "history/database";
constexpr const char* kKeepKey = "history/keep";
constexpr const char* kPeriodKey = "history/period";

// ~/.config/tolvane/tolvane.conf, whatever the application's name.
QSettings Stored() { return QSettings(QStringLiteral("tolvane"), QStringLiteral("tolvane")); }

}  // namespace

std::optional<std::int64_t> HistorySettings::ForgetLimit(std::int64_t now) const {
    if (keep <= 0) return std::nullopt;
    // Months as the calendar counts them, in local time, as a user says
    // "older than six months".
    const QDateTime at = QDateTime::fromSecsSinceEpoch(now);
    const QDateTime limit = period == Period::kDays ? at.addDays(-keep) : at.addMonths(-keep);
    return limit.toSecsSinceEpoch();
}

HistorySettings HistorySettings::Load() {
    const QSettings stored = Stored();
    HistorySettings s;
    // The path is kept as its bytes, whatever they are.
    const QByteArray database = stored.value(kDatabaseKey).toByteArray();
    s.database = database.isEmpty() ? HistoryDatabase::DefaultPath() : database.toStdString();
    s.keep = std::max(0, stored.value(kKeepKey, 0).toInt());
    s.period = stored.value(kPeriodKey).toString() == QLatin1String("days") ? Period::kDays
                                                                            : Period::kMonths;
    return s;
}

void HistorySettings::Save() const {
    QSettings stored = Stored();
    // The default is not written, so it follows $XDG_DATA_HOME.
    if (database == HistoryDatabase::DefaultPath()) {
        stored.remove(kDatabaseKey);
    } else {
        stored.setValue(kDatabaseKey, QByteArray::fromStdString(database));
    }
    stored.setValue(kKeepKey, keep);
    stored.setValue(kPeriodKey,
                    period == Period::kDays ? QStringLiteral("days") : QStringLiteral("months"));
    stored.sync();
}

}  // namespace tolvane::ui
