#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vx {

// What the window shows while the database brings its file up to this
// version's schema (the first start after an update; at a million orders a
// minute or more), in place of screens that cannot read anything yet: what
// the application is doing and how far it is. A screen reader hears it as an
// alert when it appears; the page and its bar are named by the message and
// described by what the person may do meanwhile.
class SchemaUpgradePage : public QWidget {
    Q_OBJECT
public:
    explicit SchemaUpgradePage(QWidget* parent = nullptr);

    // Shows the share done, 0 to 100.
    void setPercent(int percent);
    int percent() const { return percent_; }

    // "Updating your data for this version… 42%".
    static QString message(int percent);
    static QString explanation();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int percent_ = -1;
    QLabel* message_;
    QProgressBar* bar_;
};

}  // namespace vx
