#pragma once

#include "presentation/kit/router/app_pages.h"

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace vx {

// A page that stands in for a screen not built yet: it shows its title and
// a sentence saying the page is still to come (or `message`, when given).
// It keeps the area of the application it belongs to and the arguments it
// was built with. An empty title is made from the class name
// ("OrderDetailScreen" gives "Order Detail", "PosScreen" "Point of Sale").
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(QString title, QString area, QString screenName, QString message = {},
                      QStringList details = {}, QWidget* parent = nullptr);

    static QString titleFromClassName(const QString& screenName);

    const QString& title() const { return title_; }
    const QString& area() const { return area_; }
    const QString& screenName() const { return screenName_; }
    // The sentence under the title.
    const QString& message() const { return message_; }
    // The argument lines, such as "orderId: 42".
    const QStringList& details() const { return details_; }

private:
    QString title_;
    QString area_;
    QString screenName_;
    QString message_;
    QStringList details_;
};

// The page for a location that no route matches.
class PageNotFoundScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PageNotFoundScreen(QString location, QWidget* parent = nullptr);

    const QString& location() const { return location_; }

private:
    QString location_;
};

// The builder of a page whose screen is not built yet: a placeholder named
// after the page's screen, with the page's area title and one line per
// argument of its route ("orderId: 42", "invoiceId: none"). `title`, when
// given, names the page from its match; otherwise the screen's name does.
PageBuilder placeholderPage(std::function<QString(const RouteMatch&)> title = {});

}  // namespace vx
