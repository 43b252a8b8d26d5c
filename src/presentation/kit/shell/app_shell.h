#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/shell/business_name_follower.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vx {

class AppRouter;
class AppTourOverlay;
class ElidedLabel;
class SyncIconButton;

// What the shell shows for the router's current shell page: the area title,
// the back control's text and target, the selected bottom destination and
// the business name. Starts a synchronisation when the device comes back online.
class ShellState : public QObject {
    Q_OBJECT
public:
    explicit ShellState(ProviderContainer& container, QObject* parent = nullptr);

    // The current location's path (without its query).
    QString path() const;
    QString sceneTitle() const;
    QString backLabel() const;
    QString parentRoute() const;
    int mobileIndex() const;
    // The wide header shows a back control on every page but the menu itself.
    bool showsBack() const;
    // Never empty: "Your Business" when no usable name is known.
    QString businessName() const;
    QString businessInitials() const;

    // Pops the current page when the router can, else goes to the parent route.
    void goBack();
    // Replaces the location with the bottom destination's path.
    void selectDestination(int index);

signals:
    void changed();

private:
    void onOnlineChanged(bool previous, bool current);

    ProviderContainer& container_;
    AppRouter& router_;
    BusinessNameFollower name_;
};

// The frame around the pages of a signed-in user: a header with the
// business's brand, the area title, a back control (wide) and the sync
// button; the routed page below; a bottom navigation bar in the narrow layout.
class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(ProviderContainer& container, QWidget* parent = nullptr);

    ShellState& state() { return state_; }
    // Where the shell's pages live; pages are made children of it.
    QStackedWidget* content() const { return content_; }
    void showContent(QWidget* page);

    bool isNarrow() const { return narrow_; }
    QPushButton* backButton() const { return back_; }
    // Whether the wide header's back control is shown.
    bool showsBackControl() const;
    QWidget* bottomNavigation() const { return bottomNav_; }
    QToolButton* destinationButton(int index) const;
    ElidedLabel* businessNameLabel() const { return name_; }
    ElidedLabel* sceneTitleLabel() const { return title_; }
    QLabel* initialsLabel() const { return initials_; }
    AppTourOverlay* tourOverlay() const { return tourOverlay_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    ShellState state_;
    bool narrow_ = false;
    QWidget* header_ = nullptr;
    QWidget* backBox_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* initials_ = nullptr;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* title_ = nullptr;
    SyncIconButton* sync_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* bottomNav_ = nullptr;
    QList<QToolButton*> destinations_;
    AppTourOverlay* tourOverlay_ = nullptr;
};

}  // namespace vx
