#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/menu/menu_state.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace vx {

// A flat white card with a tinted icon box, a title and a subtitle; a click
// runs the action. Compact cards (narrow windows) are rows, others columns.
class AppMenuCard : public QAbstractButton {
    Q_OBJECT
public:
    AppMenuCard(const MenuEntry& entry, bool compact, std::function<void()> onTap, QWidget* parent = nullptr);

    const MenuEntry& entry() const { return entry_; }
    bool isCompact() const { return compact_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuEntry entry_;
    bool compact_;
};

// The tiles of a hub page: rows below 600 px of window width, else a grid of
// 1, 2 or 4 columns. A click calls onTap with the entry's path.
class AppMenuGrid : public QWidget {
    Q_OBJECT
public:
    AppMenuGrid(std::vector<MenuEntry> items, std::function<void(const QString&)> onTap, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    QList<AppMenuCard*> cards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();

    std::vector<MenuEntry> items_;
    std::function<void(const QString&)> onTap_;
    QGridLayout* grid_ = nullptr;
    int columns_ = -1;
};

// The home page of a signed-in user: greeting, business and branch, and one
// tile per work area the user may open.
class DashboardMenuScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardMenuScreen(ProviderContainer& container, QWidget* parent = nullptr);

    MainMenuState& state() { return state_; }
    bool isNarrow() const { return narrow_; }
    int columns() const { return columns_; }
    QList<AppMenuCard*> cards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader(bool narrow);
    int windowWidth() const;

    MainMenuState state_;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> body_;
    bool narrow_ = false;
    int columns_ = 0;
};

}  // namespace vx
