#include "presentation/kit/placeholders/placeholder_screen.h"

#include <QVBoxLayout>

namespace vx {

QString PlaceholderScreen::titleFromClassName(const QString& screenName) {
    QString name = screenName;
    if (name.endsWith(QLatin1String("Screen"))) name.chop(6);
    QString title;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i].isUpper() && !name[i - 1].isUpper()) title += QLatin1Char(' ');
        title += name[i];
    }
    return title;
}

PlaceholderScreen::PlaceholderScreen(QString title, QString area, QString screenName, QString routes,
                                     QStringList details, QWidget* parent)
    : QWidget(parent),
      title_(title.isEmpty() ? titleFromClassName(screenName) : std::move(title)),
      area_(std::move(area)),
      screenName_(std::move(screenName)),
      details_(std::move(details)) {
    setObjectName(screenName_);
    setAccessibleName(title_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);

    auto* heading = new QLabel(title_, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);
    heading->setAccessibleName(title_);
    layout->addWidget(heading);

    if (!area_.isEmpty()) {
        auto* area = new QLabel(area_, this);
        area->setObjectName(QStringLiteral("placeholderArea"));
        layout->addWidget(area);
    }

    if (!routes.isEmpty()) {
        auto* route = new QLabel(routes, this);
        route->setObjectName(QStringLiteral("placeholderRoute"));
        route->setProperty("textStyle", "muted");
        layout->addWidget(route);
    }
    for (const QString& line : details_) {
        auto* detail = new QLabel(line, this);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(detail);
    }

    auto* note = new QLabel(tr("This page is not available yet."), this);
    note->setProperty("textStyle", "muted");
    layout->addWidget(note);
    layout->addStretch(1);
}

PageNotFoundScreen::PageNotFoundScreen(QString location, QWidget* parent)
    : PlaceholderScreen(tr("Page not found"), {}, QStringLiteral("PageNotFoundScreen"), {},
                        {tr("No page exists at %1").arg(location)}, parent),
      location_(std::move(location)) {}

PageBuilder placeholderPage(std::function<QString(const RouteMatch&)> title) {
    return [title = std::move(title)](const PageContext& c) -> QWidget* {
        QStringList details;
        for (const RouteArg& arg : c.match.route->args) {
            const QString name = QString::fromLatin1(arg.name);
            details << name + QStringLiteral(": ") + c.match.argument(name).value_or(QStringLiteral("none"));
        }
        return new PlaceholderScreen(title ? title(c.match) : QString(), QString::fromUtf8(c.page.title),
                                     QString::fromLatin1(c.page.screen), QString::fromLatin1(c.page.path), details);
    };
}

}  // namespace vx
