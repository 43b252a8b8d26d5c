/*
 * Downloads an image and paints it, or a fallback, from a single status. The first paint queues
 * fetch(), whose reply ends in onReplyFinished(), and that sets loaded or failed, repaints and
 * emits finished.
 */
#include "presentation/kit/widgets/network_image.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

namespace vx {

NetworkImage::NetworkImage(const QUrl& url, Fallback fallback, QWidget* parent)
    : QWidget(parent), url_(url), fallback_(std::move(fallback)) {
    // Starting as failed means no paint queues a download, and finished is not emitted for such an
    // address.
    if (!url_.isValid() || url_.isEmpty()) status_ = Status::failed;
}

void NetworkImage::fetch() {
    network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url_);
    request.setTransferTimeout(kTimeoutMs);
    // Follows redirects, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::finished, this, &NetworkImage::onReplyFinished);
}

NetworkImage::~NetworkImage() {
    if (reply_) {
        // abort() emits finished at once, so the connection is cut first; otherwise
        // onReplyFinished() would run on a widget being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void NetworkImage::onReplyFinished() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    // Deletion is deferred because the reply is still emitting the signal that led here.
    reply->deleteLater();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status is 0 when the reply carries no HTTP status, and the error alone then decides.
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
    if (status_ == Status::loading && !fetchQueued_) {
        // Painting can happen many times while loading; the flag keeps it to one fetch.
        fetchQueued_ = true;
        QMetaObject::invokeMethod(this, &NetworkImage::fetch, Qt::QueuedConnection);  // after this frame
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (status_ == Status::loaded) {
        // Fits the image whole and centred: 200 by 100 in a square of 100 becomes 100 by 50, drawn
        // 25 down.
        const QSize fitted = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawPixmap(target, pixmap_);
    } else if (status_ == Status::failed && fallback_) {
        fallback_(painter, QRectF(rect()));
    }
}

const Provider<QUrl> productLogoUrlProvider{"productLogoUrlProvider", [](ProviderContainer&) {
                                                if (qEnvironmentVariableIsSet("VORLITREX_LOGO_URL"))
                                                    return std::make_shared<QUrl>(
                                                        qEnvironmentVariable("VORLITREX_LOGO_URL"));
                                                return std::make_shared<QUrl>(
                                                    QStringLiteral("https://vorlitrex.com/logo.png"));
                                            }};

}  // namespace vx
