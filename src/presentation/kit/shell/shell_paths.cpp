#include "presentation/kit/shell/shell_paths.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace vx::shell {

namespace {

struct PathText {
    const char* path;
    const char* text;
};

// Checked in order; the first prefix decides. "/financials" precedes "/finance".
constexpr PathText kTitlePrefixes[] = {
    {"/financials", "Sales"},    {"/transactions", "Sales"},   {"/customers", "Sales"},
    {"/debtors", "Sales"},       {"/invoices", "Sales"},       {"/quotations", "Sales"},
    {"/receipts", "Sales"},      {"/analytics", "Reports"},    {"/products", "Inventory"},
    {"/prices", "Inventory"},    {"/suppliers", "Inventory"},  {"/manufacturing", "Inventory"},
    {"/branches", "Business Management"}, {"/users", "Business Management"},
    {"/departments", "Business Management"}, {"/permissions", "Business Management"},
    {"/finance", "Finance"},     {"/expenses", "Finance"},     {"/reports", "Finance"},
    {"/pos", "POS"},             {"/settings", "Settings"},
};

// Exact keys first, then the same keys as prefixes, in this order.
constexpr PathText kBackLabels[] = {
    {"/prices/list", "Prices"},
    {"/prices/tiers", "Prices"},
    {"/products/list", "Inventory"},
    {"/products/stock", "Inventory"},
    {"/products/sold", "Inventory"},
    {"/products/new-inventory", "Inventory"},
    {"/products/new", "Inventory"},
    {"/invoices/new", "Invoices"},
    {"/invoices/list", "Debtors"},
    {"/quotations/list", "Quotation List"},
    {"/dashboard/stats", "Dashboard"},
    {"/branches/list", "Business Management"},
    {"/branches/orders", "Inventory"},
    {"/users", "Business Management"},
    {"/departments", "Business Management"},
    {"/analytics/sales", "Reports"},
    {"/analytics/expenses", "Reports"},
    {"/analytics/pnl", "Reports"},
    {"/analytics/bank", "Reports"},
    {"/analytics/cash", "Reports"},
    {"/analytics/mobile", "Reports"},
    {"/finance", "Dashboard"},
    {"/reports", "Finance"},
};

constexpr PathText kParents[] = {
    {"/prices/list", "/prices"},
    {"/prices/tiers", "/prices"},
    {"/products/list", "/products"},
    {"/products/stock", "/products"},
    {"/products/sold", "/products"},
    {"/products/new-inventory", "/products"},
    {"/products/new", "/products"},
    {"/branches/orders", "/products"},
    {"/invoices/new", "/invoices"},
    {"/invoices/list", "/debtors"},
    {"/quotations/list", "/financials"},
    {"/invoices", "/financials"},
    {"/transactions", "/financials"},
    {"/customers", "/financials"},
    {"/debtors", "/financials"},
    {"/quotations", "/financials"},
    {"/receipts", "/financials"},
    {"/pos", "/financials"},
    {"/dashboard/stats", "/dashboard"},
    {"/financials", "/dashboard"},
    {"/finance", "/dashboard"},
    {"/analytics", "/dashboard"},
    {"/products", "/dashboard"},
    {"/prices", "/dashboard"},
    {"/branches", "/dashboard"},
    {"/expenses", "/dashboard"},
    {"/suppliers", "/dashboard"},
    {"/manufacturing", "/dashboard"},
    {"/settings", "/dashboard"},
    {"/branches/list", "/branches"},
    {"/users", "/branches"},
    {"/departments", "/branches"},
    {"/analytics/sales", "/analytics"},
    {"/analytics/expenses", "/analytics"},
    {"/analytics/pnl", "/analytics"},
    {"/analytics/balance", "/analytics"},
    {"/analytics/cashflow", "/analytics"},
    {"/analytics/bank", "/analytics"},
    {"/analytics/cash", "/analytics"},
    {"/analytics/mobile", "/analytics"},
    {"/reports", "/finance"},
};

template <std::size_t N>
const PathText* exact(const PathText (&table)[N], const QString& path) {
    for (const PathText& row : table)
        if (path == QLatin1String(row.path)) return &row;
    return nullptr;
}

template <std::size_t N>
const PathText* prefix(const PathText (&table)[N], const QString& path) {
    for (const PathText& row : table)
        if (path.startsWith(QLatin1String(row.path))) return &row;
    return nullptr;
}

QStringList segments(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

}  // namespace

QString sceneTitle(const QString& path) {
    if (const PathText* row = prefix(kTitlePrefixes, path)) return QString::fromLatin1(row->text);
    return QStringLiteral("Dashboard");
}

QString backLabel(const QString& path) {
    if (const PathText* row = exact(kBackLabels, path)) return QString::fromLatin1(row->text);
    if (path.startsWith(QLatin1String("/finance/"))) return QStringLiteral("Finance");
    if (const PathText* row = prefix(kBackLabels, path)) return QString::fromLatin1(row->text);
    const QStringList parts = segments(path);
    if (parts.size() < 2) return QStringLiteral("Back");
    QString label = parts.at(parts.size() - 2);
    label[0] = label.at(0).toUpper();
    return label;
}

QString parentRoute(const QString& path) {
    if (const PathText* row = exact(kParents, path)) return QString::fromLatin1(row->text);
    if (path.startsWith(QLatin1String("/branches/")) && path.contains(QLatin1String("/stats")))
        return QStringLiteral("/branches/list");
    if (path.startsWith(QLatin1String("/invoices/"))) return QStringLiteral("/debtors");
    if (path.startsWith(QLatin1String("/quotations/")) && path != QLatin1String("/quotations/list"))
        return QStringLiteral("/quotations/list");
    if (path.startsWith(QLatin1String("/orders/"))) return QStringLiteral("/orders");
    if (path.startsWith(QLatin1String("/finance/"))) return QStringLiteral("/finance");
    if (path.startsWith(QLatin1String("/products/"))) return QStringLiteral("/products");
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

QString businessInitials(const QString& name) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    if (words.size() == 1) return words.first().left(2).toUpper();
    return (words.first().left(1) + words.last().left(1)).toUpper();
}

}  // namespace vx::shell
