#pragma once

#include "core/providers/provider_container.h"
#include "presentation/finance/finance_hub_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace vx {

class AppMenuCard;

// The finance hub: "Finance", a card (or, narrow, a row) for each register
// the session may use, and the panel of the finance flow's eleven steps.
class FinanceHubScreen : public QWidget {
    Q_OBJECT
public:
    explicit FinanceHubScreen(ProviderContainer& container, QWidget* parent = nullptr);

    FinanceHubController& controller() const { return *controller_; }
    // The register cards in their order.
    QList<AppMenuCard*> cards() const { return cards_; }
    // 0 for a column of rows, else the grid's columns.
    int columns() const { return columns_; }
    // The flow's chips, numbered 1 to 11.
    QList<QLabel*> flowChips() const { return chips_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void loadAccess();
    int windowWidth() const;

    FinanceHubController* controller_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QList<AppMenuCard*> cards_;
    QList<QLabel*> chips_;
    int columns_ = -1;
};

}  // namespace vx
