#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/sales/quotations_controller.h"

#include <QAbstractListModel>
#include <QWidget>

class QDialog;
class QLabel;
class QListView;
class QPushButton;

namespace vx {

class CardListFrame;

// The listed quotations, one card each, drawn by a delegate; rows are read a
// page at a time as the view scrolls to the end.
class QuotationsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        QuotationIdRole = Qt::UserRole + 1,
        DatesTextRole,  // "Issued: …", and "  •  Valid until: …" when set
        TotalTextRole,  // the total in the session's currency
        StatusRole,
        CanDeleteRole,
    };

    explicit QuotationsModel(QuotationsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QuotationsController& controller_;
    Fmt fmt_;  // taken again with every change of the list, which a new session brings
};

// The business's quotations, newest first; a tap opens one, "New Quotation"
// starts one, an administrator deletes one.
class QuotationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuotationsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~QuotationsScreen() override;

    QuotationsController& controller() const { return *controller_; }
    QListView* listView() const { return list_; }
    QLabel* message() const { return message_; }
    QPushButton* newQuotationButton() const { return new_; }

    // Where the delete mark of a card drawn in `row` is.
    static QRect deleteRectIn(const QRect& row);

    void openQuotationAt(int row);
    // Asks "Delete Quotation"; its "Delete" deletes the quotation and then closes it.
    QDialog* confirmDelete(int row);

private:
    void refresh();

    ProviderContainer& container_;
    QuotationsController* controller_ = nullptr;
    QuotationsModel* model_ = nullptr;
    CardListFrame* frame_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* new_ = nullptr;
};

}  // namespace vx
