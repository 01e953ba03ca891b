/*
 * Prints the report on the system's default printer by painting on a high-resolution QPrinter. The
 * constructor opens the printer, starts painting, sets the fixed-pitch font and measures the line
 * height, the ascent and the paintable page. PrintLine then draws each laid-out line at a running
 * y, moving to a new sheet when the next line would not fit. EndDocument finishes the job and
 * throws if that fails; Abandon, also run by the destructor, cancels an unfinished job.
 */
#include "ui/window/print_device.h"

#include <QFontMetricsF>
#include <QPrinterInfo>

#include "base/run_error.h"

namespace tolvane::ui {

QFont QtPrintDevice::ReportFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Ten point leaves room for the header and 51 detail lines in portrait,
    // and 36 in landscape, on A4 and Letter alike.
    font.setPointSizeF(10);
    return font;
}

QtPrintDevice::QtPrintDevice() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        throw RunError::Ours(error_numbers::kPrinterFailed,
                             "there is no default printer; set one up in the system's printer "
                             "settings, or clear \"Print Report\"");
    }
    printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer_->setDocName(QStringLiteral("Tolvane Report"));
    if (!painter_.begin(printer_.get())) {
        throw RunError::Ours(error_numbers::kPrinterFailed, "the printer \"" +
                                                                info.printerName().toStdString() +
                                                                "\" could not start the document");
    }
    painter_.setFont(ReportFont());
    // Measured against the printer device, so the line spacing is in the same printer pixels as
    // page_.
    const QFontMetricsF metrics(painter_.font(), printer_.get());
    lineHeight_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
    page_ = QRectF(QPointF(0, 0),
                   printer_->pageLayout().paintRectPixels(printer_->resolution()).size());
    StartPage();
}

QtPrintDevice::~QtPrintDevice() { Abandon(); }

int QtPrintDevice::Orientation() {
    // Portrait gives 1; any other orientation gives 2.
    return printer_->pageLayout().orientation() == QPageLayout::Portrait ? 1 : 2;
}

void QtPrintDevice::StartPage() { y_ = 0; }

void QtPrintDevice::PrintLine(const std::vector<PrintItem>& items) {
    if (!painter_.isActive()) {
        throw RunError::Ours(error_numbers::kPrinterFailed, "the print document was not open");
    }
    for (const std::string& line : LayoutPrintLine(items)) {
        // A page that cannot hold the report's page goes on to the next
        // sheet, as a printer would.
        if (y_ + lineHeight_ > page_.height() && y_ > 0) {
            NewPage();
        }
        if (!line.empty()) {
            // drawText places text on its baseline, so the ascent is added to the line's top.
            painter_.drawText(QPointF(0, y_ + ascent_), QString::fromStdString(line));
        }
        y_ += lineHeight_;
    }
}

void QtPrintDevice::NewPage() {
    if (!painter_.isActive() || !printer_->newPage()) {
        throw RunError::Ours(error_numbers::kPrinterFailed,
                             "the printer could not start a new page");
    }
    StartPage();
}

void QtPrintDevice::EndDocument() {
    if (!painter_.isActive()) return;
    // The printer's state is checked too, since end() can succeed while the printer has recorded
    // an error.
    if (!painter_.end() || printer_->printerState() == QPrinter::Error) {
        throw RunError::Ours(error_numbers::kPrinterFailed,
                             "the printer could not finish the document");
    }
}

void QtPrintDevice::Abandon() noexcept {
    if (!painter_.isActive()) return;
    // Aborting before end() discards the partial job instead of sending it.
    printer_->abort();
    painter_.end();
}

}  // namespace tolvane::ui
