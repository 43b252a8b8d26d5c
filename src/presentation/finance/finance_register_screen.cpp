/*
 * Builds the page of one finance register and redraws it from FinanceRegisterController, which
 * holds the state; the widgets hold only what is being typed or chosen. The constructor builds the
 * widgets, connects the signals, draws once and then starts the reads. After that each changed()
 * resets the table model and runs refresh(), which picks the visible page and fills in the
 * figures, messages and department choices. save() gathers the form's texts for the controller,
 * and saved() empties the form. arrange() handles the layout separately, by the width of the
 * window.
 */
#include "presentation/finance/finance_register_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTableView>

#include <utility>

namespace vx {

namespace {

constexpr int kRegisterPageMaxWidth = 1180;
// Compared with the width of the window, not of the page: at 700 the form stands beside the
// workflow, at 699 below it.
constexpr int kRegisterSideBySideFrom = 700;

// The default alpha of 28 out of 255 leaves about 11 % of the colour, faint enough for text in the
// full colour to be read on it.
QColor financeTint(const QColor& color, int alpha = 28) {
    QColor tint = color;
    tint.setAlpha(alpha);
    return tint;
}

// QColor::name() leaves the alpha out, so a tint needs this form in a style sheet: red 10, green
// 20, blue 30 with alpha 28 gives "rgba(10, 20, 30, 28)".
QString financeRgbaOf(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// A white box with a bold title above its content.
QWidget* financePanel(const QString& title, QVBoxLayout*& lines, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setProperty("vxRole", QStringLiteral("card"));
    // A plain QWidget does not paint a style sheet's background without this attribute.
    panel->setAttribute(Qt::WA_StyledBackground);
    // Handed back through the reference for the caller to fill; the panel owns the layout, and the
    // title is already its first line.
    lines = new QVBoxLayout(panel);
    lines->setSpacing(10);
    QLabel* heading = themedLabel(title, "titleLarge", panel);
    heading->setWordWrap(true);
    lines->addWidget(heading);
    return panel;
}

// A square tinted with the register's colour holding a text or an icon.
QLabel* financeTile(const QColor& color, int side, QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; color: %2; font-weight: bold; }")
                            .arg(financeRgbaOf(financeTint(color)), color.name()));
    return tile;
}

// A caption above its field.
QWidget* financeField(const QString& caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(themedLabel(caption, "muted", box));
    // The box takes the field over, so callers may create it without a parent.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

AppIcon financeFieldIcon(int index) {
    switch (index) {
        case 0: return AppIcon::Person;
        case 1: return AppIcon::Office;
        case 2: return AppIcon::Receipt;
        default: return AppIcon::Money;
    }
}

}  // namespace

// --- Model -----------------------------------------------------------------------

FinanceRecordsModel::FinanceRecordsModel(FinanceRegisterController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // The model keeps no copy of the records, so any change, even of the busy state, resets it
    // whole and drops the table's selection. It is connected before the screen's refresh(), and Qt
    // calls slots in the order of connection, so the table is up to date when refresh() runs.
    connect(&controller_, &FinanceRegisterController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// The table is flat: a valid parent is a cell, and cells have no children.
int FinanceRecordsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.records().size());
}

int FinanceRecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FinanceRecordsModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the current list, since an index can be older than the last
    // reload and point past its end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const finance::FinanceRecord& record = controller_.records()[std::size_t(index.row())];
    // The tooltip repeats the cell's text because the table cuts long texts with an ellipsis.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case ReferenceColumn: return record.id;
            case DescriptionColumn: return record.descriptionText();
            case OwnerColumn: return record.owner();
            case StatusColumn: return record.status;
            // Drawn in its English order right to left; read and hovered plain.
            case ValueColumn: return figureForRole(controller_.valueText(record), role);
            default: return {};
        }
    }
    const QColor color = QColor::fromRgba(controller_.financeRegister().color);
    if (role == Qt::ForegroundRole && index.column() == StatusColumn) return color;
    if (role == Qt::BackgroundRole && index.column() == StatusColumn) return financeTint(color);
    if (role == Qt::TextAlignmentRole && index.column() == ValueColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FinanceRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Answered before the test for the display role; it overrides the left alignment the header
    // uses by default, so the heading stands above its right-aligned amounts.
    if (role == Qt::TextAlignmentRole && section == ValueColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case ReferenceColumn: return FinanceRegisterScreen::tr("REFERENCE");
        case DescriptionColumn: return FinanceRegisterScreen::tr("DESCRIPTION");
        case OwnerColumn: return FinanceRegisterScreen::tr("OWNER");
        case StatusColumn: return FinanceRegisterScreen::tr("STATUS");
        case ValueColumn: return FinanceRegisterScreen::tr("AMOUNT / VALUE");
        default: return {};
    }
}

// --- Screen ----------------------------------------------------------------------

FinanceRegisterScreen::FinanceRegisterScreen(ProviderContainer& container, const QString& componentId,
                                             QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("FinanceComponentScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new FinanceRegisterController(container, componentId, this);
    model_ = new FinanceRecordsModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // One of three pages shows at a time: the loading text, the refusal or the content. refresh()
    // chooses.
    pages_ = new QStackedWidget(this);
    loadingLabel_ = themedLabel(tr("Loading…"), "muted", pages_);
    loadingLabel_->setAlignment(Qt::AlignCenter);
    pages_->addWidget(loadingLabel_);
    refusal_ = themedLabel(FinanceRegisterController::noAccessText(), "muted", pages_);
    refusal_->setObjectName(QStringLiteral("financeNoAccess"));
    refusal_->setAlignment(Qt::AlignCenter);
    refusal_->setWordWrap(true);
    pages_->addWidget(refusal_);
    content_ = new QWidget(pages_);
    pages_->addWidget(content_);
    root->addWidget(pages_);
    // Has to come before the connections and the first refresh(), which use the widgets made here
    // without checking them for null.
    buildContent();

    connect(controller_, &FinanceRegisterController::changed, this, &FinanceRegisterScreen::refresh);
    connect(controller_, &FinanceRegisterController::saved, this, &FinanceRegisterScreen::clearForm);
    connect(controller_, &FinanceRegisterController::sessionChanged, this, &FinanceRegisterScreen::load);
    // Drawn once before any read, so the page opens on its loading text rather than on empty
    // tiles.
    refresh();
    arrange();
    load();
    // Only a register with a department field has this box; for the others the departments are not
    // read at all.
    if (department_) {
        QPointer<FinanceRegisterController> controller(controller_);
        runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
            if (controller) co_await controller->loadDepartments();
        });
    }
}

FinanceRegisterScreen::~FinanceRegisterScreen() = default;

QWidget* FinanceRegisterScreen::currentPage() const { return pages_->currentWidget(); }

QPushButton* FinanceRegisterScreen::saveButton() const { return save_; }

// The breakpoints in arrange() follow the whole window, of which this page may fill only a part.
int FinanceRegisterScreen::windowWidth() const { return window() ? window()->width() : width(); }

// Runs at the start and again after a change of session. The task holds a QPointer, so it does
// nothing if the controller has gone before it begins.
void FinanceRegisterScreen::load() {
    QPointer<FinanceRegisterController> controller(controller_);
    runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
        if (controller) co_await controller->load();
    });
}

// Runs once, from the constructor: the register's titles, steps and colour are fixed for the life
// of the page. What changes later is reached through the members set here, such as metricValues_,
// listStack_ and workArea_.
void FinanceRegisterScreen::buildContent() {
    const finance::FinanceRegister& reg = controller_->financeRegister();
    const QColor color = QColor::fromRgba(reg.color);
    QVBoxLayout* outer = fillWithPageColumn(content_);
    outer->setContentsMargins(16, 8, 16, 32);
    auto* band = new QWidget(outer->parentWidget());
    auto* centred = new QHBoxLayout(band);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    auto* body = new QWidget(band);
    body->setMaximumWidth(kRegisterPageMaxWidth);
    // The stretches 1 : 100 : 1 give the body nearly the whole width until it reaches its maximum;
    // the rest is then shared by both sides. A band 1020 wide gives the body about 1000, one 1580
    // wide gives it 1180 with 200 on each side.
    centred->addWidget(body, 100);
    centred->addStretch(1);
    outer->insertWidget(0, band);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Header.
    auto* header = new QWidget(body);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    QLabel* icon = financeTile(color, 48, header);
    // An icon name that is not known leaves the tinted square blank.
    if (const std::optional<AppIcon> named = appIconByName(reg.icon))
        icon->setPixmap(appIcon(*named, color, 28).pixmap(28, 28));
    headerRow->addWidget(icon, 0, Qt::AlignTop);
    auto* headerText = new QVBoxLayout;
    QLabel* title = themedLabel(reg.title, "heading", header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    headerText->addWidget(title);
    QLabel* description = themedLabel(reg.description, "muted", header);
    description->setWordWrap(true);
    headerText->addWidget(description);
    headerRow->addLayout(headerText, 1);
    // A Maximum policy keeps the header at the height its texts need; spare height goes further
    // down the page.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(header);

    // Figures.
    auto* metricsBox = new QWidget(body);
    metricsBox->setObjectName(QStringLiteral("financeMetrics"));
    metrics_ = new QGridLayout(metricsBox);
    metrics_->setContentsMargins(0, 0, 0, 0);
    metrics_->setSpacing(12);
    // The order is fixed by refresh(), which writes the values by index: 0 total, 1 pending, 2
    // this month, 3 audit trail.
    const std::array<QString, 4> labels{tr("Total Records"), tr("Pending"), tr("This Month"), tr("Audit Trail")};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* tile = new QWidget(metricsBox);
        tile->setProperty("vxRole", QStringLiteral("card"));
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* tileLines = new QVBoxLayout(tile);
        QLabel* value = themedLabel(QString(), "titleLarge", tile);
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color.name()));
        tileLines->addWidget(value);
        QLabel* caption = themedLabel(labels[i], "muted", tile);
        tileLines->addWidget(caption);
        // Also kept for refresh(), which reads the caption back from here to build the value's
        // accessible name.
        value->setAccessibleDescription(labels[i]);
        metricValues_[i] = value;
        metricTiles_.push_back(tile);
    }
    metricsBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(metricsBox);

    // The profit-and-loss report, from the financial reporting register.
    if (reg.id == QLatin1String("financial-reporting")) {
        QVBoxLayout* reportLines = nullptr;
        QWidget* reportsPanel = financePanel(tr("Reports"), reportLines, body);
        // "&&": on a button a single ampersand marks a shortcut.
        reports_ = new QPushButton(appIcon(AppIcon::Bank, Qt::white, 18), tr("Profit && Loss"), reportsPanel);
        reports_->setObjectName(QStringLiteral("financeProfitAndLoss"));
        // An accessible name has no shortcut marks, so the ampersand stays single here.
        reports_->setAccessibleName(tr("Profit & Loss"));
        reports_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                               "padding: 8px 16px; }")
                                    .arg(color.name()));
        ProviderContainer* holder = &container_;
        connect(reports_, &QPushButton::clicked, this,
                [holder] { holder->read(appRouterProvider).go(QStringLiteral("/analytics/pnl")); });
        reportLines->addWidget(reports_, 0, Qt::AlignLeading);
        column->addWidget(reportsPanel);
    }

    // Workflow and form.
    auto* work = new QWidget(body);
    // A QBoxLayout rather than a QHBoxLayout, because arrange() turns its direction on narrow
    // windows.
    workArea_ = new QBoxLayout(QBoxLayout::LeftToRight, work);
    workArea_->setContentsMargins(0, 0, 0, 0);
    workArea_->setSpacing(16);
    QVBoxLayout* stepLines = nullptr;
    QWidget* workflow = financePanel(tr("Workflow"), stepLines, work);
    workflow->setObjectName(QStringLiteral("financeWorkflow"));
    for (std::size_t i = 0; i < reg.steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel* number = financeTile(color, 28, workflow);
        number->setText(QString::number(int(i) + 1));
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel* text = themedLabel(reg.steps[i], "body", workflow);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        stepLines->addLayout(row);
    }
    stepLines->addStretch(1);
    // The workflow must stay item 0 and the form item 1: arrange() sets their stretches by
    // position. Aligned to the top, the shorter panel keeps its own height instead of growing to
    // match the other.
    workArea_->addWidget(workflow, 3, Qt::AlignTop);
    workArea_->addWidget(buildForm(work), 2, Qt::AlignTop);
    work->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(work);

    // Listing.
    QVBoxLayout* listLines = nullptr;
    QWidget* listing = financePanel(reg.title + tr(" List"), listLines, body);
    // Holds the four faces of the list: loading, empty, unread and the table itself. refresh()
    // shows one of them.
    listStack_ = new QStackedWidget(listing);
    listLoading_ = themedLabel(tr("Loading records…"), "muted", listStack_);
    listLoading_->setAlignment(Qt::AlignCenter);
    listStack_->addWidget(listLoading_);
    empty_ = themedLabel(tr("No records yet. Create the first one using the form above."), "muted", listStack_);
    empty_->setObjectName(QStringLiteral("financeNoRecords"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    listStack_->addWidget(empty_);
    listError_ = themedLabel(QString(), "muted", listStack_);
    listError_->setObjectName(QStringLiteral("financeRecordsUnread"));
    listError_->setAlignment(Qt::AlignCenter);
    listError_->setWordWrap(true);
    listStack_->addWidget(listError_);
    table_ = new QTableView(listStack_);
    table_->setObjectName(QStringLiteral("financeRecords"));
    table_->setAccessibleName(reg.title + tr(" List"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The columns share the width equally and cannot be dragged, so the table needs no horizontal
    // scrolling; texts that do not fit are elided.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setMinimumHeight(240);
    listStack_->addWidget(table_);
    listLines->addWidget(listStack_);
    column->addWidget(listing);
    // Takes the height left over, so the panels stay together at the top of a tall page.
    column->addStretch(1);
}

// Makes one editor per field of the register, then the status box and the button. editors_ is
// indexed by the field's number, the same index under which save() passes the text to the
// controller.
QWidget* FinanceRegisterScreen::buildForm(QWidget* parent) {
    const finance::FinanceRegister& reg = controller_->financeRegister();
    const QColor color = QColor::fromRgba(reg.color);
    QVBoxLayout* lines = nullptr;
    QWidget* form = financePanel(tr("Create ") + reg.title, lines, parent);
    form->setObjectName(QStringLiteral("financeForm"));
    const std::optional<int> departmentField = reg.departmentField();
    for (int i = 0; i < int(reg.fields.size()); ++i) {
        const QString& label = reg.fields[std::size_t(i)];
        // Created without a parent; each of the three branches below places it in a box that takes
        // it over.
        auto* editor = new QLineEdit;
        editor->setObjectName(QStringLiteral("financeField%1").arg(i));
        editor->setAccessibleName(label);
        editor->setPlaceholderText(label);
        editors_[std::size_t(i)] = editor;
        if (departmentField && *departmentField == i) {
            addFieldIcon(editor, appIcon(AppIcon::Office, color, 18), label);
            // The department has two inputs in one place: page 0 is the list, page 1 the free text
            // used when the list could not be read. refreshDepartments() switches by these
            // numbers, so the order of the two addWidget() calls matters.
            departmentStack_ = new QStackedWidget;
            department_ = new ChoiceBox(departmentStack_);
            department_->setObjectName(QStringLiteral("financeDepartment"));
            department_->setAccessibleName(label);
            departmentStack_->addWidget(department_);
            auto* freeText = new QWidget(departmentStack_);
            auto* freeLines = new QVBoxLayout(freeText);
            freeLines->setContentsMargins(0, 0, 0, 0);
            freeLines->setSpacing(2);
            editor->setParent(freeText);
            freeLines->addWidget(editor);
            departmentNote_ = themedLabel(tr("Departments could not be loaded"), "muted", freeText);
            departmentNote_->setObjectName(QStringLiteral("financeDepartmentNote"));
            freeLines->addWidget(departmentNote_);
            departmentStack_->addWidget(freeText);
            departmentStack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
            lines->addWidget(financeField(label, departmentStack_, form));
            continue;
        }
        // The field's mark is named by the field it marks.
        addFieldIcon(editor, appIcon(financeFieldIcon(i), QColor(0x64, 0x74, 0x8b), 18), label);
        // refresh(), clearForm() and save() use amountError_ without a null check, so each
        // register has to reach this branch: its department field must not sit at kAmountField, as
        // the branch above would take it first.
        if (i == finance::kAmountField) {
            // Only a hint for on-screen keyboards; other characters can still be typed, and the
            // controller's readAmount() decides.
            editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            auto* amountBox = new QWidget;
            auto* amountLines = new QVBoxLayout(amountBox);
            amountLines->setContentsMargins(0, 0, 0, 0);
            amountLines->setSpacing(2);
            editor->setParent(amountBox);
            amountLines->addWidget(editor);
            amountError_ = new FieldError(editor, amountBox);
            amountError_->setObjectName(QStringLiteral("financeAmountError"));
            amountError_->setWordWrap(true);
            amountLines->addWidget(amountError_);
            lines->addWidget(financeField(label, amountBox, form));
            continue;
        }
        lines->addWidget(financeField(label, editor, form));
    }

    status_ = new ChoiceBox;
    status_->setObjectName(QStringLiteral("financeStatus"));
    status_->setAccessibleName(tr("Status"));
    // Filled and set before the connection below, or adding the items would already report a
    // choice to the controller.
    status_->addItems(finance::recordStatuses());
    status_->setCurrentText(controller_->status());
    QPointer<FinanceRegisterController> controller(controller_);
    connect(status_, &QComboBox::currentTextChanged, this, [controller](const QString& text) {
        if (controller) controller->setStatus(text);
    });
    lines->addWidget(financeField(tr("Status"), status_, form));

    save_ = new BusyButton(tr("Create and add to list"), form);
    save_->setObjectName(QStringLiteral("financeSave"));
    save_->setAccessibleName(tr("Create and add to list"));
    save_->setIcon(appIcon(AppIcon::ClipboardCheck, Qt::white, 18));
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                        "padding: 10px 16px; }")
                             .arg(color.name()));
    // The button and the Enter key lead to the same save(), whose check of saving() stops a second
    // press while the first is running.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    lines->addWidget(save_);
    submitOnEnter(form, [this] { save(); });
    return form;
}

void FinanceRegisterScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Before it is shown the page may not yet be inside its final window, so the width is measured
// again here.
void FinanceRegisterScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
}

void FinanceRegisterScreen::arrange() {
    const int width = windowWidth();
    // Above 900 four columns, above 560 two, otherwise one: 901 gives 4, 900 gives 2 and 560 gives
    // 1.
    const int columns = width > 900 ? 4 : (width > 560 ? 2 : 1);
    // Runs on each resize, so the tiles are laid out again only when the number of columns
    // changes.
    if (columns != metricColumns_) {
        metricColumns_ = columns;
        // removeWidget() only takes the tile out of the grid; it stays a child of its box and is
        // placed again. With two columns, tile 3 goes to row 1, column 1.
        for (QWidget* tile : metricTiles_) metrics_->removeWidget(tile);
        for (int i = 0; i < metricTiles_.size(); ++i) metrics_->addWidget(metricTiles_[i], i / columns, i % columns);
        // All four columns are set, not just those in use: going from 4 to 2, columns 2 and 3
        // would otherwise keep their stretch and hold half the width empty.
        for (int c = 0; c < 4; ++c) metrics_->setColumnStretch(c, c < columns ? 1 : 0);
    }
    sideBySide_ = width >= kRegisterSideBySideFrom;
    workArea_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, 3 : 2 divides the width. Stacked, the same numbers would divide the height, so
    // both go to 0 and each panel takes what it needs.
    workArea_->setStretch(0, sideBySide_ ? 3 : 0);
    workArea_->setStretch(1, sideBySide_ ? 2 : 0);
}

// Redraws everything from the controller and can run any number of times. It runs for each
// changed(), and save() also calls it to bring the button back in line with saving().
void FinanceRegisterScreen::refresh() {
    QWidget* page = content_;
    // Asked before allowed(): until the role name has been read, a refusal could be shown to
    // someone who does have access.
    if (!controller_->accessKnown()) {
        page = loadingLabel_;
    } else if (!controller_->allowed()) {
        page = refusal_;
    }
    pages_->setCurrentWidget(page);
    save_->setBusy(controller_->saving());
    const QString& problem = controller_->amountError();
    amountError_->setMessage(problem.isEmpty() ? std::nullopt : std::optional<QString>(problem));
    if (status_->currentText() != controller_->status()) {
        // Blocked so that taking over the controller's status, as after a save, is not reported
        // back to it as a choice made in the box.
        const QSignalBlocker quiet(status_);
        status_->setCurrentText(controller_->status());
    }
    metricValues_[0]->setText(controller_->totalText());
    metricValues_[1]->setText(controller_->pendingText());
    metricValues_[2]->setText(shownFigure(controller_->thisMonthText()));
    // This tile has no figure behind it; its text is the same for every register.
    metricValues_[3]->setText(tr("Active"));
    // A number alone says little when read aloud, so the caption goes in front: a pending count of
    // 3 is named "Pending: 3".
    for (std::size_t i = 0; i < metricValues_.size(); ++i)
        metricValues_[i]->setAccessibleName(metricValues_[i]->accessibleDescription() + QStringLiteral(": ") +
                                            metricValues_[i]->text());
    figuresNotice_.follow(this, !controller_->figures().thisMonth.inRange());
    // The order of the tests matters. An error takes the list's place only when there are no
    // records: if a reload fails with 12 records already read, the table stays.
    QWidget* list = table_;
    if (controller_->loading()) {
        list = listLoading_;
    } else if (controller_->records().empty() && !controller_->loadError().isEmpty()) {
        listError_->setText(tr("The records could not be read.") + QLatin1Char(' ') + controller_->loadError());
        list = listError_;
    } else if (controller_->records().empty()) {
        list = empty_;
    }
    listStack_->setCurrentWidget(list);
    refreshDepartments();
}

void FinanceRegisterScreen::refreshDepartments() {
    // A register without a department field has neither the box nor its stack.
    if (!department_) return;
    switch (controller_->departmentChoices()) {
        case DepartmentChoices::Loading:
            departmentStack_->setCurrentIndex(0);
            department_->clear();
            department_->setEnabled(false);
            department_->setPlaceholderText(tr("Loading departments..."));
            return;
        // Shows the free text; save() then takes the department from the editor instead of the
        // list.
        case DepartmentChoices::Failed: departmentStack_->setCurrentIndex(1); return;
        case DepartmentChoices::Loaded: break;
    }
    departmentStack_->setCurrentIndex(0);
    // Remembered because the list is rebuilt on every refresh, even one caused by the status box.
    // Index 0 is "No department" and -1 is no choice; both count as nothing chosen.
    const QString chosen = department_->currentIndex() > 0 ? department_->currentText() : QString();
    const QSignalBlocker quiet(department_);
    department_->clear();
    department_->setEnabled(true);
    const std::vector<QString>& names = controller_->departments();
    department_->setPlaceholderText(names.empty() ? tr("No departments created yet") : tr("Select department"));
    // The first choice leaves the record without a department.
    department_->addItem(FinanceRegisterController::noDepartmentLabel(), QString());
    // The name is stored as the item's data too, since save() reads the data: the label "No
    // department" carries an empty text, so its translated wording does not end up in a record.
    for (const QString& name : names) department_->addItem(name, name);
    // With the names HR and Sales, a chosen Sales is found again at index 2. A department no
    // longer listed gives -1, and the choice falls back to "No department".
    const int kept = chosen.isEmpty() ? -1 : department_->findData(chosen);
    department_->setCurrentIndex(kept > 0 ? kept : 0);
}

// Runs on saved(), just before changed(). The status box is left alone here: the controller has
// already gone back to the draft status, and refresh() copies it.
void FinanceRegisterScreen::clearForm() {
    for (QLineEdit* editor : editors_) editor->clear();
    // While the departments are loading the box is empty and has no first item to select.
    if (department_ && department_->count() > 0) department_->setCurrentIndex(0);
    amountError_->setMessage(std::nullopt);
}

QCoro::Task<void> FinanceRegisterScreen::save() {
    if (controller_->saving()) co_return;
    std::array<QString, 4> values;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = editors_[i]->text();
    const std::optional<int> departmentField = controller_->financeRegister().departmentField();
    // The list's choice replaces the text of the hidden editor, except when the departments failed
    // to load and that editor is the visible input. With nothing selected the department is left
    // empty, which the controller accepts.
    if (departmentField && controller_->departmentChoices() != DepartmentChoices::Failed) {
        values[std::size_t(*departmentField)] =
            department_->currentIndex() >= 0 ? department_->currentData().toString() : QString();
    }
    // Guarded pointers for the task, since the user can leave the page while the record is being
    // stored.
    QPointer<FinanceRegisterController> controller(controller_);
    QPointer<FinanceRegisterScreen> self(this);
    ScreenTaskOptions options{.failurePrefix = tr("Failed to save: ")};
    // Set ahead of the controller's own flag, so the button shows the press at once; a later
    // refresh() puts it back to what saving() says.
    save_->setBusy(true);
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [controller, values, self](ScreenScope& scope) -> QCoro::Task<void> {
            if (!controller) co_return;
            // The callback redraws from the controller, so the button follows saving() and does
            // not stay busy from the line above.
            QCoro::Task<FinanceSaveOutcome> saving = scope.attempt(controller->save(values), [self] {
                if (self) self->refresh();
            });
            const FinanceSaveOutcome outcome = co_await std::move(saving);
            // Only a refusal needs work here: after a stored record the controller's signals have
            // already emptied and redrawn the form. Some refusals, such as a missing session, emit
            // no changed(), so without this refresh() the button would stay busy.
            if (outcome == FinanceSaveOutcome::Refused && scope.shown() && self) {
                self->refresh();
                // Comes after refresh(), which puts the message under the amount field; the focus
                // is looked for among fields that have one.
                FieldError::focusFirst({self->amountError_});
            }
        },
        options);
    co_await std::move(screenTask);
}

}  // namespace vx
