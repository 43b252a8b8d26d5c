#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/pos/orders_controller.h"

#include <QAbstractListModel>
#include <QWidget>

class QFrame;
class QLabel;
class QListView;
class QPushButton;

namespace vx {

class BusyButton;

class DetailPageStack;

// The lines of one order with their quantities on screen, drawn by a delegate.
class OrderLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        TierTextRole,     // "Tier: <name>", or empty
        AmountTextRole,   // "<price> × <quantity> = <amount>"
        OriginalTextRole, // "Original: <stored>" when changed, or empty
        QuantityRole,
        ChangedRole,
        EditableRole,
    };

    explicit OrderLinesModel(OrderDetailController& controller, Fmt fmt, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    OrderDetailController& controller_;
    Fmt fmt_;
    std::size_t shown_ = 0;  // the lines the views know of
};

// One order: its header, lines and total; an administrator corrects the
// quantities of a completed order here.
class OrderDetailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLineHeight = 84;

    OrderDetailScreen(ProviderContainer& container, QString orderId, QWidget* parent = nullptr);
    ~OrderDetailScreen() override;

    OrderDetailController& controller() const { return *controller_; }
    QLabel* title() const { return title_; }
    QLabel* message() const;
    QListView* linesView() const { return lines_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* saveButton() const;
    QPushButton* bottomSaveButton() const;
    QWidget* body() const { return body_; }

    // Where a line's minus and plus buttons are, in its row.
    static QRect minusRectIn(const QRect& row);
    static QRect plusRectIn(const QRect& row);

    // Saves the quantities on screen behind the button pressed (busy until the save ends).
    void saveEdits(BusyButton* button);

private:
    void refresh();

    ProviderContainer& container_;
    OrderDetailController* controller_ = nullptr;
    OrderLinesModel* model_ = nullptr;
    Fmt fmt_;
    QLabel* title_ = nullptr;
    BusyButton* save_ = nullptr;
    DetailPageStack* stack_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* returnTag_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* payment_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* notice_ = nullptr;
    QListView* lines_ = nullptr;
    QLabel* total_ = nullptr;
    FiguresNotice figuresNotice_;
    BusyButton* bottomSave_ = nullptr;
};

}  // namespace vx
