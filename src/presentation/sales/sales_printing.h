#pragma once

// The printer of the sales screens that print a document.

#include "services/print/print_header.h"
#include "services/print/print_document.h"
#include "services/print/print_service.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace vx {

class ProviderContainer;

// The target a screen prints through: `given` when there is one (it must
// outlive the screen's print runs and is not owned), else the system's
// printers with their dialog over `screen`. A run that prints keeps a copy,
// so a print still running when the screen goes keeps its target.
std::shared_ptr<PrintTarget> screenPrintTarget(PrintTarget* given, QWidget* screen);

// Makes a document under the business's printed header.
using SalesDocumentBuilder = std::function<print::Document(const PrintableHeader& header)>;

// Prints a document of the signed-in business as a task of `screen`: reads
// the business's header, builds the document under it and prints it through
// `target`'s dialog as `jobName`. Nothing without a session; a failure is
// shown in the message bar.
QCoro::Task<void> printSalesDocument(QWidget* screen, ProviderContainer& container,
                                     std::shared_ptr<PrintTarget> target, SalesDocumentBuilder build,
                                     QString jobName);

}  // namespace vx
