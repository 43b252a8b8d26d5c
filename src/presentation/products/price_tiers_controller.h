#pragma once

// The state and the actions of the pricing screens, without widgets: a tier's
// form, one product's tiers, the business's tier table and the price list.

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "services/products/price_list.h"
#include "services/products/price_tier_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// One tier's form: what is typed, the messages of the last refused submit
// and whether a save runs.
class TierFormController : public QObject {
    Q_OBJECT
public:
    // Adding (no tier) or editing a tier, in the product's form or the
    // business's dialog. The dialog starts a new tier as "Retail" at 0.
    TierFormController(ProviderContainer& container, TierFormKind kind, QString productId,
                       std::optional<db::PriceTier> editing, QObject* parent = nullptr);

    TierDraft& draft() { return draft_; }
    const TierDraft& draft() const { return draft_; }
    bool isEditing() const { return draft_.editing.has_value(); }
    const TierFieldErrors& errors() const { return errors_; }
    bool saving() const { return saving_; }

    // The dialog's switch; turning it off forgets the chosen branch.
    void setSpecificBranch(bool on);

    // The active branches of the business and, for the dialog, its products.
    const std::vector<db::Branche>& branches() const { return branches_; }
    const std::vector<TierProductChoice>& products() const { return products_; }
    QCoro::Task<void> loadChoices();

    // Checks the form; refused, it shows the messages and gives false.
    // Otherwise saves with the clock's time and gives true. A failed save
    // clears the busy state, keeps what was typed and passes the failure on.
    QCoro::Task<bool> submit();

signals:
    void changed();
    void choicesLoaded();

private:
    ProviderContainer& container_;
    TierDraft draft_;
    TierFieldErrors errors_;
    bool saving_ = false;
    std::vector<db::Branche> branches_;
    std::vector<TierProductChoice> products_;
};

// The active tiers of one product, read once and again after this screen's
// own saves and removals.
class ProductTiersController : public QObject {
    Q_OBJECT
public:
    ProductTiersController(ProviderContainer& container, QString productId, QObject* parent = nullptr);

    const QString& productId() const { return productId_; }
    const std::vector<db::PriceTier>& tiers() const { return tiers_; }
    bool loading() const { return loading_; }
    const QString& error() const { return error_; }

    QCoro::Task<void> reload();
    // Removes the tier (queued for the server) and reloads.
    QCoro::Task<void> remove(QString tierId);

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString productId_;
    std::vector<db::PriceTier> tiers_;
    bool loading_ = true;
    QString error_;
};

// The business's active tiers with their product and branch names, following
// every write, narrowed by a search.
class TierManagementController : public QObject {
    Q_OBJECT
public:
    explicit TierManagementController(ProviderContainer& container, QObject* parent = nullptr);

    const std::vector<BusinessTierRow>& rows() const { return rows_; }
    bool loading() const { return loading_; }
    const QString& error() const { return error_; }
    const QString& search() const { return search_; }
    void setSearch(const QString& search);

    QCoro::Task<void> remove(QString tierId);

signals:
    void changed();

private:
    void watch();

    ProviderContainer& container_;
    db::QueryWatch watch_;
    std::vector<BusinessTierRow> rows_;
    QString search_;
    bool loading_ = true;
    QString error_;
};

// The price list's matrix, following every write to the tiers, narrowed by a
// branch and a search.
class PriceListController : public QObject {
    Q_OBJECT
public:
    explicit PriceListController(ProviderContainer& container, QObject* parent = nullptr);

    const PriceListData& data() const { return data_; }
    bool loading() const { return loading_; }
    const QString& error() const { return error_; }
    const std::optional<QString>& branchId() const { return branchId_; }
    void setBranch(std::optional<QString> branchId);
    void setSearch(const QString& search);

    const std::vector<db::Branche>& branches() const { return branches_; }
    QCoro::Task<void> loadBranches();

signals:
    void changed();
    void branchesLoaded();

private:
    void watch();

    ProviderContainer& container_;
    db::QueryWatch watch_;
    PriceListData data_;
    std::optional<QString> branchId_;
    QString search_;
    bool loading_ = true;
    QString error_;
    std::vector<db::Branche> branches_;
};

}  // namespace vx
