#pragma once

#include "core/providers/provider_container.h"

#include <QNetworkAccessManager>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QNetworkReply;

namespace vx {

// An image fetched from a web address without blocking. The download starts
// once the widget has first been painted, so that setting it up does not
// delay the frame that shows the page. Until the image arrives the widget is
// empty; when it cannot be loaded (no address, no network, an error status,
// data that is no image) the fallback is painted in its place.
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Status { loading, loaded, failed };
    using Fallback = std::function<void(QPainter&, const QRectF&)>;

    static constexpr int kTimeoutMs = 15000;

    NetworkImage(const QUrl& url, Fallback fallback, QWidget* parent = nullptr);
    ~NetworkImage() override;

    Status status() const { return status_; }
    QPixmap pixmap() const { return pixmap_; }
    QUrl url() const { return url_; }

signals:
    // The load has ended, one way or the other.
    void finished(vx::NetworkImage::Status status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch();
    void onReplyFinished();
    void fail();

    QUrl url_;
    Fallback fallback_;
    std::unique_ptr<QNetworkAccessManager> network_;  // made for the download
    bool fetchQueued_ = false;
    QPointer<QNetworkReply> reply_;
    QPixmap pixmap_;
    Status status_ = Status::loading;
};

// The web address of the product's logo image: VORLITREX_LOGO_URL when set
// (an empty value switches the download off), else the product's own address.
extern const Provider<QUrl> productLogoUrlProvider;


}  // namespace vx
