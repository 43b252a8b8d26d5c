#pragma once

// The page of a screen that shows one record: a busy bar while the record
// loads, a centred message when it cannot be shown and the record's body in
// a frameless scroll area, one at a time.

#include <QMargins>
#include <QPointer>
#include <QStackedWidget>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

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

    // For a body built anew on each load: a column in the scroll area with
    // these margins holds it; `topAligned` keeps a short body at the top
    // rather than stretched over the page.
    void holdBodies(const QMargins& margins, bool topAligned);
    // Puts `body` in the column in place of the one before (hidden now,
    // deleted later) and shows it.
    void showBody(QWidget* body);
    // The body shown last; none before the first.
    QWidget* body() const { return body_; }

private:
    QProgressBar* loading_ = nullptr;
    QLabel* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    QPointer<QWidget> body_;
};

}  // namespace vx
