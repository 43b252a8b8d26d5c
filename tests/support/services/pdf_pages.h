#pragma once

// Reads printed PDF bytes back for the tests: pages, their sizes in points,
// their texts and where their ink lies.

#include <QByteArray>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QImage>
#include <QRectF>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace vx::test {

class PdfPages {
public:
    explicit PdfPages(const QByteArray& pdf) {
        // A file loads at once; a device would load in the background.
        EXPECT_TRUE(file_.open());
        file_.write(pdf);
        file_.flush();
        status_ = document_.load(file_.fileName());
    }

    bool loaded() const { return status_ == QPdfDocument::Error::None; }
    int pageCount() const { return document_.pageCount(); }
    QSizeF pageSizePoints(int page) const { return document_.pagePointSize(page); }

    // The page's text, its lines broken by "\r\n". The PDF reader joins a
    // line that ends with a hyphen to the next one and marks the hyphen as
    // U+FFFE; it is given back here as the hyphen that was printed.
    QString text(int page) { return document_.getAllText(page).text().replace(QChar(0xFFFE), QLatin1Char('-')); }

    QString allText() {
        QString all;
        for (int page = 0; page < pageCount(); ++page) all += text(page) + QLatin1Char('\n');
        return all;
    }

    // The page's text without any white space. The PDF reader breaks lines
    // where it guesses them, so the tests compare texts without spaces and breaks.
    QString squeezedText(int page) { return squeezed(text(page)); }

    static QString squeezed(QString text) {
        text.removeIf([](QChar c) { return c.isSpace(); });
        return text;
    }

    // The box, in points from the page's top left, of everything painted on
    // the page (read from a picture of it at five pixels a point).
    QRectF inkBounds(int page) {
        constexpr double kPixelsPerPoint = 5;
        const QImage image = document_.render(page, (pageSizePoints(page) * kPixelsPerPoint).toSize())
                                 .convertToFormat(QImage::Format_ARGB32);
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                if (qAlpha(pixel) == 0 || qGray(pixel) > 200) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0) return {};
        return QRectF(left / kPixelsPerPoint, top / kPixelsPerPoint, (right + 1 - left) / kPixelsPerPoint,
                      (bottom + 1 - top) / kPixelsPerPoint);
    }

private:
    QTemporaryFile file_;
    QPdfDocument document_;
    QPdfDocument::Error status_ = QPdfDocument::Error::Unknown;
};

}  // namespace vx::test
