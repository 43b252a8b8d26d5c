#pragma once

// The page of a screen that shows one record: a busy bar while the record
// loads, a centred message when it cannot be shown and the record's body in
// a frameless scroll area, one at a time.

#include <QStackedWidget>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace vx {

class DetailPageStack : public QStackedWidget {
    Q_OBJECT
public:
    // `loadingName` is the busy bar's accessible name.
    explicit DetailPageStack(const QString& loadingName, QWidget* parent = nullptr);

    QLabel* message() const { return message_; }
    // The screen puts the record's body in it.
    QScrollArea* scrollArea() const { return scroll_; }

    void showLoading();
    void showMessage(const QString& text);
    void showBody();

private:
    QProgressBar* loading_ = nullptr;
    QLabel* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace vx
