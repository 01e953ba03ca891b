// The report on the system's default printer. The core lays each line out in
// character columns; drawing those strings in a fixed-pitch font keeps the
// columns straight on paper.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "outputs/report_printer.h"

namespace tolvane::ui {

class QtPrintDevice final : public PrintDevice {
  public:
    // Opens the default printer and starts the document. Throws RunError
    // when there is no printer or it cannot start.
    QtPrintDevice();
    ~QtPrintDevice() override;

    int Orientation() override;
    void PrintLine(const std::vector<PrintItem>& items) override;
    void NewPage() override;
    void EndDocument() override;
    void Abandon() noexcept override;

    static QFont ReportFont();

  private:
    void StartPage();

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    qreal lineHeight_ = 0;
    qreal ascent_ = 0;
    qreal y_ = 0;
    QRectF page_;
};

}  // namespace tolvane::ui
