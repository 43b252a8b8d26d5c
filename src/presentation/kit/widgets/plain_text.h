#pragma once

class QLabel;
class QObject;
class QString;

namespace vx {

// Names and descriptions come from people and from the server; a label or a
// tooltip shows them as the characters they are, never reading "<h1>" in
// them as markup. Every label of the application (tooltips and the message
// boxes' texts are labels too) whose format is left to Qt's guess
// (Qt::AutoText) is made plain text when it is first polished. A label
// that shows rich text on purpose says so with setTextFormat(Qt::RichText)
// and escapes what it puts in (QString::toHtmlEscaped).
//
// One guard serves the whole application (the application object installs
// it); installing it again while one lives does nothing.
void installPlainTextLabels(QObject* owner);

// Makes `label` show its text as plain text; gives the label back.
QLabel* showPlain(QLabel* label);

}  // namespace vx
