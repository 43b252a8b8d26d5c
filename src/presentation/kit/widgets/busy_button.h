#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>

namespace vx {

// The button of every write: its text gives way to a turning progress circle
// while the write runs. Disabled while busy, so a second press cannot start
// the write again; it gives the keyboard focus back when it is done, unless
// the person has moved the focus elsewhere in the meantime.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool busy_ = false;
    int angle_ = 0;
    QTimer timer_;
    QPointer<QWidget> focusWhileBusy_;  // where the focus went when the button was disabled
    bool hadFocus_ = false;
};

}  // namespace vx
