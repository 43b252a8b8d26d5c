/*
 * Fills a dialog with one customer's header, four figure cards and a stack of four pages: a
 * progress bar, the invoice table, an empty notice and a failure text. The constructor lays all of
 * it out from the summary it is given, then starts a screen task that awaits the reader passed in.
 * When the read ends, the task calls either showInvoices or showReadFailure; both clear loading_,
 * empty the model and choose the page. The pages and the model must therefore exist before the
 * task starts.
 */
#include "presentation/sales/customer_detail_dialog.h"

#include "core/utils/exceptions.h"
#include "core/utils/logging.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/sales/stat_chip.h"
#include "services/sales/customer_records.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace vx {

namespace {

const QColor kDetailBlue(0x1e, 0x63, 0xc9);
const QColor kDetailGreen(0x2e, 0x7d, 0x32);
const QColor kDetailRed(0xc6, 0x28, 0x28);
const QColor kDetailPurple(0x6a, 0x1b, 0x9a);

}  // namespace

// Digits count as well as letters, and leading spaces and punctuation are skipped: "(acme)" gives
// "A" and "7 Seas" gives "7". An empty name falls through the loop to "?".
QString customerInitial(const QString& name) {
    for (const QChar c : name)
        if (c.isLetterOrNumber()) return QString(c).toUpper();
    return QStringLiteral("?");
}

// The summary is needed only while the constructor runs. The formatter is kept, because
// showInvoices formats amounts later, when the read has ended.
CustomerDetailDialog::CustomerDetailDialog(sales::CustomerSummary summary, Fmt fmt, InvoiceReader readInvoices,
                                           QWidget* parent)
    : QDialog(parent), fmt_(std::move(fmt)) {
    setObjectName(QStringLiteral("CustomerDetailDialog"));
    setWindowTitle(summary.customer.name);
    resize(600, 520);
    const db::Customer& customer = summary.customer;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* avatar = new QLabel(customerInitial(customer.name), this);
    avatar->setAlignment(Qt::AlignCenter);
    // The 22px radius in the style sheet is half of this 44px side, which turns the square label
    // into a circle. Change the two together.
    avatar->setFixedSize(44, 44);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 22px; font-weight: bold;")
                              .arg(cssColor(kDetailBlue)));
    avatar->setAccessibleName(tr("Avatar"));
    header->addWidget(avatar);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    auto* name = new ElidedLabel(this);
    name->setFullText(customer.name);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    name->setFont(bold);
    // The label may cut a long name to its width, so the whole name is also given to screen
    // readers.
    name->setAccessibleName(customer.name);
    who->addWidget(name);
    // Phone and address are optional. Without a value no label is made, and phoneLabel() or
    // addressLabel() stays null.
    if (customer.phone) {
        phone_ = themedLabel(shownFigure(*customer.phone), "bodySmall", this);
        who->addWidget(phone_);
    }
    if (customer.address) {
        address_ = themedLabel(*customer.address, "bodySmall", this);
        who->addWidget(address_);
    }
    header->addLayout(who, 1);
    auto* close = new QToolButton(this);
    close->setIcon(appIcon(AppIcon::Close, QColor(0x61, 0x61, 0x61), 18));
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(header);

    auto* figures = new QHBoxLayout;
    const struct {
        QString label;
        QColor color;
        QString value;
    } cards[] = {{tr("Invoices"), kDetailBlue, QString::number(summary.invoiceCount)},
                 {tr("Invoiced"), kDetailPurple, figureMoney(fmt_, summary.invoiced)},
                 {tr("Paid"), kDetailGreen, figureMoney(fmt_, summary.paid)},
                 {tr("Balance"), kDetailRed, figureMoney(fmt_, summary.balance)}};
    // The chips go into cards_ in the order of the array, so cards()[0] is the invoice count and
    // cards()[3] the balance.
    for (const auto& card : cards) {
        auto* chip = new StatChip(card.label, card.color, this);
        chip->setValue(shownFigure(card.value));
        figures->addWidget(chip, 1);
        cards_.push_back(chip);
    }
    root->addLayout(figures);

    // The five columns follow the Column enum. A new column needs a change in the enum, in these
    // headers and in the cells built by showInvoices.
    model_ = new QStandardItemModel(0, 5, this);
    model_->setHorizontalHeaderLabels({tr("INVOICE #"), tr("DATE"), tr("TOTAL"), tr("STATUS"), tr("PAYMENT")});
    stack_ = new QStackedWidget(this);
    auto* loadingBox = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loadingBox);
    auto* progress = new QProgressBar(loadingBox);
    // An empty range makes the bar a busy indicator, as the length of the read is not known.
    progress->setRange(0, 0);
    progress->setAccessibleName(tr("Loading invoices"));
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(progress, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    table_ = new QTableView(stack_);
    table_->setAccessibleName(tr("Invoices"));
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setStyleSheet(QStringLiteral("QTableView { border: none; } "
                                         "QTableView::item { border-bottom: 1px solid #e6e6e6; padding: 0 6px; }"));
    none_ = new QLabel(tr("No invoices yet"), stack_);
    none_->setAlignment(Qt::AlignCenter);
    failure_ = themedLabel(QString(), "error", stack_);
    failure_->setObjectName(QStringLiteral("invoicesReadFailure"));
    // A failure message can hold characters that look like markup; plain text keeps the label from
    // reading them as rich text.
    failure_->setTextFormat(Qt::PlainText);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    // The first widget added to a QStackedWidget becomes its current one, so the progress bar
    // shows until the read ends.
    stack_->addWidget(loadingBox);
    stack_->addWidget(table_);
    stack_->addWidget(none_);
    stack_->addWidget(failure_);
    root->addWidget(stack_, 1);

    // A failed read says why in place of the list.
    runScreenTask(this, [this, readInvoices](ScreenScope& scope) -> QCoro::Task<void> {
        sales::ListedInvoices invoices;
        // The exception is held here so that success and failure both pass the check after the
        // read before a widget is touched.
        std::exception_ptr failure;
        try {
            invoices = co_await readInvoices();
        } catch (...) {
            failure = std::current_exception();
            qCWarning(lcUi, "The customer's invoices could not be read: %s", qPrintable(logTextOf(failure)));
        }
        // The dialog can be closed while the read is pending, so this check stands between the
        // await and the first use of the members.
        scope.ensureShown();
        if (failure) {
            showReadFailure(userMessageOf(failure));
        } else {
            showInvoices(invoices);
        }
    });
}

void CustomerDetailDialog::showReadFailure(const QString& message) {
    loading_ = false;
    // Dropping the rows this way keeps the header labels, which QStandardItemModel::clear() would
    // remove too.
    model_->setRowCount(0);
    failure_->setText(tr("The invoices could not be read: ") + message);
    failure_->setAccessibleName(failure_->text());
    stack_->setCurrentWidget(failure_);
}

void CustomerDetailDialog::showInvoices(const sales::ListedInvoices& listed) {
    loading_ = false;
    model_->setRowCount(0);
    const std::vector<db::Invoice>& invoices = listed.invoices;
    for (const db::Invoice& invoice : invoices) {
        const bool paid = sales::invoiceShowsPaid(invoice.status);
        // The cells stand in the order of the Column enum, since PaymentColumn is used below as an
        // index into this list.
        QList<QStandardItem*> cells{new QStandardItem(invoice.invoiceNumber), new QStandardItem(invoice.issueDate),
                                    new QStandardItem(kit::figureMoney(fmt_, listed.totals.of(invoice))),
                                    new QStandardItem(invoice.status),
                                    new QStandardItem(sales::invoicePaymentBadge(invoice.status))};
        // Numbers, dates and amounts in their English order right to left;
        // a screen reader and the tooltip take the plain texts.
        for (QStandardItem* cell : cells) {
            // The plain text must be taken before setText replaces it with the form meant for
            // display.
            const QString plain = cell->text();
            cell->setText(shownCell(plain));
            cell->setData(plain, Qt::AccessibleTextRole);
        }
        cells[0]->setToolTip(invoice.invoiceNumber);
        cells[PaymentColumn]->setForeground(paid ? kDetailGreen : kDetailRed);
        QFont badge = cells[PaymentColumn]->font();
        badge.setBold(true);
        cells[PaymentColumn]->setFont(badge);
        // The model takes ownership of the cells here, so nothing else has to delete them.
        model_->appendRow(cells);
    }
    // QLabel* and QTableView* have no common type of their own, so one side is cast to QWidget*
    // for the conditional to compile.
    stack_->setCurrentWidget(invoices.empty() ? static_cast<QWidget*>(none_) : table_);
}

}  // namespace vx
