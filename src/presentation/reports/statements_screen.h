#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/statements_controller.h"

#include <QColor>
#include <QFrame>
#include <QWidget>

namespace vx {

class ReportPages;

// The title and value rows of the report screens' cards: a row has its label
// at the start and its value at the end; a total row a rule above it and
// both in bold, the value in the accent colour.
QFrame* statementCard(const reports::StatementSection& section, QWidget* parent);

// The balance sheet or the cash-flow statement, read once when the screen opens.
class StatementsScreen : public QWidget {
    Q_OBJECT
public:
    StatementsScreen(ProviderContainer& container, reports::StatementKind kind, QWidget* parent = nullptr);
    ~StatementsScreen() override;

    StatementsController& controller() const { return *controller_; }
    ReportPages* pages() const { return pages_; }

    void load();

private:
    void refresh();

    StatementsController* controller_ = nullptr;
    ReportPages* pages_ = nullptr;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
