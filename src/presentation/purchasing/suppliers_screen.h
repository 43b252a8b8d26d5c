#pragma once

// The suppliers hub: "Add Stock" opens the purchase entry and "Supplier
// Invoices" the list of the invoices received.

#include <QWidget>

namespace vx {

class AppMenuGrid;
class ProviderContainer;

class SuppliersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPurchasePath = "/suppliers/purchase";
    static constexpr const char* kInvoicesPath = "/suppliers/invoices";

    explicit SuppliersScreen(ProviderContainer& container, QWidget* parent = nullptr);

    AppMenuGrid* cards() const { return cards_; }

private:
    AppMenuGrid* cards_ = nullptr;
};

}  // namespace vx
