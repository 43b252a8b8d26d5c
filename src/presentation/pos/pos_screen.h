#pragma once

#include "core/platform/printer_settings.h"
#include "core/providers/provider_container.h"
#include "presentation/pos/pos_controller.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace vx {

class ChoiceBox;
class FieldError;
class ProductGridView;

class BusyButton;

// The offered products as the point of sale's grid shows them: one row per
// product, drawn by a delegate, so that a list of any length costs one view;
// rows counted after the first are inserted at the end.
class PosProductModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        PriceTextRole,   // the unit's tier price, or "No price tier"
        HasPriceRole,    // whether the default price names a tier
        StockTextRole,   // "<stock> available"
        StockHealthyRole,  // the minimum stock is below the stock
        InCartRole,      // units of the product in the cart
    };

    explicit PosProductModel(PosController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PosController& controller_;
    Fmt fmt_;
};

// The point of sale: the offered products on one side, the cart and the sale
// on the other (side by side from 800 pixels wide, stacked below that).
class PosScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 800;
    static constexpr int kCartPanelWidth = 390;

    // Prints receipts through `target` when given, otherwise through the
    // system's printers, with the printer settings of `settings` when given,
    // otherwise of the application's preferences. Both must outlive the screen.
    explicit PosScreen(ProviderContainer& container, PrintTarget* target = nullptr,
                       PrinterSettingsService* settings = nullptr, QWidget* parent = nullptr);
    ~PosScreen() override;

    PosController& controller() const { return *controller_; }
    bool isWide() const { return wide_; }

    QLineEdit* searchField() const { return search_; }
    QListView* productView() const { return products_; }
    QLabel* productsMessage() const { return productsMessage_; }
    QLabel* cartCount() const { return cartCount_; }
    QPushButton* clearCartButton() const { return clearCart_; }
    QWidget* cartLines() const { return lines_; }
    QLabel* orderTotal() const { return orderTotal_; }
    QLineEdit* discountField() const { return discount_; }
    FieldError* discountError() const { return discountError_; }
    QLabel* afterDiscount() const { return afterDiscount_; }
    QPushButton* saleDateButton() const { return saleDate_; }
    QPushButton* todayButton() const { return today_; }
    ChoiceBox* paymentBox() const { return payment_; }
    QLineEdit* customerField() const { return customer_; }
    QToolButton* clearCustomerButton() const { return clearCustomer_; }
    QToolButton* addCustomerButton() const { return addCustomer_; }
    QListWidget* customerSuggestions() const { return suggestions_; }
    QLabel* noCustomers() const { return noCustomers_; }
    QPushButton* completeSaleButton() const;

    // The card at the row is tapped.
    void tapProductAt(int row);
    // Opens the quantity dialog of a cart line: its text is read as a whole
    // number from 1 to the line's stock, and a refused text keeps the dialog
    // open with the field's message.
    void openQuantityDialog(const QString& productId);
    // Opens the sale date's picker.
    void openDatePicker();
    // Starts the checkout: only the "Complete Sale" button calls it (a click,
    // or Space or Enter while it has the focus); Enter in a field never does.
    void completeSale();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one of the controller's actions as the screen's task: its failure
    // is shown in the message bar, and nothing runs once the controller is gone.
    void runAction(std::function<QCoro::Task<void>(PosController&)> action);
    void applyWidth();
    void refreshProducts();
    void refreshCart();
    void refreshSale();
    void refreshCustomers();
    // Chooses the customer of the suggestion at the row.
    void pickSuggestion(int row);
    // Enter in the product search: adds the one product found, or moves to the cards.
    void pickSearchResult();

    ProviderContainer& container_;
    std::unique_ptr<PrintTarget> ownTarget_;
    std::unique_ptr<PrinterSettingsService> ownSettings_;
    PosController* controller_ = nullptr;
    PosProductModel* model_ = nullptr;
    Fmt fmt_;
    bool wide_ = true;
    // Enter came while the search's rows were still being read (a scanner
    // types a code and Enter at once): the pick waits for them, for this text.
    std::optional<QString> pickWhenRead_;

    QBoxLayout* body_ = nullptr;
    QFrame* cartPanel_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* productSide_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* productStack_ = nullptr;
    QListView* products_ = nullptr;
    ProductGridView* grid_ = nullptr;  // products_, the grid of cards
    QObject* cards_ = nullptr;  // the cards' delegate
    QLabel* productsMessage_ = nullptr;
    QLabel* cartCount_ = nullptr;
    QPushButton* clearCart_ = nullptr;
    QWidget* lines_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QLabel* orderTotal_ = nullptr;
    QLineEdit* discount_ = nullptr;
    FieldError* discountError_ = nullptr;
    QLabel* afterDiscountCaption_ = nullptr;
    QLabel* afterDiscount_ = nullptr;
    QPushButton* saleDate_ = nullptr;
    QPushButton* today_ = nullptr;
    ChoiceBox* payment_ = nullptr;
    QLineEdit* customer_ = nullptr;
    QToolButton* clearCustomer_ = nullptr;
    QToolButton* addCustomer_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    QLabel* noCustomers_ = nullptr;
    BusyButton* complete_ = nullptr;
};

}  // namespace vx
