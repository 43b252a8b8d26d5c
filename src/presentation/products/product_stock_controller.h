#pragma once

// The state of the stock report and of the stock adjustment, without widgets.

#include "core/providers/provider_container.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/row_window.h"
#include "presentation/kit/app/sliced_sum.h"
#include "services/products/stock_adjustment.h"
#include "services/products/stock_period.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The stock report's and the stock adjustment's texts, translated in the
// context "ProductStockScreen".
struct ProductStockText {
    Q_DECLARE_TR_FUNCTIONS(ProductStockScreen)
};

// The stock report: a period (day, month or year of a selected date, opening
// on today's business date), the rows of the products the session may see
// that pass the search, read with their figures a window at a time by the key
// of the report's order as the view asks for them (see RowWindow), and the
// summary of every row, a slice of rows at a time beside them (see
// SlicedSum); both again after every committed write to a table they read.
class ProductStockController : public QObject {
    Q_OBJECT
public:
    explicit ProductStockController(ProviderContainer& container, QObject* parent = nullptr);
    ~ProductStockController() override;

    ProviderContainer& container() const { return container_; }

    stock::StockPeriodMode mode() const { return mode_; }
    const QDate& selectedDate() const { return date_; }
    stock::StockPeriod period() const { return stock::StockPeriod::of(mode_, date_); }
    void setMode(stock::StockPeriodMode mode);
    void setDate(const QDate& date);
    // "dd MMM yyyy", "MMM yyyy" or "yyyy", as the mode shows the date.
    QString dateText() const;
    // The dates the picker offers: 1 January 2020 up to a year and a day from today.
    static QDate firstPickableDate() { return {2020, 1, 1}; }
    QDate lastPickableDate() const;

    const QString& search() const { return search_; }
    void setSearch(const QString& text);

    // No rows have been read yet (or the last read failed).
    bool loading() const { return !shown_ || !rows_->error().isEmpty(); }
    RowWindow<stock::StockRow>& rows() const { return *rows_; }
    // The number of rows that pass the search.
    int shownCount() const { return rows_->count(); }
    // The row at the position with its figures, once its window has been
    // read (asking for it reads the window); none before.
    const stock::StockRow* shownAt(int position) const { return rows_->at(position); }
    // Of every row, whatever the search: how many, and of their closing
    // stock, 1..min stock and 0. 0 until the summary has been read, which
    // the rows never wait for.
    qint64 totalCount() const { return summary_->value().rows; }
    qint64 lowStockCount() const { return summary_->value().lowStock; }
    qint64 outOfStockCount() const { return summary_->value().outOfStock; }
    bool summaryReady() const { return summary_->ready(); }

    bool isAdmin() const;
    // Without a branch, a person other than an admin sees nothing.
    bool lacksBranch() const;
    // The session's branch name, once read; empty otherwise.
    const QString& branchName() const { return branchName_; }

signals:
    // The rows changed (a new count, a new search's or period's first rows,
    // a failed read): every row may be another.
    void rowsChanged();
    // More rows were counted at the end, or the rows' loading ended.
    void countChanged();
    void summaryChanged();
    void periodChanged();
    void branchNameChanged();

private:
    // Reads the rows of the period that pass the search, and for a new
    // period or session the summary too.
    void restart();
    void readRows();
    QCoro::Task<void> readBranchName();

    ProviderContainer& container_;
    stock::StockPeriodMode mode_ = stock::StockPeriodMode::Day;
    QDate date_;
    QString search_;
    RowWindow<stock::StockRow>* rows_ = nullptr;
    bool shown_ = false;  // rows have been read at least once
    SlicedSum<stock::StockSummary>* summary_ = nullptr;
    QString branchName_;
};

// One stock adjustment: its mode, the typed amount and its save. The amount
// starts at the current stock in mode "set" and empty in the other two. Save
// cannot run twice at once.
class StockAdjustController : public QObject {
    Q_OBJECT
public:
    StockAdjustController(ProviderContainer& container, db::Product product, QObject* parent = nullptr);

    const db::Product& product() const { return product_; }
    stock::AdjustMode mode() const { return mode_; }
    // A new mode starts its field afresh: "set" at the current stock, "add"
    // and "subtract" empty.
    void setMode(stock::AdjustMode mode);
    // "New quantity", "Amount to add" or "Amount to remove".
    QString fieldCaption() const;
    const QString& amountText() const { return text_; }
    void setAmountText(const QString& text) { text_ = text; }
    // The amount field read by the quantity reader: a new quantity of
    // 0..999,999, an amount to add or remove of 1..999,999.
    FieldReading<qint64> readAmount() const;
    // The message under the amount field after a refused save; empty otherwise.
    const QString& amountError() const { return amountError_; }

    bool saving() const { return saving_; }
    // Stores the change on the stock as stored when it runs; gives false,
    // changing nothing, for an amount the field refuses (its message is then
    // amountError()) or while a save runs. A failure reaches the caller with
    // the form kept.
    QCoro::Task<bool> save();

signals:
    void changed();

private:
    QString startingText(stock::AdjustMode mode) const;

    ProviderContainer& container_;
    db::Product product_;
    stock::AdjustMode mode_ = stock::AdjustMode::Set;
    QString text_;
    QString amountError_;
    bool saving_ = false;
};

}  // namespace vx
