// The cost of a printed sales document: a 500-line invoice, as re-printed from
// its detail screen, laid out and rendered to PDF bytes.
//
// Run: scripts/bench print_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include "services/print/print_document.h"
#include "services/sales/invoice_document.h"

#include "bench_support.h"

#include <QGuiApplication>
#include <QPdfDocument>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

namespace {

using namespace vx;

// The fixture's line count follows the scaling, while the invoice number and the benchmark's name
// say 500 whatever it returns.
const int kLines = vx::bench::scaled(500);

// Every value comes from the line index or a constant, so repeated runs lay out the same invoice.
sales::InvoiceDocumentData longInvoice() {
    sales::InvoiceDocumentData invoice;
    invoice.kind = sales::InvoicePrint::Reprint;
    invoice.invoiceNumber = QStringLiteral("INV-500");
    invoice.issueDate = QStringLiteral("2025-06-01");
    invoice.dueDate = QStringLiteral("2025-07-01");
    invoice.customer = sales::DocumentCustomer{.name = QStringLiteral("Grace Namubiru"),
                                               .phone = QStringLiteral("0772000111"),
                                               .address = QStringLiteral("Ntinda")};
    invoice.cashierName = QStringLiteral("Peter Okello");
    invoice.status = QStringLiteral("sent");
    Money subtotal;
    for (int i = 1; i <= kLines; ++i) {
        const Money unit = Money::fromWhole(1000 + i);
        const qint64 quantity = 1 + i % 7;
        // Odd lines carry a batch number and every fifth an expiry date, so the lines mix both
        // (5), batch only (1), expiry only (10) and neither (2).
        invoice.lines.push_back(sales::SalesDocumentLine{.description = QStringLiteral("Product %1 of the catalogue").arg(i),
                                                         .quantity = quantity,
                                                         .unitPrice = unit,
                                                         .total = unit * quantity,
                                                         .batchNumber = i % 2 ? QStringLiteral("B-%1").arg(i) : QString(),
                                                         .expiryDate = i % 5 ? QString() : QStringLiteral("2027-01-31")});
        subtotal += unit * quantity;
    }
    invoice.subtotal = subtotal;
    invoice.total = subtotal;
    return invoice;
}

// Gives -1 when the temporary file cannot be opened.
int pageCountOf(const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open()) return -1;
    file.write(pdf);
    // The document opens the file again by name, so bytes still in this object's write buffer
    // would be missing from what it reads.
    file.flush();
    QPdfDocument document;
    document.load(file.fileName());
    return document.pageCount();
}

void BM_InvoiceOf500LinesToPdf(benchmark::State& state) {
    const sales::InvoiceDocumentData invoice = longInvoice();
    const PrintableHeader header{.businessName = QStringLiteral("Acme Traders"),
                                 .branchName = QStringLiteral("Kampala Road"),
                                 .email = QStringLiteral("till@acme.test")};
    // Declared outside the loop so that the last run's bytes remain for the counters, which are
    // worked out after timing ends.
    QByteArray pdf;
    for (auto _ : state) {
        // Both building the document and rendering it are timed; filling the invoice and header is
        // not.
        pdf = print::renderPdf(sales::buildInvoiceDocument(header, invoice));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pageCountOf(pdf);
    state.counters["kB"] = double(pdf.size()) / 1024;
}
BENCHMARK(BM_InvoiceOf500LinesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt's fonts and text layout need a living QGuiApplication, so it is created before the
    // benchmarks run and outlives them.
    QGuiApplication app(argc, argv);
    return vx::bench::runSelectedBenchmarks(argc, argv);
}
