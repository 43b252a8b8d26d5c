#pragma once

// The inventory planning pages: fixed content only, nothing read or stored.

#include "core/providers/provider_container.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QGridLayout;

namespace vx {

namespace planning {

struct Metric {
    QString label;
    QString value;
};

struct SampleRecord {
    QString reference;
    QString description;
    QString owner;
    QString status;
};

struct Area {
    QString id;
    QString icon;  // an icon name
    QColor accent;
    QString title;
    QString description;
    QStringList steps;
    std::vector<Metric> metrics;
    std::vector<SampleRecord> records;
    QString primaryLabel;  // the first entry field's label
};

// The ten areas, in hub order.
const std::vector<Area>& areas();
// The area of that id; the first one ("master-data") when none has it.
const Area& areaFor(const QString& areaId);
// Hub grid columns for a window width: 0 (one line per area) below 600,
// 4 above 1200, 3 above 900, else 2.
int hubColumns(int windowWidth);
// Metric tile columns: 4 above 900, 2 above 560, else 1.
int metricColumns(int windowWidth);

}  // namespace planning

class NewInventoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit NewInventoryScreen(ProviderContainer& container, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    QList<QWidget*> areaCards() const { return cards_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    ProviderContainer& container_;
    QWidget* heading_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<QWidget*> cards_;
    int columns_ = -1;
};

class NewInventoryAreaScreen : public QWidget {
    Q_OBJECT
public:
    NewInventoryAreaScreen(ProviderContainer& container, const QString& areaId, QWidget* parent = nullptr);

    const planning::Area& area() const { return area_; }
    QWidget* saveButton() const { return save_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    ProviderContainer& container_;
    const planning::Area& area_;
    QGridLayout* metrics_ = nullptr;
    QList<QWidget*> tiles_;
    QGridLayout* panels_ = nullptr;
    QWidget* workflow_ = nullptr;
    QWidget* entry_ = nullptr;
    QWidget* save_ = nullptr;
    int metricColumns_ = -1;
    int stacked_ = -1;
};

}  // namespace vx
