#pragma once

// A text field that suggests choices from an in-memory list as the person
// types: customers, suppliers, products. The list stays with its owner; the
// field asks a filter callback which entries match the text and shows them in
// a popup list under the field (a view over a model, so any number of entries
// costs nothing until it is filtered). Up and Down move through the options
// (Down also opens the list), Enter chooses the current option, Escape closes
// the list; a click chooses too. Choosing shows the entry's text in the field.

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractItemDelegate;
class QLabel;
class QLineEdit;
class QListView;

namespace vx {

// The options on offer: entries of the owner's list, by index.
class SuggestionModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The entry's index in the owner's list.
    static constexpr int EntryRole = Qt::UserRole + 100;

    // Gives the entry's data for a role (Qt::DisplayRole at least).
    using Describe = std::function<QVariant(int entry, int role)>;

    explicit SuggestionModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setDescribe(Describe describe) { describe_ = std::move(describe); }
    void setEntries(std::vector<int> entries);
    const std::vector<int>& entries() const { return entries_; }
    QVariant describe(int entry, int role) const { return describe_ ? describe_(entry, role) : QVariant(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Describe describe_;
    std::vector<int> entries_;
};

class SuggestionField : public QWidget {
    Q_OBJECT
public:
    // The entries that match the text (as typed), at most `limit`, in the
    // order to show them.
    using Filter = std::function<std::vector<int>(const QString& text, int limit)>;

    explicit SuggestionField(QWidget* parent = nullptr);
    ~SuggestionField() override;

    // The caption above the field; it names the field and its list.
    void setLabel(const QString& label);
    void setPlaceholderText(const QString& text);
    void setMaxOptions(int count) { maxOptions_ = count; }
    int maxOptions() const { return maxOptions_; }
    // The popup's greatest size; it is never wider than the field.
    void setPopupMaximumSize(const QSize& size) { popupMax_ = size; }

    void setFilter(Filter filter) { filter_ = std::move(filter); }
    void setDescribe(SuggestionModel::Describe describe) { model_->setDescribe(std::move(describe)); }
    // Paints the options; the view's default otherwise. The field does not own it.
    void setItemDelegate(QAbstractItemDelegate* delegate);

    // The owner's list changed: filters again when the list is open.
    void refresh();

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return edit_; }
    QListView* popup() const { return popup_; }
    SuggestionModel* model() const { return model_; }
    bool popupShown() const;
    // The entries offered for the text now.
    const std::vector<int>& options() const { return model_->entries(); }

    // Opens the list with the options for the current text.
    void showPopup();
    void hidePopup();
    // Chooses the entry: the field shows its text and `chosen` is emitted.
    void choose(int entry);

signals:
    void chosen(int entry);
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void placePopup();
    void moveCurrent(int step);

    QLabel* caption_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QListView* popup_ = nullptr;
    SuggestionModel* model_ = nullptr;
    Filter filter_;
    int maxOptions_ = 30;
    QSize popupMax_{360, 280};
};

}  // namespace vx
