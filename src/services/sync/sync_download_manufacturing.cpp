// The download's writers of the manufacturing tables. They write every column
// (a quantity the server leaves out is 0.0, not the column's 1.0), except a
// creation time that the server does not name.
#include "services/sync/sync_conversions.h"
#include "services/sync/sync_download.h"

namespace vx::download {

using json = nlohmann::ordered_json;

namespace {
// Fallback unit of the five mappings below that store a quantity. Sharing one constant keeps the
// spelling identical across them, which matters because the unit is stored as plain text.
const QString kPieces = QStringLiteral("Pieces");
}

// The finished product and its component are stored as the ids the server sends, without looking
// either up, so this writer does not itself need the products to be there first. Unlike the
// finance registers, no mapping in this file sets a synced flag.
void upsertManufacturingComponents(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ManufacturingComponentsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.finishedProductId = asText(row, "finished_product_id");
        c.componentProductId = asText(row, "component_product_id");
        c.quantity = asNumber(row, "quantity");
        c.unitPrice = asNumber(row, "unit_price");
        c.unit = asTextOr(row, "unit", kPieces);
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.manufacturingComponents(), c);
    });
}

// Copies the order's state and nothing more: storing an order that is already completed neither
// moves stock nor creates its components or moves, which arrive as rows of their own tables.
void upsertManufacturingOrders(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ManufacturingOrdersCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.reference = asText(row, "reference");
        c.isPriority = asFlag(row, "is_priority");
        c.operationType = asTextOr(row, "operation_type", QStringLiteral("manufacture"));
        c.productId = asText(row, "product_id");
        c.scrapTargetType = asOptionalText(row, "scrap_target_type");
        // The optional links and locations are written even when the server has none, so a lot,
        // source order or assigned user set only on the device is cleared by the download.
        c.sourceOrderId = asOptionalText(row, "source_order_id");
        c.lotRecordId = asOptionalText(row, "lot_record_id");
        c.sourceLocation = asOptionalText(row, "source_location");
        c.destinationLocation = asOptionalText(row, "destination_location");
        c.quantity = asNumber(row, "quantity");
        c.unit = asTextOr(row, "unit", kPieces);
        c.status = asTextOr(row, "status", QStringLiteral("draft"));
        // Stored as sent: not worked out from the duration's value and unit.
        c.durationMinutes = asInteger(row, "duration_minutes");
        // A row with duration_minutes 90, duration_value 2 and duration_unit "hours" is stored
        // with exactly these three values. Code that edits a duration has to keep them in step
        // itself.
        c.durationValue = asInteger(row, "duration_value");
        c.durationUnit = asTextOr(row, "duration_unit", QStringLiteral("hours"));
        c.nextActivity = asOptionalText(row, "next_activity");
        c.source = asTextOr(row, "source", QStringLiteral("Manual"));
        c.componentStatus = asTextOr(row, "component_status", QStringLiteral("pending"));
        c.assignedUserId = asOptionalText(row, "assigned_user_id");
        // Taken over as the server's statement that the order's stock effect has been booked. The
        // product quantities come separately, through upsertProducts, so acting on this flag here
        // would count the effect twice.
        c.stockApplied = asFlag(row, "stock_applied");
        c.scheduledAt = asTime(row, "scheduled_at");
        // None is written as none: an order that the server shows as not completed loses a
        // completion time stored on the device.
        c.completedAt = asOptionalTime(row, "completed_at");
        c.notes = asOptionalText(row, "notes");
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.manufacturingOrders(), c);
    });
}

// These are the components of one particular order, while upsertManufacturingComponents stores the
// product's general list. The link back to that list is optional, so the component product and
// unit are kept on the row itself.
void upsertManufacturingOrderComponents(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ManufacturingOrderComponentsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.orderId = asText(row, "order_id");
        c.bomComponentId = asOptionalText(row, "bom_component_id");
        c.componentProductId = asText(row, "component_product_id");
        c.plannedQuantity = asNumber(row, "planned_quantity");
        c.consumedQuantity = asNumber(row, "consumed_quantity");
        // Planned, consumed and restored quantities are three independent totals from the server.
        // With 10 planned, 8 consumed and 3 restored, the row holds 10, 8 and 3; no net figure is
        // worked out or checked here.
        c.restoredQuantity = asNumber(row, "restored_quantity");
        c.unit = asTextOr(row, "unit", kPieces);
        c.status = asTextOr(row, "status", QStringLiteral("requested"));
        c.approvedAt = asOptionalTime(row, "approved_at");
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.manufacturingOrderComponents(), c);
    });
}

// A move is stored as a record of something that has happened; writing it does not change a
// product's quantity. Its own time, moved_at, is the only time this mapping writes: it sets
// neither a creation nor an update time.
void upsertManufacturingStockMoves(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ManufacturingStockMovesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.orderId = asText(row, "order_id");
        c.sourceOrderId = asOptionalText(row, "source_order_id");
        c.productId = asText(row, "product_id");
        c.lotRecordId = asOptionalText(row, "lot_record_id");
        c.movementType = asText(row, "movement_type");
        c.quantity = asNumber(row, "quantity");
        c.unit = asTextOr(row, "unit", kPieces);
        c.sourceLocation = asOptionalText(row, "source_location");
        c.destinationLocation = asOptionalText(row, "destination_location");
        // A move without a status counts as "done", whereas an order falls back to "draft" and an
        // order's component to "requested".
        c.status = asTextOr(row, "status", QStringLiteral("done"));
        c.movedAt = asTime(row, "moved_at");
        ex.insertOnConflictUpdate(tables.manufacturingStockMoves(), c);
    });
}

// One table holds records of several kinds, told apart by the text in record_type, which is stored
// unchecked. Product, branch, assigned user and expiry are optional because the mapping has to fit
// all kinds.
void upsertManufacturingRecords(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ManufacturingRecordsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.recordType = asText(row, "record_type");
        c.reference = asText(row, "reference");
        c.productId = asOptionalText(row, "product_id");
        c.quantity = asNumber(row, "quantity");
        c.unit = asTextOr(row, "unit", kPieces);
        c.status = asTextOr(row, "status", QStringLiteral("draft"));
        c.assignedUserId = asOptionalText(row, "assigned_user_id");
        // Date-times here, unlike the text business dates of other tables.
        c.recordDate = asTime(row, "record_date");
        c.expiryDate = asOptionalTime(row, "expiry_date");
        c.notes = asOptionalText(row, "notes");
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.manufacturingRecords(), c);
    });
}

// Matched by id alone: a row of another id for the same business and key is
// stored beside the local one.
void upsertManufacturingSettings(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ManufacturingSettingsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.settingKey = asText(row, "setting_key");
        // The value is kept as text whatever the key; giving it a meaning is left to whoever reads
        // the setting.
        c.settingValue = asText(row, "setting_value");
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.manufacturingSettings(), c);
    });
}

}  // namespace vx::download
