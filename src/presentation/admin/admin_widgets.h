#pragma once

// Small pieces the administration screens share.

#include <QString>

class QColor;
class QLabel;
class QLineEdit;
class QWidget;

namespace vx {

// The first character of a name in upper case; "?" for an empty name.
QString nameInitial(const QString& name);

// A round badge of `side` pixels showing the name's initial.
QLabel* initialAvatar(const QString& name, int side, const QColor& background, const QColor& text, QWidget* parent);

// A small rounded badge with its text, e.g. a count or a role.
QLabel* textBadge(const QString& text, const QColor& background, const QColor& textColour, QWidget* parent);

// A name field under its caption, in a box of its own: the field takes at
// most kMaxNameLength characters, its LengthCounter at the end of the
// caption's line, and the caption is the field's buddy.
QWidget* captionedNameField(QLabel* caption, QLineEdit* field, QWidget* parent);

}  // namespace vx
