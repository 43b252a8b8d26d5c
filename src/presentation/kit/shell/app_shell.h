#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/shell/shell_state.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vx {

class AppTourOverlay;
class ElidedLabel;
class SyncIconButton;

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
    void changeEvent(QEvent* event) override;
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
