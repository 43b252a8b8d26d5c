#pragma once

#include <QLabel>
#include <QString>

namespace vx {

// A one-line label that ends its text in an ellipsis when the room is too
// small for it, instead of cutting it off. The whole text stays available
// as its tooltip and to screen readers.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString fullText_;
};

}  // namespace vx
