#include "presentation/kit/placeholders/placeholder_screen.h"

#include <QHash>
#include <QVBoxLayout>

namespace vx {

namespace {

// Short words of class names that read better written out.
QString spelledOut(const QString& word) {
    // Built once, on the first call. A word that is not listed comes back unchanged, and the
    // lookup is case-sensitive.
    static const QHash<QString, QString> words{
        {QStringLiteral("Pos"), QStringLiteral("Point of Sale")},
        {QStringLiteral("Pnl"), QStringLiteral("Profit and Loss")},
    };
    return words.value(word, word);
}

}  // namespace

// Cuts the name before each capital that follows a non-capital, then spells out the words:
// "PnlReportScreen" becomes "PnlReport", then "Pnl" and "Report", then "Profit and Loss Report". A
// run of capitals is not split, so "POSOrder" stays one word.
QString PlaceholderScreen::titleFromClassName(const QString& screenName) {
    QString name = screenName;
    if (name.endsWith(QLatin1String("Screen"))) name.chop(6);
    QStringList words;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // The empty list is tested first, so name[i - 1] is never read at i = 0.
        if (words.isEmpty() || (name[i].isUpper() && !name[i - 1].isUpper())) words << QString();
        words.last() += name[i];
    }
    for (QString& word : words) word = spelledOut(word);
    return words.join(QLatin1Char(' '));
}

// Members are initialised in the order of their declaration, so title_ reads screenName before
// screenName_ moves it away. The body uses the members because the parameters may have been moved
// from.
PlaceholderScreen::PlaceholderScreen(QString title, QString area, QString screenName, QString message,
                                     QStringList details, QWidget* parent)
    : QWidget(parent),
      title_(title.isEmpty() ? titleFromClassName(screenName) : std::move(title)),
      area_(std::move(area)),
      screenName_(std::move(screenName)),
      message_(message.isEmpty() ? tr("This page is not available yet. It will arrive in a later update.")
                                 : std::move(message)),
      details_(std::move(details)) {
    setObjectName(screenName_);
    setAccessibleName(title_);
    setAccessibleDescription(message_);

    // The title and its sentence in the middle of the page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);

    auto* heading = new QLabel(title_, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setProperty("textStyle", "heading");
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* sentence = new QLabel(message_, this);
    sentence->setObjectName(QStringLiteral("placeholderMessage"));
    sentence->setProperty("textStyle", "muted");
    sentence->setAlignment(Qt::AlignCenter);
    sentence->setWordWrap(true);
    layout->addWidget(sentence);
    // One part of the spare height goes above the text and two below: 300 spare pixels split into
    // 100 and 200.
    layout->addStretch(2);
}

// The base class is built first, so the message is formatted from location before location_ takes
// it.
PageNotFoundScreen::PageNotFoundScreen(QString location, QWidget* parent)
    : PlaceholderScreen(tr("Page not found"), {}, QStringLiteral("PageNotFoundScreen"),
                        tr("No page exists at %1.").arg(location), {}, parent),
      location_(std::move(location)) {}

PageBuilder placeholderPage(std::function<QString(const RouteMatch&)> title) {
    return [title = std::move(title)](const PageContext& c) -> QWidget* {
        QStringList details;
        // Needs a match that found a route, since the route pointer is followed without a test.
        for (const RouteArg& arg : c.match.route->args) {
            const QString name = QString::fromLatin1(arg.name);
            details << name + QStringLiteral(": ") + c.match.argument(name).value_or(QStringLiteral("none"));
        }
        // The screen has no parent, so the caller takes ownership. The empty message selects the
        // default sentence, and a null page title gives an empty area.
        return new PlaceholderScreen(title ? title(c.match) : QString(), QString::fromUtf8(c.page.title),
                                     QString::fromLatin1(c.page.screen), {}, details);
    };
}

}  // namespace vx
