#include "ui/views/age_tab.h"

#include <QDateTime>
#include <QPointer>

#include "ui/views/age_chart_view.h"

namespace tolvane::ui {

AgeTab::AgeTab(QWidget* parent)
    : FileViewTab(parent, QStringLiteral("Sorting the files by age...")) {
    setObjectName(QStringLiteral("ageTab"));
    chart_ = new AgeChartView(this);
    LayOut(chart_);
    connect(chart_, &AgeChartView::BarChosen, this,
            [this](const AgeBar& chosen, const QString& label) {
                emit PeriodChosen(chosen.period, label);
            });
}

void AgeTab::Clear() { chart_->Clear(); }

std::function<FileViewTab::Shower()> AgeTab::Query(const Key& key) {
    QPointer<AgeTab> self(this);
    const FileTime now = QDateTime::currentSecsSinceEpoch();
    return [store = Files().store, key, self, now]() -> Shower {
        const FileScope scope{*store, key.top, key.measure};
        auto chart = std::make_shared<AgeChart>(AgesOf(scope, now));
        const QString text = SizeText(chart->total) + QStringLiteral(" in ") +
                             ScopeText(*store, key.top) +
                             QStringLiteral(
                                 ", by last modification. Click a bar to list its "
                                 "largest files.");
        return [self, chart, text] {
            self->chart_->SetChart(std::move(*chart));
            return text;
        };
    };
}

}  // namespace tolvane::ui
