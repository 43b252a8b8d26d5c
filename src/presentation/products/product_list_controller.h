#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/row_window.h"
#include "services/products/product_catalogue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>


namespace vx {

// The state and the actions of the product list, without widgets: the
// business's products folded into one line each and filtered by the search
// text, read a window at a time by the key of the list's order as the view
// asks for them (see RowWindow), counted meanwhile, again after every change
// of the products, the suppliers or the session.
class ProductListController : public QObject {
    Q_OBJECT
public:
    explicit ProductListController(ProviderContainer& container, QObject* parent = nullptr);
    ~ProductListController() override;

    // The first lines of the session's list or of a new search are being read.
    bool loading() const { return lines_->loading(); }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return lines_->error(); }

    RowWindow<ProductListRow>& lines() const { return *lines_; }
    // The number of lines that pass the search, counted so far.
    int shownCount() const { return lines_->count(); }
    // The lines are still being counted: more may follow.
    bool counting() const { return lines_->counting(); }
    // The line at the position, once its window has been read (asking for
    // it reads the window); none before.
    const ProductListRow* shownAt(int position) const { return lines_->at(position); }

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
    // The lines shown changed (a new count, a new search's first lines, a
    // failed read): every line may be another.
    void rowsChanged();
    // More lines were counted at the end, or loading() or counting() changed.
    void countChanged();
    // The permission keys arrived or changed.
    void permissionsChanged();

private:
    void readLines();

    ProviderContainer& container_;
    RowWindow<ProductListRow>* lines_ = nullptr;
    QString search_;
};

}  // namespace vx
