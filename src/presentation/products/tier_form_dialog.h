#pragma once

#include "core/providers/provider_container.h"
#include "presentation/products/price_tiers_controller.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class BusyButton;
class ChoiceBox;
class FieldError;

// A tier's form, as the product's sheet ("Add Price Tier") or the business's
// dialog ("Create Price Tier", with its product and branch choices and the
// one-tap names). A successful save runs onSaved and closes it; a refused one
// shows the messages under the fields; a failed one keeps what was typed and
// shows the failure in the window's message bar.
class TierFormDialog : public QDialog {
    Q_OBJECT
public:
    TierFormDialog(ProviderContainer& container, TierFormKind kind, QString productId,
                   std::optional<db::PriceTier> editing, std::function<void()> onSaved, QWidget* parent = nullptr);

    TierFormController& controller() { return *controller_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* minField() const { return min_; }
    QLineEdit* maxField() const { return max_; }
    QLineEdit* priceField() const { return price_; }
    ChoiceBox* branchChoice() const { return branch_; }
    ChoiceBox* productChoice() const { return product_; }
    QCheckBox* branchSwitch() const { return specific_; }
    QPushButton* saveButton() const;
    FieldError* minError() const { return minError_; }
    FieldError* maxError() const { return maxError_; }
    FieldError* priceError() const { return priceError_; }

    // Saves as the save button does.
    void submit();

private:
    void fillChoices();
    void showState();
    void takeFields();

    ProviderContainer& container_;
    QPointer<TierFormController> controller_;
    std::function<void()> onSaved_;
    bool dialog_;
    QLineEdit* name_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* price_ = nullptr;
    ChoiceBox* branch_ = nullptr;
    ChoiceBox* product_ = nullptr;
    QCheckBox* specific_ = nullptr;
    QLabel* branchCaption_ = nullptr;
    BusyButton* save_ = nullptr;
    FieldError* branchError_ = nullptr;
    FieldError* productError_ = nullptr;
    FieldError* nameError_ = nullptr;
    FieldError* minError_ = nullptr;
    FieldError* maxError_ = nullptr;
    FieldError* priceError_ = nullptr;
};

}  // namespace vx
