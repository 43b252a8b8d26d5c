/*
 * Constructs the placeholder screens whose routes carry an argument. Each constructor hands the
 * base class its area, class name, route patterns and one line describing the argument, then keeps
 * the argument for its getter. No argument is checked or looked up here.
 */
#include "presentation/kit/placeholders/feature_screens.h"

namespace vx {

namespace {

// Gives a list of exactly one line: "orderId" with "42" becomes "orderId: 42", and a missing value
// becomes "orderId: none". An empty string is not missing and leaves nothing after the colon.
QStringList detail(const char* name, const std::optional<QString>& value) {
    return {QString::fromLatin1(name) + QStringLiteral(": ") + (value ? *value : QStringLiteral("none"))};
}

}  // namespace

// Base classes are initialised before members, so detail reads orderId before it is moved into
// orderId_. The other constructors here rely on the same order.
OrderDetailScreen::OrderDetailScreen(QString orderId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Dashboard"), QStringLiteral("OrderDetailScreen"), QStringLiteral("/orders/:id"),
                        detail("orderId", orderId), parent),
      orderId_(std::move(orderId)) {}

InvoiceDetailScreen::InvoiceDetailScreen(QString invoiceId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Sales"), QStringLiteral("InvoiceDetailScreen"), QStringLiteral("/invoices/:id"),
                        detail("invoiceId", invoiceId), parent),
      invoiceId_(std::move(invoiceId)) {}

// Without an invoice the line reads "invoiceId: none".
PaymentReceiptScreen::PaymentReceiptScreen(std::optional<QString> invoiceId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Sales"), QStringLiteral("PaymentReceiptScreen"), QStringLiteral("/receipts"),
                        detail("invoiceId", invoiceId), parent),
      invoiceId_(std::move(invoiceId)) {}

QuotationDetailScreen::QuotationDetailScreen(QString quotationId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Sales"), QStringLiteral("QuotationDetailScreen"), QStringLiteral("/quotations/:id"),
                        detail("quotationId", quotationId), parent),
      quotationId_(std::move(quotationId)) {}

NewInventoryAreaScreen::NewInventoryAreaScreen(QString areaId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Inventory"), QStringLiteral("NewInventoryAreaScreen"), QStringLiteral("/products/new-inventory/:areaId"),
                        detail("areaId", areaId), parent),
      areaId_(std::move(areaId)) {}

// One screen for two route patterns, passed as a single string; only the edit pattern has an id in
// it.
ProductFormScreen::ProductFormScreen(std::optional<QString> productId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Inventory"), QStringLiteral("ProductFormScreen"), QStringLiteral("/products/new, /products/:id/edit"),
                        detail("productId", productId), parent),
      productId_(std::move(productId)) {}

PriceTiersScreen::PriceTiersScreen(QString productId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Inventory"), QStringLiteral("PriceTiersScreen"), QStringLiteral("/products/:id/tiers"),
                        detail("productId", productId), parent),
      productId_(std::move(productId)) {}

FinanceComponentScreen::FinanceComponentScreen(QString componentId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Finance"), QStringLiteral("FinanceComponentScreen"), QStringLiteral("/finance/:componentId"),
                        detail("componentId", componentId), parent),
      componentId_(std::move(componentId)) {}

// titleFor is static, so it can be called here while the base is still being built and kind_ does
// not exist yet. The other constructors pass an empty first argument.
FinancialStatementScreen::FinancialStatementScreen(QString kind, QWidget* parent)
    : PlaceholderScreen(titleFor(kind), QStringLiteral("Reports"), QStringLiteral("FinancialStatementScreen"), QStringLiteral("/analytics/balance, /analytics/cashflow"),
                        detail("kind", kind), parent),
      kind_(std::move(kind)) {}

// Three routes share this screen, and kind is what tells them apart.
LedgerReportScreen::LedgerReportScreen(QString kind, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Reports"), QStringLiteral("LedgerReportScreen"), QStringLiteral("/analytics/bank, /analytics/cash, /analytics/mobile"),
                        detail("kind", kind), parent),
      kind_(std::move(kind)) {}

BranchStatsScreen::BranchStatsScreen(QString branchId, QWidget* parent)
    : PlaceholderScreen({}, QStringLiteral("Business Management"), QStringLiteral("BranchStatsScreen"), QStringLiteral("/branches/:id/stats"),
                        detail("branchId", branchId), parent),
      branchId_(std::move(branchId)) {}

// The comparison is exact and case-sensitive: "Balance" or an empty kind gives "Cash Flow".
QString FinancialStatementScreen::titleFor(const QString& kind) {
    return kind == QLatin1String("balance") ? QStringLiteral("Balance Sheet") : QStringLiteral("Cash Flow");
}

}  // namespace vx
