#pragma once

// The financial reports page: the four deposit ledgers (bank, cash, mobile
// money, banked amounts) as cards. A card opens its ledger's detail over the
// page (a back button returns to the cards); its "+ Deposit" button records a
// deposit into that ledger.

#include "core/providers/provider_container.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QPushButton;
class QStackedWidget;

namespace vx {

class DepositReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DepositReportsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The card buttons that open the ledgers and record deposits, in the
    // ledgers' order.
    const std::vector<QPushButton*>& openButtons() const { return open_; }
    const std::vector<QPushButton*>& depositButtons() const { return deposit_; }
    // The ledger's detail shown over the cards, or none.
    QWidget* shownLedger() const { return ledger_; }
    void openLedger(int index);
    void closeLedger();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCards();

    ProviderContainer& container_;
    QStackedWidget* stack_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> cards_;
    std::vector<QPushButton*> open_;
    std::vector<QPushButton*> deposit_;
    QWidget* ledger_ = nullptr;
    int columns_ = 0;
};

}  // namespace vx
