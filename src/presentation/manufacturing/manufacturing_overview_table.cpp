/*
 * Shows one page of the products in manufacturing orders, with a search field, a status filter and
 * a pagination bar. User input goes to the controller, which restarts its read; its changed signal
 * then runs refresh, which fills the table and the bar from the controller's data. A stack shows
 * one state at a time: the status line, the notice that there are no orders yet, or the list with
 * its filters.
 */
#include "presentation/manufacturing/manufacturing_overview_table.h"

#include "core/utils/formatters.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace vx::mfg {

OverviewTable::OverviewTable(ProviderContainer& container, OpenProductDetail openDetail, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("manufacturingOverviewTable"));
    controller_ = new OverviewController(container, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(themedLabel(tr("Products to manufacture"), "titleMedium", this));
    QLabel* text = themedLabel(
        tr("Finished products included in manufacturing orders. Select one to view its required components."), "muted",
        this);
    text->setWordWrap(true);
    column->addWidget(text);

    // The three states are built once and stay in the stack; refresh only switches between them,
    // so the search text and the chosen filter survive a reload.
    body_ = new QStackedWidget(this);
    state_ = themedLabel(tr("Loading…"), "muted", body_);
    state_->setAlignment(Qt::AlignCenter);
    state_->setMinimumHeight(150);
    body_->addWidget(state_);
    none_ = emptyState(QString(), tr("No products have been added to manufacturing orders yet."), body_);
    body_->addWidget(none_);
    list_ = new QWidget(body_);
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit(list_);
    search_->setObjectName(QStringLiteral("overviewSearch"));
    search_->setPlaceholderText(tr("Search products..."));
    search_->setAccessibleName(tr("Search products"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x64748B), 18), tr("Search"));
    filters->addWidget(search_, 1);
    status_ = new ChoiceBox(list_);
    status_->setObjectName(QStringLiteral("latestStatus"));
    status_->setAccessibleName(tr("Latest status"));
    status_->setMinimumWidth(210);
    for (const auto& [label, value] : overviewStatusFilters()) status_->addItem(label, value);
    status_->setCurrentIndex(0);
    filters->addWidget(status_);
    listColumn->addLayout(filters);
    model_ = new LinesModel({tr("Product"), tr("Orders"), tr("Planned Quantity"), tr("Components"), tr("Latest Status")},
                            this);
    table_ = listTable(tr("Products to manufacture"), list_);
    table_->setObjectName(QStringLiteral("overviewTable"));
    table_->setModel(model_);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    listColumn->addWidget(table_);
    pagination_ = new PaginationBar(list_);
    listColumn->addWidget(pagination_);
    body_->addWidget(list_);
    column->addWidget(body_);

    connect(search_, &QLineEdit::textChanged, controller_, &OverviewController::setSearch);
    // QComboBox::activated fires for a choice by the user and not for setCurrentIndex, so setting
    // the index in code starts no new read.
    connect(status_, &QComboBox::activated, this,
            [this](int index) { controller_->setStatusFilter(status_->itemData(index).toString()); });
    connect(pagination_, &PaginationBar::pageChosen, controller_, &OverviewController::setPage);
    connect(pagination_, &PaginationBar::pageSizeChosen, controller_, &OverviewController::setPageSize);
    // The table's row number is used as an index into the controller's rows, which works because
    // refresh adds one line per row in the same order.
    connect(table_, &QTableView::activated, this, [this, openDetail](const QModelIndex& index) {
        const auto& rows = controller_->data().rows;
        // The controller's rows can have become fewer than the lines still in the model, so the
        // index is checked against the current data.
        if (!openDetail || index.row() >= int(rows.size())) return;
        const OverviewRow& row = rows[std::size_t(index.row())];
        openDetail(row.product.id, row.latestOrderId);
    });
    connect(controller_, &WatchingController::changed, this, &OverviewTable::refresh);
    // The controller starts reading in its own constructor, before the connection above exists. A
    // change emitted there, as happens without a session, would be missed without this first call.
    refresh();
}

bool OverviewTable::showsNoGroupNotice() const { return body_->currentWidget() == none_; }

void OverviewTable::refresh() {
    // An error takes precedence over loading for both the text and its style.
    if (controller_->loading() || !controller_->error().isEmpty()) {
        const bool failed = !controller_->error().isEmpty();
        state_->setText(failed ? controller_->error() : tr("Loading…"));
        setTextStyle(state_, failed ? "error" : "muted");
        body_->setCurrentWidget(state_);
        return;
    }
    const OverviewPage& data = controller_->data();
    // Only the absence of any group shows the notice. A search or filter that matches nothing
    // still shows the list, with an empty table, so that the user can change the filter.
    if (!data.anyGroup) {
        body_->setCurrentWidget(none_);
        return;
    }
    std::vector<TableLine> lines;
    for (const OverviewRow& row : data.rows) {
        QString product = row.product.name;
        // A product "Desk" with SKU "D-1" reads "Desk · D-1"; a missing or empty SKU leaves the
        // name alone.
        if (row.product.sku && !row.product.sku->isEmpty()) product += QStringLiteral(" · ") + *row.product.sku;
        // The cells follow the order of the five headers given to the model, and the colours run
        // parallel to them: only the last column, the status, has its own.
        lines.push_back({.cells = {product, shownFigure(QString::number(row.orders)), ShownFmt::num(row.plannedQuantity),
                                   shownFigure(QString::number(row.components)), statusText(row.latestStatus)},
                         .colors = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    toneColor(statusTone(row.latestStatus))},
                         .boldFirst = true});
    }
    model_->setLines(std::move(lines));
    // The bar gets the page the data was delivered for, which need not be the page last asked for.
    pagination_->display(data.total, controller_->paging().size, data.shownPage);
    body_->setCurrentWidget(list_);
}

}  // namespace vx::mfg
