#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/sales/invoices_controller.h"

#include <QAbstractListModel>
#include <QWidget>

class QDialog;
class QLabel;
class QListView;
class QPushButton;

namespace vx {

class CardListFrame;

// The listed invoices for the list's delegate.
class InvoicesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        InvoiceIdRole = Qt::UserRole + 1,
        SubtitleRole,  // "<branch>  •  Issued: <date>[  •  Due: <date>]"
        TotalTextRole,
        StatusRole,
        StatusColorRole,
        CanDeleteRole,
    };

    InvoicesModel(InvoicesController& controller, Fmt fmt, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The subtitle of an invoice's card.
    static QString subtitleOf(const db::Invoice& invoice, const QString& branchText);

private:
    InvoicesController& controller_;
    Fmt fmt_;
};

// The business's invoices, newest first; a tap opens one, "New Invoice"
// starts one and an administrator deletes one.
class InvoicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvoicesScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~InvoicesScreen() override;

    InvoicesController& controller() const { return *controller_; }
    QListView* listView() const { return list_; }
    QLabel* message() const { return message_; }
    QPushButton* newInvoiceButton() const { return newInvoice_; }

    // Where the delete mark of a row drawn in `row` is.
    static QRect deleteRectIn(const QRect& row);

    void openInvoiceAt(int row);
    // Asks "Delete Invoice"; its "Delete" deletes the invoice, then closes it.
    QDialog* confirmDelete(int row);

private:
    void refresh();

    ProviderContainer& container_;
    InvoicesController* controller_ = nullptr;
    InvoicesModel* model_ = nullptr;
    CardListFrame* frame_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* newInvoice_ = nullptr;
};

}  // namespace vx
