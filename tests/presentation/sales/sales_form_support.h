#pragma once

// The ground of the invoice and quotation form tests: an administrator of
// "b1" signed in at 10:30 on 10 March 2026, the window's messages recorded,
// customers to choose from and a form controller read like its screen's.

#include "core/providers/session_provider.h"
#include "data/local/tables/customers_table.h"
#include "presentation/kit/app/window_messages.h"

#include "app_test.h"
#include "manual_clock.h"
#include "session_builder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace vx::test {

class SalesFormTest : public AppContainerTest {
protected:
    static QDateTime formNow() { return QDateTime(QDate(2026, 3, 10), QTime(10, 30)); }

    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        clock->setNow(formNow());
        runTask(container.read(sessionNotifierProvider).save(anAdmin()));
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    void storeCustomer(const QString& id, const QString& name, bool deleted = false) {
        db::CustomersCompanion o;
        o.isDeleted = deleted;
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }

    // A new form with its customers and products read.
    template <typename Form>
    std::unique_ptr<Form> openForm() {
        auto form = std::make_unique<Form>(container);
        runTask(form->load());
        return form;
    }

    // Presses Enter in `field`, focused in its active window, as a person does.
    static void pressEnterIn(QWidget* field) {
        QApplication::setActiveWindow(field->window());
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Presses Ctrl+S in `field`, focused in its active window.
    static void pressSaveKeysIn(QWidget* field) {
        QApplication::setActiveWindow(field->window());
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }

    QObject context;
    std::vector<std::pair<MessageKind, QString>> messages;
};

}  // namespace vx::test
