#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace vx {

// Fills a hub screen with a scrolling page that opens with a caption, a title
// and a subtitle, and returns the page's column for the menu grid below them.
// The page is the column's parent widget and carries the object name pageName.
QVBoxLayout* buildHubPage(QWidget* screen, const QString& pageName, const QString& caption, const QString& title,
                          const QString& subtitle);

}  // namespace vx
