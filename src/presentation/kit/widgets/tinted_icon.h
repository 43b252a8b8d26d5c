#pragma once

#include "presentation/kit/widgets/app_icons.h"

#include <QColor>
#include <QWidget>

namespace vx {

// An icon in an accent colour, on a rounded square tinted with the same
// colour (or bare). The menu tiles and the guide cards show their entry's
// icon this way. Arrows and the play mark are mirrored right to left.
// Takes no input: clicks go to the card around it.
class TintedIcon : public QWidget {
    Q_OBJECT
public:
    // `side`: the widget's square size; `iconSide`: the icon's, centred in it.
    TintedIcon(AppIcon icon, const QColor& accent, int side, int iconSide, bool boxed = true,
               QWidget* parent = nullptr);

    AppIcon icon() const { return icon_; }
    QColor accent() const { return accent_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon icon_;
    QColor accent_;
    int iconSide_;
    bool boxed_;
};

}  // namespace vx
