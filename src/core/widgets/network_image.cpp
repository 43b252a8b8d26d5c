/*
 * Downloads one image and draws it scaled to fit, or lets a fallback draw when the address is
 * unusable, the download fails or the data is no image. The constructor starts the request,
 * onReplyFinished settles status_, and paintEvent chooses what to draw by that status, drawing
 * nothing until it is loaded or failed. A provider of the logo's address and a calculator icon
 * built from shapes stand beside the widget.
 */
#include "core/widgets/network_image.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace vx {

NetworkImage::NetworkImage(const QUrl& url, Fallback fallback, QWidget* parent)
    : QWidget(parent), url_(url), fallback_(std::move(fallback)) {
    // An unusable address fails without a request, and finished is not emitted, since no receiver
    // can be connected during construction.
    if (!url_.isValid() || url_.isEmpty()) {
        status_ = Status::failed;
        return;
    }
    QNetworkRequest request(url_);
    request.setTransferTimeout(kTimeoutMs);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::finished, this, &NetworkImage::onReplyFinished);
}

NetworkImage::~NetworkImage() {
    if (reply_) {
        // Disconnecting must come first: abort() emits finished at once, which would run
        // onReplyFinished on a widget being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void NetworkImage::onReplyFinished() {
    QNetworkReply* reply = reply_;
    // Cleared so that the destructor does not abort a reply already given to deleteLater(). The
    // deletion is deferred because this slot runs inside the reply's own signal.
    reply_ = nullptr;
    if (!reply) return;
    reply->deleteLater();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The attribute reads as 0 when the reply has no HTTP status, as for a local file, so 0 alone
    // is no failure.
    if (reply->error() != QNetworkReply::NoError || (httpStatus != 0 && httpStatus >= 400)) {
        fail();
        return;
    }
    QPixmap image;
    if (!image.loadFromData(reply->readAll())) {
        fail();
        return;
    }
    pixmap_ = image;
    status_ = Status::loaded;
    update();
    emit finished(status_);
}

void NetworkImage::fail() {
    status_ = Status::failed;
    update();
    emit finished(status_);
}

void NetworkImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (status_ == Status::loaded) {
        // A 200 by 100 image in a 100 by 100 widget is fitted to 100 by 50 and starts 25 pixels
        // down, leaving equal bands above and below.
        const QSize fitted = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawPixmap(target, pixmap_);
    } else if (status_ == Status::failed && fallback_) {
        fallback_(painter, QRectF(rect()));
    }
}

const Provider<QUrl> productLogoUrlProvider{"productLogoUrlProvider", [](ProviderContainer&) {
                                                // An address set in the environment takes precedence
                                                // over the built-in one.
                                                if (qEnvironmentVariableIsSet("VORLITREX_LOGO_URL"))
                                                    return std::make_shared<QUrl>(
                                                        qEnvironmentVariable("VORLITREX_LOGO_URL"));
                                                return std::make_shared<QUrl>(
                                                    QStringLiteral("https://vorlitrex.com/logo.png"));
                                            }};

void paintCalculatorIcon(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes are fractions of the shorter side, so the icon keeps its proportions in any box: at
    // 100 by 100 the body is 62 by 80, centred.
    const qreal side = std::min(box.width(), box.height());
    const qreal w = side * 0.62, h = side * 0.8;
    const QRectF body(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath outline;
    outline.addRoundedRect(body, side * 0.08, side * 0.08);
    // The display and the keys are cut out of the body.
    const qreal pad = w * 0.14;
    const QRectF display(body.left() + pad, body.top() + pad, w - 2 * pad, h * 0.2);
    QPainterPath holes;
    holes.addRoundedRect(display, side * 0.02, side * 0.02);
    const int cols = 3, rows = 4;
    const qreal gap = w * 0.07;
    const qreal keysTop = display.bottom() + gap * 1.5;
    // The columns share the display's width less the gaps between them, so the outer keys line up
    // with the display's edges.
    const qreal keyW = (display.width() - gap * (cols - 1)) / cols;
    const qreal keyH = (body.bottom() - pad - keysTop - gap * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            holes.addRoundedRect(QRectF(display.left() + c * (keyW + gap), keysTop + r * (keyH + gap), keyW, keyH),
                                 side * 0.015, side * 0.015);
    // The holes are left unpainted, so whatever lies behind the icon shows through and no
    // background colour is needed.
    p.drawPath(outline.subtracted(holes));
    p.restore();
}

}  // namespace vx
