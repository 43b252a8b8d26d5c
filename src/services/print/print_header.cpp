/*
 * Gathers the business details for a printed page in at most two awaited lookups, the business row
 * and then the session's branch row. Gaps in the name are filled from the session or a fixed text,
 * so a missing row still gives a printable header.
 */
#include "services/print/print_header.h"

#include "core/utils/business_name.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"

namespace vx {

namespace {

QString trimmedOrEmpty(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

}  // namespace

QCoro::Task<PrintableHeader> loadPrintableHeader(db::AppDatabase& database, AppSession session) {
    const db::Query businessQuery{.where = database.businesses().id().equals(session.businessId)};
    const std::optional<db::BusinessesData> business =
        co_await database.getSingleOrNull(database.businesses(), businessQuery);

    PrintableHeader header;
    QString name = business ? business->name.trimmed() : QString();
    if (!isUsableBusinessName(name)) name = session.businessName.trimmed();
    header.businessName = isUsableBusinessName(name) ? name : kFallbackBusinessName;

    if (session.branchId) {
        const db::Query branchQuery{.where = database.branches().id().equals(*session.branchId)};
        const std::optional<db::Branche> branch = co_await database.getSingleOrNull(database.branches(), branchQuery);
        if (branch) {
            const QString branchName = branch->name.trimmed();
            if (!branchName.isEmpty()) header.branchName = branchName;
            header.address = trimmedOrEmpty(branch->address);
        }
    }
    // Has to follow the branch step, because it tests what that step left behind: no branch, no
    // row and a blank address all arrive here as an empty string. A branch address of two spaces
    // trims to "" and gives way to the business's.
    if (header.address.isEmpty() && business) header.address = trimmedOrEmpty(business->address);

    header.email = session.email;
    co_return header;
}

}  // namespace vx
