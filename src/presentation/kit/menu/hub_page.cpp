/*
 * Builds the common frame of a hub screen: a scroll area filling the screen, a page inside it, and
 * three heading labels at the top of the page's column. The caller adds its own content to the
 * returned column.
 */
#include "presentation/kit/menu/hub_page.h"

#include "presentation/kit/widgets/page_scroll_area.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vx {

namespace {

// Plain text format keeps markup characters in the text from being interpreted; the object name
// lets a label be found by its role.
QLabel* hubHeadingText(const QString& text, const char* name, const QString& css, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(css);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

QVBoxLayout* buildHubPage(QWidget* screen, const QString& pageName, const QString& caption, const QString& title,
                          const QString& subtitle) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(screen);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(pageName);
    // The "#name" selector limits the background to the page itself; a bare rule would also reach
    // its child widgets. The selector must match the object name set above.
    page->setStyleSheet(QStringLiteral("#%1 { background: #F8FAFC; }").arg(pageName));
    scroll->setWidget(page);
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(6);
    content->addWidget(hubHeadingText(
        caption, "caption",
        QStringLiteral("color: #4F46E5; font-size: 11pt; font-weight: 800; letter-spacing: 1.2px;"), page));
    content->addWidget(
        hubHeadingText(title, "title", QStringLiteral("font-size: 28pt; font-weight: 800; color: #0F172A;"), page));
    content->addWidget(hubHeadingText(subtitle, "subtitle", QStringLiteral("font-size: 15pt; color: #64748B;"), page));
    content->addSpacing(18);
    return content;
}

}  // namespace vx
