/*
 * Builds two planning pages from one fixed table of areas: a hub with a card for each area, and a
 * page that shows one area's metrics, steps, entry form and sample records. The figures and
 * records are constants, and saving the form shows a message without storing anything. Both
 * constructors create their widgets first and then call relayout(), which puts them into the grids
 * by the width of the window. Later resize events call it again, and it moves widgets only when
 * the arrangement for that width differs from the one it remembers.
 */
#include "presentation/products/new_inventory_screen.h"

#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/tinted_icon.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx {

namespace planning {

// Built on the first call and kept until the program ends, so references to its entries stay
// valid. The values are matched to the fields by position: id, icon name, accent, title,
// description, steps, metrics, records and the label of the form's first field. Metric values are
// text, since "4,820" and "100%" are shown as they stand. Each area has four metrics and three
// records, which the tile columns and the height of the records table count on.
const std::vector<Area>& areas() {
    static const std::vector<Area> all{
        {"master-data", "inventory", QColor::fromRgba(0xFF10B981), "Core Master Data",
         "Items, categories, locations, partners, brands",
         {"Items / Products: SKU, description, barcode, batch no, expiry date",
          "Item categories, families, and descriptions", "Warehouses / Locations: vans and branches",
          "Suppliers / vendors", "Customers", "Brands / manufacturers"},
         {{"Active SKUs", "128"}, {"Categories", "18"}, {"Locations", "9"}, {"Brands", "24"}},
         {{"SKU-001", "Barcode and batch-enabled product", "Inventory", "Active"},
          {"CAT-018", "Beverages category family", "Admin", "Active"},
          {"LOC-009", "Van sales stock location", "Warehouse", "Draft"}},
         "Item / Product Name"},
        {"transactions", "route", QColor::fromRgba(0xFF0EA5E9), "Inventory Transactions",
         "Receipts, issues, transfers, returns, counts",
         {"Goods receipt: purchase receipts and PO receipts", "Goods issue: sales shipments and internal issues",
          "Stock transfers: inter-warehouse, inter-location, bin-to-bin",
          "Adjustments / stock counts: positive and negative adjustments",
          "Returns: supplier returns and customer returns",
          "Production issue / receipt for manufacturing integration",
          "Reservations / allocations to hold inventory for orders", "Physical stock-take workflows"},
         {{"Pending Receipts", "12"}, {"Open Transfers", "7"}, {"Adjustments", "4"}, {"Stock Takes", "3"}},
         {{"GRN-204", "PO receipt awaiting posting", "Storekeeper", "Pending Approval"},
          {"TRF-118", "Branch transfer request", "Warehouse", "Draft"},
          {"CNT-041", "Physical count adjustment", "Auditor", "Posted"}},
         "Transaction Type"},
        {"tracking-valuation", "search", QColor::fromRgba(0xFF8B5CF6), "Stock Tracking and Valuation",
         "On-hand, batch, barcode, expiry, ledger",
         {"On-hand quantity: available, reserved, on-order, in-transit", "Batch / lot tracking",
          "Serial number / barcode tracking", "Expiry date management", "Stock ageing: FEFO, FIFO, LIFO",
          "Inventory ledger entries"},
         {{"Available", "4,820"}, {"Reserved", "340"}, {"Near Expiry", "26"}, {"Ledger Entries", "1,204"}},
         {{"LOT-77A", "Near-expiry batch tracked by FEFO", "Quality", "Active"},
          {"SER-502", "Serialized barcode item", "Warehouse", "Active"},
          {"LED-901", "Inventory ledger valuation entry", "Finance", "Posted"}},
         "Batch / Serial / Barcode"},
        {"warehouse", "store", QColor::fromRgba(0xFFF97316), "Warehouse Management",
         "Slots, picking, replenishment, tasks, scanning",
         {"Slot management", "Picking strategies: FIFO, wave, zone, batch picking",
          "Replenishment rules: min/max and reorder point", "Wave and task management",
          "Barcode and mobile scanning workflows"},
         {{"Slots", "64"}, {"Pick Tasks", "21"}, {"Replenish Rules", "16"}, {"Scan Jobs", "42"}},
         {{"SLOT-A4", "Fast-moving stock slot", "Warehouse", "Active"},
          {"PICK-028", "Wave picking task", "Picker", "Pending Approval"},
          {"REP-016", "Min/max replenishment rule", "Planner", "Active"}},
         "Warehouse Task"},
        {"fulfillment", "truck", QColor::fromRgba(0xFF06B6D4), "Order and Fulfillment",
         "Reservations, pick-pack-ship, delivery notes",
         {"Sales order reservation and pick release", "Pick, pack, ship: packaging and carton management",
          "Shipment creation and carrier integration", "Delivery notes and packing lists in Sales and Warehouse",
          "Backorder handling"},
         {{"Reserved Orders", "18"}, {"Open Picks", "11"}, {"Ready To Ship", "9"}, {"Backorders", "5"}},
         {{"RES-310", "Sales order stock reservation", "Sales", "Active"},
          {"PACK-144", "Carton packaging task", "Warehouse", "Draft"},
          {"BKO-009", "Backorder awaiting receipt", "Operations", "Pending Approval"}},
         "Order / Shipment"},
        {"procurement", "cart", QColor::fromRgba(0xFFEC4899), "Procurement and Replenishment",
         "PO receipts, approvals, safety stock, MRP",
         {"Purchase order receipts and matching: PO, GRN, three-way match", "Purchase requisitions and approvals",
          "Safety stock and lead-time management", "Supplier lead time and lot sizing rules",
          "Auto-replenishment suggestions / MRP basics", "Vendor-managed inventory workflows"},
         {{"Open POs", "14"}, {"Requisitions", "8"}, {"Below Safety", "19"}, {"Suggested POs", "6"}},
         {{"REQ-027", "Purchase requisition approval", "Department", "Pending Approval"},
          {"PO-615", "PO receipt and GRN match", "Procurement", "Draft"},
          {"MRP-006", "Auto-replenishment suggestion", "Planner", "Active"}},
         "Purchase / Supplier"},
        {"reporting", "bar_chart", QColor::fromRgba(0xFF4F46E5), "Reporting and Analytics",
         "On-hand, valuation, movement, expiry, demand",
         {"Stock on-hand reports by item, warehouse, location", "Transaction history / audit trail",
          "Inventory valuation reports by costing method", "Stock movement reports: inbound and outbound",
          "ABC analysis / Pareto reports", "Slow-moving and obsolete stock reports", "Expiry and near-expiry reports",
          "Cycle count variance reports", "Forecasting / demand analysis dashboards"},
         {{"Reports", "9"}, {"Audit Trails", "100%"}, {"Slow Movers", "31"}, {"Forecast Sets", "4"}},
         {{"RPT-001", "Stock on-hand by warehouse", "Management", "Active"},
          {"ABC-004", "ABC / Pareto analysis set", "Analyst", "Active"},
          {"EXP-012", "Near-expiry report subscription", "Quality", "Draft"}},
         "Report Name"},
        {"accounting", "bank", QColor::fromRgba(0xFF64748B), "Accounting and Integrations",
         "COGS, GL, tax, purchasing, sales, manufacturing",
         {"Inventory accounting entries: COGS, inventory asset, variance",
          "Integration points with general ledger and AP/AR", "Multi-currency support for inventory costs",
          "Tax handling on inventory transactions", "Integration with purchasing, sales, manufacturing modules"},
         {{"COGS Rules", "3"}, {"GL Links", "5"}, {"Currencies", "2"}, {"Tax Rules", "6"}},
         {{"GL-INV", "Inventory asset posting rule", "Finance", "Active"},
          {"COGS-1", "COGS recognition mapping", "Finance", "Active"},
          {"TAX-06", "Inventory transaction tax rule", "Finance", "Draft"}},
         "Accounting Rule"},
        {"security", "shield_person", QColor::fromRgba(0xFFEF4444), "Security, Roles and Workflows",
         "Permissions, approvals, audit, duty controls",
         {"Role-based permissions: view, create, edit, approve, post",
          "Approval workflows: PO receipts, adjustments, transfers", "Audit logs and change history",
          "Segregation of duties controls: count vs. adjustment"},
         {{"Roles", "6"}, {"Approval Flows", "5"}, {"Audit Events", "248"}, {"Duty Controls", "4"}},
         {{"ROLE-03", "Inventory approval role", "Admin", "Active"},
          {"AUD-248", "Adjustment audit event", "Auditor", "Posted"},
          {"SOD-04", "Count vs adjustment duty control", "Compliance", "Active"}},
         "Role / Workflow"},
        {"automation", "settings", QColor::fromRgba(0xFFF59E0B), "User Experience and Automation",
         "Dashboards, alerts, imports, rules, templates",
         {"Dashboards: low stock, pending receipts, open picks",
          "Alerts and notifications: reorder, expiry, exceptions", "Bulk import / export: CSV, Excel",
          "Automation rules: auto-replenish, auto-create PO", "Templates for common transactions"},
         {{"Alerts", "17"}, {"Imports", "3"}, {"Rules", "12"}, {"Templates", "8"}},
         {{"ALT-017", "Low stock notification rule", "System", "Active"},
          {"IMP-003", "CSV import template", "Admin", "Draft"},
          {"AUTO-012", "Auto-create PO rule", "Planner", "Active"}},
         "Automation Rule"},
    };
    return all;
}

// Looks the id up by a plain scan. An id that matches nothing, an empty one included, gives the
// first area, so the area page has content to show whatever it was opened with. This needs the
// table to hold at least one entry.
const Area& areaFor(const QString& areaId) {
    for (const Area& area : areas())
        if (area.id == areaId) return area;
    return areas().front();
}

// Picks the hub's columns from the window's width. 0 stands for the narrow list rather than for a
// count, so a caller must not divide by it. The limits fall like this: 599 gives 0, 600 and 900
// give 2, 901 and 1200 give 3, and 1201 gives 4.
int hubColumns(int windowWidth) {
    if (windowWidth < 600) return 0;
    if (windowWidth > 1200) return 4;
    if (windowWidth > 900) return 3;
    return 2;
}

// Skips 3 so that an area's four tiles fill whole rows: one row of 4, two rows of 2 or four rows
// of 1. 560 gives 1, 561 and 900 give 2, and 901 gives 4. The result is at least 1, and relayout()
// divides by it.
int metricColumns(int windowWidth) {
    if (windowWidth > 900) return 4;
    if (windowWidth > 560) return 2;
    return 1;
}

}  // namespace planning

namespace {

// A name that is not known falls back to the inventory box, so a mistyped icon in the table still
// draws something.
AppIcon planningIcon(const QString& name) { return appIconByName(name).value_or(AppIcon::InventoryBox); }

// The style has no selector, so it applies to this label directly. Wrapping is turned off for
// short texts that must stay on one line, such as the step numbers, the tile labels and the status
// pills.
QLabel* planText(const QString& text, const QString& css, QWidget* parent, bool wrap = true) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(css);
    label->setWordWrap(wrap);
    return label;
}

// A white card with its title above its content.
QWidget* planPanel(const QString& title, QVBoxLayout*& body, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setProperty("vxRole", "card");
    panel->setAttribute(Qt::WA_StyledBackground);
    // The caller's pointer is overwritten with the new layout, which belongs to the panel. The
    // title is put in first, so whatever the caller adds lands beneath it.
    body = new QVBoxLayout(panel);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(10);
    body->addWidget(planText(title, QStringLiteral("font-size: 14pt; font-weight: 700;"), panel));
    return panel;
}

// One area of the hub: a card (wide) or a line (narrow); a click opens its page.
class PlanningAreaCard : public QAbstractButton {
public:
    PlanningAreaCard(const planning::Area& area, std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent) {
        setProperty("vxRole", "card");
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(area.title);
        setAccessibleDescription(area.description);
        // A starting height, which suits the narrow list; NewInventoryScreen::relayout() replaces
        // it once the columns are known.
        setMinimumHeight(72);
        // The callback is moved into the connection and lives as long as the card. It is called
        // without a check, so it must hold a function: an empty one would throw on the first
        // click.
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new TintedIcon(planningIcon(area.icon), area.accent, 40, 22, true, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = planText(area.title, QStringLiteral("font-weight: 700;"), this);
        // Lets the mouse pass through the label to the card beneath, so that pressing on the words
        // works the button. The description needs the same.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* description = planText(area.description, QStringLiteral("color: #64748B;"), this);
        description->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Caps the description at two lines so that long texts do not make the cards uneven: a
        // line spacing of 16 allows 34 pixels. What does not fit is cut off, but the accessible
        // description above still holds the whole text.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(title);
        texts->addWidget(description);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        row->addWidget(new TintedIcon(AppIcon::Info, QColor(0x94, 0xA3, 0xB8), 20, 18, false, this), 0, Qt::AlignTop);
    }

protected:
    // QAbstractButton leaves painting to its subclasses. Drawing PE_Widget has the style paint the
    // background and border that a style sheet gives the card; the icons and labels are child
    // widgets and paint themselves over it.
    void paintEvent(QPaintEvent*) override {
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
};

}  // namespace

// --- The hub ---------------------------------------------------------------------

NewInventoryScreen::NewInventoryScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("newInventoryScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* centre = new QHBoxLayout(page);
    auto* content = new QWidget(page);
    // On a wider window the spare width is shared between both sides, which centres the page.
    // relayout() uses the same 1180, and the 20 pixel margins below, to work out the size of a
    // card, so these numbers have to change together.
    content->setMaximumWidth(1180);
    centre->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    heading_ = new QWidget(content);
    auto* headingLayout = new QVBoxLayout(heading_);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = planText(QStringLiteral("Stock / Inventory"), QString(), heading_);
    // relayout() finds the title and the subtitle by these names and uses the results without a
    // null check, so both names must stay as they are and the labels must stay inside heading_.
    // The title gets no style here because relayout() sets it for the width.
    title->setObjectName(QStringLiteral("planningTitle"));
    auto* subtitle = planText(QStringLiteral("Plan inventory screens, workflows, permissions and reports"),
                              QStringLiteral("color: #64748B;"), heading_);
    subtitle->setObjectName(QStringLiteral("planningSubtitle"));
    // One alignment is enough for the subtitle, because relayout() hides it on a narrow window,
    // where the title moves to the left.
    subtitle->setAlignment(Qt::AlignCenter);
    headingLayout->addWidget(title);
    headingLayout->addWidget(subtitle);
    column->addWidget(heading_);

    // The way to receive stock for real: the supplier invoices.
    auto* banner = new QWidget(content);
    banner->setProperty("vxRole", "card");
    banner->setAttribute(Qt::WA_StyledBackground);
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 14, 16, 14);
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->addWidget(planText(QStringLiteral("Receive new stock"), QStringLiteral("font-size: 14pt; font-weight: 700;"), banner));
    bannerTexts->addWidget(planText(QStringLiteral("Create supplier invoices and add purchased items directly into inventory."),
                                    QStringLiteral("color: #64748B;"), banner));
    bannerRow->addLayout(bannerTexts, 1);
    auto* receive = new QPushButton(appIcon(AppIcon::Truck, Qt::white, 18), QStringLiteral("Add / Receive Stock"), banner);
    receive->setObjectName(QStringLiteral("receiveStock"));
    receive->setProperty("variant", "primary");
    receive->setAccessibleName(QStringLiteral("Add / Receive Stock"));
    connect(receive, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/suppliers")); });
    bannerRow->addWidget(receive, 0, Qt::AlignVCenter);
    column->addWidget(banner);

    auto* gridHost = new QWidget(content);
    grid_ = new QGridLayout(gridHost);
    grid_->setContentsMargins(0, 0, 0, 0);
    // The cards are created without a place in the grid; relayout() gives them one. Their order in
    // cards_ is the table's order, and so the reading order on screen.
    for (const planning::Area& area : planning::areas()) {
        // Copied into the click handler by value, since the handler runs long after this loop
        // variable is gone.
        const QString path = QStringLiteral("/products/new-inventory/") + area.id;
        cards_ << new PlanningAreaCard(area, [this, path] { container_.read(appRouterProvider).go(path); }, gridHost);
    }
    column->addWidget(gridHost);
    column->addStretch(1);
    // Must follow the loop: a call made while cards_ was empty would store the column count, and
    // the next call at that count would return early and leave the cards unplaced.
    relayout();
}

void NewInventoryScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width seen in the constructor may be provisional, since the widget may not be in its
    // window yet. The resize events that follow bring the arrangement in line with the real one.
    relayout();
}

void NewInventoryScreen::relayout() {
    // The limits are compared with the width of the top-level window, not of this page, so
    // anything shown beside the page counts too.
    const int width = window()->width();
    const int columns = planning::hubColumns(width);
    auto* title = heading_->findChild<QLabel*>(QStringLiteral("planningTitle"));
    auto* subtitle = heading_->findChild<QLabel*>(QStringLiteral("planningSubtitle"));
    // The same limit at which hubColumns() returns 0, so the compact heading and the list of cards
    // appear together. If one moves, the other has to move with it.
    const bool narrow = width < 600;
    title->setAlignment(narrow ? Qt::AlignLeft : Qt::AlignCenter);
    title->setStyleSheet(narrow ? QStringLiteral("font-size: 18pt; font-weight: 700;")
                                : QStringLiteral("font-size: 26pt; font-weight: 800;"));
    subtitle->setVisible(!narrow);
    // Stops here while the column count is unchanged, so dragging the window's edge does not
    // rebuild the grid at each step. The heights set below therefore stay as they were worked out
    // at the width that brought in this count.
    if (columns == columns_) return;
    columns_ = columns;
    // Takes the cards out of the layout without destroying them; they remain children of the
    // grid's host. All leave before the first is put back, so no cell holds an old card and a new
    // one at once.
    for (QWidget* card : cards_) grid_->removeWidget(card);
    // Turns the list's 0 into one card per row, which also keeps the division below from dividing
    // by zero.
    const int perRow = std::max(1, columns);
    grid_->setSpacing(columns == 0 ? 10 : 14);
    // Above 900 there are 3 or 4 columns and the cards are flatter; with 2 columns they are taller
    // for their width.
    const qreal ratio = width > 900 ? 1.55 : 1.35;
    for (int i = 0; i < cards_.size(); ++i) {
        // Fills row by row: with 3 columns, card 7 goes to row 2, column 1, both counted from 0.
        grid_->addWidget(cards_[i], i / perRow, i % perRow);
        if (columns == 0) {
            cards_[i]->setMinimumHeight(72);
        } else {
            // Takes the two side margins of 20 and the gaps of 14 from the page's width and shares
            // out the rest. A window of 1300 has 4 columns: 1180 - 40 - 42 is 1098, so a card is
            // 274 wide and, divided by 1.55, at least 176 high.
            const int cardWidth = (std::min(width, 1180) - 40 - 14 * (columns - 1)) / columns;
            cards_[i]->setMinimumHeight(std::max(96, int(cardWidth / ratio)));
        }
    }
    // Goes through all 4 possible columns, because a grid layout keeps the stretch of a column
    // that has been emptied. Going from 4 columns to 2 without this would leave the right half of
    // the grid blank.
    for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < perRow ? 1 : 0);
}

// --- One area's page -------------------------------------------------------------

NewInventoryAreaScreen::NewInventoryAreaScreen(ProviderContainer& container, const QString& areaId, QWidget* parent)
    : QWidget(parent), container_(container), area_(planning::areaFor(areaId)) {
    setObjectName(QStringLiteral("newInventoryAreaScreen"));
    // Written as "#rrggbb", for example "#10b981" for the first area, the form in which the style
    // sheets below take it.
    const QString accent = area_.accent.name();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* centre = new QHBoxLayout(page);
    auto* content = new QWidget(page);
    content->setMaximumWidth(1180);
    centre->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    // The header card.
    auto* header = new QWidget(content);
    header->setProperty("vxRole", "card");
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(14);
    headerRow->addWidget(new TintedIcon(planningIcon(area_.icon), area_.accent, 48, 26, true, header), 0, Qt::AlignTop);
    auto* headerTexts = new QVBoxLayout;
    auto* title = planText(area_.title, QStringLiteral("font-size: 18pt; font-weight: 800;"), header);
    title->setObjectName(QStringLiteral("areaTitle"));
    headerTexts->addWidget(title);
    headerTexts->addWidget(planText(area_.description, QStringLiteral("color: #64748B;"), header));
    headerRow->addLayout(headerTexts, 1);
    column->addWidget(header);

    // The metric tiles.
    auto* metricsHost = new QWidget(content);
    metrics_ = new QGridLayout(metricsHost);
    metrics_->setContentsMargins(0, 0, 0, 0);
    metrics_->setSpacing(12);
    for (const planning::Metric& metric : area_.metrics) {
        auto* tile = new QWidget(metricsHost);
        tile->setProperty("vxRole", "card");
        tile->setAttribute(Qt::WA_StyledBackground);
        // Read out as one phrase with the label first, such as "Active SKUs: 128", while the eye
        // sees the value above its label.
        tile->setAccessibleName(metric.label + QStringLiteral(": ") + metric.value);
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(14, 10, 14, 10);
        tileColumn->addWidget(planText(metric.value,
                                       QStringLiteral("font-size: 20pt; font-weight: 800; color: %1;").arg(accent), tile));
        tileColumn->addWidget(planText(metric.label, QStringLiteral("color: #64748B;"), tile, false));
        // The tiles are only collected here, and relayout() places them.
        tiles_ << tile;
    }
    column->addWidget(metricsHost);

    // Workflow and entry panels.
    auto* panelsHost = new QWidget(content);
    panels_ = new QGridLayout(panelsHost);
    panels_->setContentsMargins(0, 0, 0, 0);
    panels_->setSpacing(14);
    QVBoxLayout* steps = nullptr;
    workflow_ = planPanel(QStringLiteral("Workflow"), steps, panelsHost);
    workflow_->setObjectName(QStringLiteral("workflowPanel"));
    for (int i = 0; i < area_.steps.size(); ++i) {
        auto* line = new QHBoxLayout;
        auto* badge = planText(QString::number(i + 1),
                               QStringLiteral("background: %1; color: white; border-radius: 11px; font-weight: 700;")
                                   .arg(accent),
                               workflow_, false);
        // Twice the radius of 11 in the style above, which makes the badge a circle; a change of
        // one needs a change of the other.
        badge->setFixedSize(22, 22);
        badge->setAlignment(Qt::AlignCenter);
        line->addWidget(badge, 0, Qt::AlignTop);
        auto* text = planText(area_.steps[i], QString(), workflow_);
        text->setObjectName(QStringLiteral("workflowStep"));
        line->addWidget(text, 1);
        steps->addLayout(line);
    }
    // Beside a taller entry panel the workflow panel is stretched to the same height; the spare
    // room goes below the last step instead of between the steps.
    steps->addStretch(1);

    QVBoxLayout* form = nullptr;
    entry_ = planPanel(QStringLiteral("Create Record"), form, panelsHost);
    // The first label comes from the area, the other three are common to all. The loop below runs
    // over exactly these four.
    const QString labels[] = {area_.primaryLabel, QStringLiteral("Reference / Code"), QStringLiteral("Location / Owner"),
                              QStringLiteral("Quantity / Threshold")};
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit(entry_);
        field->setPlaceholderText(labels[i]);
        field->setAccessibleName(labels[i]);
        if (i == 0) addFieldIcon(field, appIcon(planningIcon(area_.icon), area_.accent, 18), labels[i]);
        form->addWidget(planText(labels[i], QStringLiteral("color: #475569; font-size: 9pt;"), entry_));
        form->addWidget(field);
    }
    form->addWidget(planText(QStringLiteral("Status"), QStringLiteral("color: #475569; font-size: 9pt;"), entry_));
    auto* status = new QComboBox(entry_);
    status->addItems({QStringLiteral("Draft"), QStringLiteral("Pending Approval"), QStringLiteral("Posted")});
    status->setAccessibleName(QStringLiteral("Status"));
    form->addWidget(status);
    auto* save = new QPushButton(QStringLiteral("Save record"), entry_);
    save->setAccessibleName(QStringLiteral("Save record"));
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                       " padding: 10px; font-weight: 700; }")
                            .arg(accent));
    // Nothing typed here is read or kept: the page shows what a record would hold.
    const QString captured = area_.title + QStringLiteral(" record captured");
    // The text is copied into the handler, so it does not depend on this constructor's local
    // variable.
    connect(save, &QPushButton::clicked, this, [this, captured] {
        container_.read(windowMessagesProvider).show(MessageKind::success, captured);
    });
    form->addWidget(save);
    save_ = save;
    // Enter goes through the button's own click, so both ways of submitting share one handler, and
    // a disabled button would stop both. The button is a child of the panel, so the captured
    // pointer lasts as long as the panel does.
    submitOnEnter(entry_, [save] { save->click(); });
    column->addWidget(panelsHost);

    // The sample records.
    QVBoxLayout* recordsBody = nullptr;
    auto* records = planPanel(QStringLiteral("Records"), recordsBody, content);
    auto* table = new QTableWidget(int(area_.records.size()), 4, records);
    table->setObjectName(QStringLiteral("records"));
    table->setAccessibleName(QStringLiteral("Records"));
    table->setHorizontalHeaderLabels({QStringLiteral("REFERENCE"), QStringLiteral("DESCRIPTION"),
                                      QStringLiteral("OWNER"), QStringLiteral("STATUS")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int r = 0; r < int(area_.records.size()); ++r) {
        const planning::SampleRecord& rec = area_.records[std::size_t(r)];
        table->setItem(r, 0, new QTableWidgetItem(rec.reference));
        table->setItem(r, 1, new QTableWidgetItem(rec.description));
        table->setItem(r, 2, new QTableWidgetItem(rec.owner));
        // The pill is tinted with the accent at an alpha of 36 of 255. HexArgb writes the alpha
        // first, so the first area's accent becomes "#2410b981", an order Qt style sheets
        // understand; the text keeps the full colour.
        auto* pill = planText(rec.status,
                              QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 2px 8px;"
                                             " font-size: 9pt; font-weight: 600;")
                                  .arg(QColor(area_.accent.red(), area_.accent.green(), area_.accent.blue(), 36)
                                           .name(QColor::HexArgb),
                                       accent),
                              table, false);
        pill->setObjectName(QStringLiteral("statusPill"));
        pill->setProperty("accent", area_.accent);
        // A cell widget is stretched over its whole cell. The holder takes that stretching and its
        // spare space goes to the right, so the pill stays as wide as its text. The table takes
        // ownership of the holder and the pill inside it.
        auto* holder = new QWidget(table);
        auto* holderRow = new QHBoxLayout(holder);
        holderRow->setContentsMargins(4, 2, 4, 2);
        holderRow->addWidget(pill);
        holderRow->addStretch(1);
        table->setCellWidget(r, 3, holder);
    }
    // Room for the header, the three sample rows and 4 pixels more, so the records show without
    // scrolling down inside the table: a header of 30 gives 142. The 36 is the row height set on
    // the next line, and the two must agree.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() + 3 * 36 + 4);
    table->verticalHeader()->setDefaultSectionSize(36);
    recordsBody->addWidget(table);
    column->addWidget(records);
    column->addStretch(1);
    // Comes last because it reads the tiles and both panels, none of which has a place in its grid
    // before this call.
    relayout();
}

void NewInventoryAreaScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void NewInventoryAreaScreen::relayout() {
    const int width = window()->width();
    const int columns = planning::metricColumns(width);
    // The tiles and the panels have limits of their own, so each group remembers its own state and
    // is moved without touching the other. Crossing 900 moves the tiles alone, crossing 700 the
    // panels alone.
    if (columns != metricColumns_) {
        metricColumns_ = columns;
        for (QWidget* tile : tiles_) metrics_->removeWidget(tile);
        // With 2 columns, tile 3 goes to row 1, column 1, counted from 0.
        for (int i = 0; i < tiles_.size(); ++i) metrics_->addWidget(tiles_[i], i / columns, i % columns);
        // Clears the stretch of columns no longer in use, which would otherwise go on taking width
        // from the tiles.
        for (int c = 0; c < 4; ++c) metrics_->setColumnStretch(c, c < columns ? 1 : 0);
    }
    // Up to 699 the panels stand one above the other; from 700 they stand side by side.
    const int stacked = width < 700 ? 1 : 0;
    if (stacked != stacked_) {
        stacked_ = stacked;
        panels_->removeWidget(workflow_);
        panels_->removeWidget(entry_);
        if (stacked) {
            panels_->addWidget(workflow_, 0, 0);
            panels_->addWidget(entry_, 1, 0);
            panels_->setColumnStretch(0, 1);
            // The second column is empty when the panels are stacked, and a stretch left over from
            // the side-by-side arrangement would hold its width free.
            panels_->setColumnStretch(1, 0);
        } else {
            panels_->addWidget(workflow_, 0, 0);
            panels_->addWidget(entry_, 0, 1);
            // The workflow gets three fifths of the width and the form two: of 1000 pixels, about
            // 600 and 400, as far as their minimum widths allow.
            panels_->setColumnStretch(0, 3);
            panels_->setColumnStretch(1, 2);
        }
    }
}

}  // namespace vx
