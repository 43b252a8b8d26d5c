#pragma once

#include <QLabel>
#include <QPointer>

#include <initializer_list>
#include <optional>

namespace vx {

// The small red line under a form's field that holds the field's validation
// message ("Required", "Too short"). While it shows, the message is also the
// field's accessible description, so that a screen reader says it with the
// field; the description the field had comes back when it goes.
class FieldError : public QLabel {
    Q_OBJECT
public:
    FieldError(QWidget* field, QWidget* parent);

    void setMessage(const std::optional<QString>& message);
    bool hasMessage() const { return hasMessage_; }
    QWidget* field() const { return field_; }

    // A refused form: the focus goes to the field of the first error that
    // shows, in the order given. False when none shows.
    static bool focusFirst(std::initializer_list<const FieldError*> errors);

private:
    QPointer<QWidget> field_;
    QString fieldDescription_;
    bool hasMessage_ = false;
};

}  // namespace vx
