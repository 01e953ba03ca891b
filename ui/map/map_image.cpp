/*
 * Paints a treemap with a legend beside it into a QImage, and can write that picture to disk as a
 * PNG. PaintMapPicture splits the image into the map area on the left, given by MapArea, and a
 * legend strip on the right. The map is painted straight into the image's pixels with one of three
 * colourings (growth, one highlighted type, or by type), and then QPainter draws the legend in the
 * strip. The legend's width and font size follow the picture's size, and legend rows that would
 * pass the bottom are left out. WriteMapPng paints from directory 0 and writes the encoded bytes
 * through stdio.
 */
#include "ui/map/map_image.h"

#include <QBuffer>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "format/binary_size.h"
#include "map/cushion_render.h"

namespace tolvane::ui {

namespace {

constexpr QRgb kBackground = 0xff2b2b2b;
constexpr QRgb kLegendBackground = 0xfff4f4f4;

// Example: at width 1200 a quarter is 300 and a third 400, giving 300. At width 450 a quarter is
// 112, clamped up to 200, but a third is 150, so the result is 150. The map therefore keeps at
// least two thirds of the width.
int LegendWidth(QSize size) {
    return std::min(size.width() / 3, std::clamp(size.width() / 4, 200, 300));
}

// Large enough to read, small enough for "1.9 GB, 13,456 files" on one line.
int FontPixels(QSize size, int legendWidth) {
    // Example: height 900 with a legend 300 wide gives min(15, 17) = 15 pixels.
    return std::clamp(std::min(size.height() / 60, legendWidth / 17), 10, 16);
}

QString Count(std::uint64_t n) { return QLocale(QLocale::English).toString(qulonglong(n)); }

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A binary size without its decimals, rounded: "12.7 MiB" as "13 MiB".
QString WholeSize(const QString& size) {
    const qsizetype space = size.indexOf(QLatin1Char(' '));
    if (space < 0) return size;
    // Only the number before the first space is rounded. Text with no space comes back unchanged,
    // and a part that does not parse reads as 0.
    return QString::number(qRound64(size.left(space).toDouble())) + size.mid(space);
}

// A type's size and count in `width` pixels without cutting a number: the
// size drops its decimals first, then " files" goes; the shortest left is
// drawn smaller until it fits.
void DrawWholeNumbers(QPainter& p, const QRect& rect, std::uint64_t bytes, std::uint64_t files) {
    const QString size = Text(FormatBinarySize(bytes));
    const QString count = Count(files);
    const QString word = files == 1 ? QStringLiteral(" file") : QStringLiteral(" files");
    const QString forms[] = {size + QStringLiteral(", ") + count + word,
                             WholeSize(size) + QStringLiteral(", ") + count + word,
                             WholeSize(size) + QStringLiteral(", ") + count};
    // The forms run from longest to shortest, and the first that fits is drawn in the current
    // font.
    for (const QString& form : forms) {
        if (p.fontMetrics().horizontalAdvance(form) <= rect.width()) {
            p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, form);
            return;
        }
    }
    const QString& shortest = forms[std::size(forms) - 1];
    QFont smaller = p.font();
    // Shrinks one pixel at a time down to a floor of 4, and draws the shortest form even if it
    // still does not fit. This relies on a pixel-sized font, as PaintLegend's is; a point-sized
    // font reports -1 and is not shrunk.
    while (smaller.pixelSize() > 4 &&
           QFontMetrics(smaller).horizontalAdvance(shortest) > rect.width()) {
        smaller.setPixelSize(smaller.pixelSize() - 1);
    }
    const QFont before = p.font();
    p.setFont(smaller);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shortest);
    p.setFont(before);
}

void Swatch(QPainter& p, const QRect& r, map::Rgb rgb) {
    // A small cushion, lit as the tiles are.
    QRadialGradient g(r.topLeft() + QPointF(r.width() * 0.35, r.height() * 0.3), r.width() * 0.9);
    // The 24-bit colour gets a full alpha byte so QColor reads it as opaque.
    const QColor c(QRgb(0xff000000u | rgb));
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c.darker(160));
    p.fillRect(r, g);
}

void PaintLegend(QPainter& p, const QRect& area, const MapData& data, bool growth) {
    p.fillRect(area, QColor::fromRgb(kLegendBackground));
    const int px = FontPixels(QSize(area.width() * 4, area.height()), area.width());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(px);
    QFont bold = font;
    bold.setBold(true);
    const int margin = px;
    const int swatch = px * 2;
    // Each row is three font heights: a bold label line with a detail line under it, beside a
    // swatch two font heights square.
    const int rowHeight = px * 3;
    int y = area.top() + margin;
    const int textLeft = area.left() + margin + swatch + px / 2;
    const int textWidth = area.right() - margin - textLeft;
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setFont(bold);
    p.drawText(QRect(area.left() + margin, y, area.width() - 2 * margin, px * 2),
               Qt::AlignLeft | Qt::AlignVCenter,
               growth ? QStringLiteral("Change since the data file")
                      : QStringLiteral("Largest file types"));
    y += px * 3;
    // `detail` a text, or the numbers of `counts` kept whole.
    struct Counts {
        std::uint64_t bytes, files;
    };
    auto row = [&](map::Rgb rgb, const QString& label, const QString& detail,
                   std::optional<Counts> counts = std::nullopt) {
        // A row that would pass the bottom is skipped without advancing y. Every row has the same
        // height, so once one is skipped all later ones are skipped too.
        if (y + rowHeight > area.bottom()) return;
        Swatch(p,
               QRect(area.left() + margin, y + (rowHeight - swatch) / 2 - px / 4, swatch, swatch),
               rgb);
        p.setFont(bold);
        p.drawText(QRect(textLeft, y, textWidth, px + px / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(label, Qt::ElideRight, textWidth));
        p.setFont(font);
        const QRect below(textLeft, y + px + px / 4, textWidth, px + px / 2);
        if (counts) {
            DrawWholeNumbers(p, below, counts->bytes, counts->files);
        } else {
            p.drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(detail, Qt::ElideRight, textWidth));
        }
        y += rowHeight;
    };
    if (growth) {
        using map::GrowthColours;
        // The middle rows sample the growth scale at ±0.2 to show a slight change; the end rows
        // use the fixed colours for new and emptied.
        row(GrowthColours::kGrown, QStringLiteral("New"), QStringLiteral("or grown from empty"));
        row(GrowthColours::ColourOf(0.2f), QStringLiteral("Grown a little"), QString());
        row(GrowthColours::kUnchanged, QStringLiteral("Unchanged"), QString());
        row(GrowthColours::ColourOf(-0.2f), QStringLiteral("Shrunk a little"), QString());
        row(GrowthColours::kShrunk, QStringLiteral("Emptied"), QStringLiteral("all of it gone"));
        y += px / 2;
        if (y + rowHeight <= area.bottom()) {
            p.setFont(font);
            p.drawText(QRect(area.left() + margin, y, area.width() - 2 * margin, px * 5),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QStringLiteral("Each tile shows its directory's change: the deeper the "
                                      "colour, the larger the change against the directory's "
                                      "size."));
        }
        return;
    }
    const auto& ranked = data.types.Ranked();
    // Shows at most map::kLegendRows types in Ranked order, followed by the small-files row.
    for (std::size_t i = 0; i < ranked.size() && i < map::kLegendRows; ++i) {
        const map::TypeTotal& t = ranked[i];
        row(data.types.Colour(t.type), Text(data.types.Label(t.type)), QString(),
            Counts{t.bytes, t.files});
    }
    row(map::kSmallFilesColour, QStringLiteral("Small files"),
        QStringLiteral("grey: too small for a tile"));
    y += px / 2;
    if (y + rowHeight <= area.bottom()) {
        p.setFont(font);
        p.drawText(QRect(area.left() + margin, y, area.width() - 2 * margin, px * 3),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("All: ") + Text(FormatBinarySize(data.tree.Bytes(0))) +
                       QStringLiteral(" in ") + Count(data.types.Files()) +
                       QStringLiteral(" files"));
    }
}

}  // namespace

QRect MapArea(QSize size) {
    return QRect(0, 0, std::max(0, size.width() - LegendWidth(size)), size.height());
}

// Right and bottom are left + width and top + height, one past QRect::right() and QRect::bottom().
map::Rect ToMapRect(const QRect& r) {
    return {double(r.left()), double(r.top()), double(r.left() + r.width()),
            double(r.top() + r.height())};
}

QImage PaintMapPicture(const MapData& data, DirIndex root, QSize size,
                       const map::GrowthColours* growth, std::optional<TypeKey> highlight) {
    QImage image(size, QImage::Format_RGB32);
    // A size Qt cannot allocate gives a null image, which is returned at once; WriteMapPng checks
    // for it.
    if (image.isNull()) return image;
    image.fill(kBackground);
    const QRect area = MapArea(size);
    // An out-of-range root or an empty map area leaves the background there, but the legend is
    // still drawn.
    if (root < data.tree.DirectoryCount() && !area.isEmpty()) {
        auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
        // Format_RGB32 holds one 32-bit word per pixel. Rows may be padded, so the stride is
        // bytesPerLine counted in words, not the width.
        const std::size_t stride = std::size_t(image.bytesPerLine()) / 4;
        const map::PixelBuffer out{bits, area.width(), area.height(), stride};
        // When both a growth colouring and a highlight are given, growth wins.
        if (growth) {
            map::PaintMap(data.tree, *growth, root, map::LayoutOptions{}, out);
        } else if (highlight) {
            map::PaintMap(data.tree, map::HighlightColours(*data.store, data.types, *highlight),
                          root, map::LayoutOptions{}, out);
        } else {
            map::PaintMap(data.tree, data.types, root, map::LayoutOptions{}, out);
        }
    }
    QPainter p(&image);
    // The legend starts just right of the map and takes the rest of the width.
    PaintLegend(p, QRect(area.right() + 1, 0, size.width() - area.width(), size.height()), data,
                growth != nullptr);
    return image;
}

bool WriteMapPng(const MapData& data, QSize size, const std::string& path, std::string& error) {
    const QImage image = PaintMapPicture(data, 0, size);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a failed encode returns before any file is opened.
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        error = "the picture could not be made";
        return false;
    }
    // The name's bytes as given: no conversion on the way to the disk.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const bool written =
        std::fwrite(png.constData(), 1, std::size_t(png.size()), f) == std::size_t(png.size());
    // errno is saved straight after fwrite because fclose may change it; a write error is reported
    // in preference to a close error.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}

}  // namespace tolvane::ui
