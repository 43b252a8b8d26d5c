#include "presentation/kit/shell/shell_paths.h"

#include "presentation/kit/router/app_pages.h"

#include <QStringList>

namespace vx::shell {

namespace {

QStringList segments(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

const PageDefinition* pageAt(const QString& path) { return appPages().find(path); }

}  // namespace

QString sceneTitle(const QString& path) {
    if (const PageDefinition* page = pageAt(path); page && page->title) return QString::fromUtf8(page->title);
    return QStringLiteral("Dashboard");
}

QString backLabel(const QString& path) {
    const PageDefinition* page = pageAt(path);
    if (page && page->backLabel) return QString::fromUtf8(page->backLabel);
    const QStringList parts = segments(path);
    if (parts.size() < 2) return QStringLiteral("Back");
    // A piece the page's pattern takes as a parameter is a row's id
    // ("/products/P-soap/edit"), never a label: the control is named by the
    // page it leads to, the parent page.
    if (page) {
        const QStringList pattern = segments(QString::fromUtf8(page->path));
        const qsizetype at = parts.size() - 2;
        if (at < pattern.size() && pattern.at(at).startsWith(QLatin1Char(':'))) {
            if (const PageDefinition* parent = pageAt(parentRoute(path)); parent && parent->title)
                return QString::fromUtf8(parent->title);
            return QStringLiteral("Back");
        }
    }
    // From the path: the second-to-last piece, its first character in upper case.
    QString label = parts.at(parts.size() - 2);
    label[0] = label.at(0).toUpper();
    return label;
}

QString backName(const QString& path) {
    const QString label = backLabel(path);
    if (label != QLatin1String("Back")) return QStringLiteral("Back to ") + label;
    // The plain "Back" of a path without a label: the parent page's title says where it leads.
    if (const PageDefinition* parent = pageAt(parentRoute(path)); parent && parent->title)
        return QStringLiteral("Back to ") + QString::fromUtf8(parent->title);
    return label;
}

QString parentRoute(const QString& path) {
    if (const PageDefinition* page = pageAt(path); page && page->parent) return QString::fromLatin1(page->parent);
    // A path of no page: one level up, the menu at the top.
    QStringList parts = segments(path);
    if (parts.size() < 2) return QStringLiteral("/dashboard");
    parts.removeLast();
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

int mobileIndex(const QString& path) {
    for (std::size_t i = 0; i < kMobileDestinations.size(); ++i)
        if (path.startsWith(QLatin1String(kMobileDestinations[i].path))) return int(i);
    return 0;
}

}  // namespace vx::shell
