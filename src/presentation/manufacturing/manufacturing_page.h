#pragma once

// The frame every manufacturing page is built in: a column without margins,
// the header of a list page (its title, subtitle, action button and search
// field) at its top, and the stack of the page's states, whose first is the
// status line: "Loading…" while the page reads, the failure's words in red
// once its read failed.

#include "core/providers/provider_container.h"
#include "presentation/manufacturing/manufacturing_elements.h"

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace vx::mfg {

class WatchingController;

class ManufacturingPage : public QWidget {
    Q_OBJECT
protected:
    ManufacturingPage(ProviderContainer& container, const QString& objectName, QWidget* parent);

    // The list page's header, at the top of the column.
    void addHeader(const QString& title, const QString& subtitle, const QString& actionLabel);
    // The stack of the page's states with the status line on top, as body_;
    // the page places it.
    QStackedWidget* makeBody(QWidget* parent);
    // Shows the status line while the controller reads or once its read
    // failed; false when the page has its rows to show.
    bool showStatus(const WatchingController& controller);

    ProviderContainer& container_;
    QVBoxLayout* column_ = nullptr;
    PageHeader* header_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace vx::mfg
