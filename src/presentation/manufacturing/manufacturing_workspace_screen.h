#pragma once

// The manufacturing workspace behind "/manufacturing": the home page with its
// four areas and the products to manufacture, an area's page of features, and
// the feature's page, all in this one screen; the product detail shows over
// it and gives it back unchanged when closed.

#include "core/providers/provider_container.h"
#include "presentation/manufacturing/manufacturing_workspace_controller.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vx::mfg {

class ProductDetailPage;

// Cards in a grid whose columns follow the width: up to four from 1050 px,
// up to two from 650 px, else one; never more than the cards.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    explicit CardGrid(std::vector<QWidget*> cards, QWidget* parent = nullptr);
    int columns() const { return columns_; }
    static int columnsFor(int width, int cards);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    std::vector<QWidget*> cards_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
};

class ManufacturingScreen : public QWidget {
    Q_OBJECT
public:
    explicit ManufacturingScreen(ProviderContainer& container, QWidget* parent = nullptr);

    WorkspaceController* controller() const { return controller_; }
    QLabel* titleLabel() const { return title_; }
    QPushButton* backButton() const { return back_; }
    // The page the workspace shows now (home, an area's or a feature's).
    QWidget* currentPage() const { return page_; }
    // The product detail while it shows over the workspace.
    ProductDetailPage* detail() const;

    void openProductDetail(const QString& productId, const std::optional<QString>& orderId);
    void closeProductDetail();

private:
    void showPage();
    QWidget* homePage();
    QWidget* areaPage();
    QWidget* featurePage();

    ProviderContainer& container_;
    WorkspaceController* controller_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* workspace_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QVBoxLayout* holder_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<ProductDetailPage> detail_;
};

}  // namespace vx::mfg
