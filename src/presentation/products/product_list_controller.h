#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "services/products/product_catalogue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <vector>

namespace vx {

// The state and the actions of the product list, without widgets: the
// business's products folded into one line each, following every change of
// the products and the session, filtered by the search text.
class ProductListController : public QObject {
    Q_OBJECT
public:
    explicit ProductListController(ProviderContainer& container, QObject* parent = nullptr);
    ~ProductListController() override;

    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }

    // Every line, before the search.
    const std::vector<ProductListRow>& rows() const { return rows_; }
    // The lines that pass the search, in order.
    int shownCount() const { return int(shown_.size()); }
    const ProductListRow& shownAt(int position) const { return rows_[std::size_t(shown_[std::size_t(position)])]; }

    const QString& search() const { return search_; }
    void setSearch(const QString& text);

    bool canCreate() const;
    bool canEdit() const;
    bool canDelete() const;

    // Renames the product and sets its description; the list follows.
    QCoro::Task<void> rename(QString id, QString name, QString description);
    // Marks the product deleted; the list follows.
    QCoro::Task<void> remove(QString id);

signals:
    // The lines shown changed (a new result or a new search).
    void rowsChanged();
    // The permission keys arrived or changed.
    void permissionsChanged();

private:
    void watch();
    void filter();

    ProviderContainer& container_;
    db::QueryWatch watch_;
    std::vector<ProductListRow> rows_;
    std::vector<int> shown_;
    QString search_;
    bool loading_ = true;
    QString error_;
};

}  // namespace vx
