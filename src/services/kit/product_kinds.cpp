/*
 * Tells the kinds of product rows apart by two marker strings, for loaded rows and for SQL text
 * alike. The C++ checks and the SQL builders both take their strings from markersOf, so the two
 * forms test for the same values. The builders only return condition text; the caller places it in
 * a query where the alias or the bare column names must resolve.
 */
#include "services/kit/product_kinds.h"

namespace vx::kit {

const KindMarkers& markersOf(ProductKind kind) {
    // Built once, on first use, and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const KindMarkers finished{QStringLiteral("__manufactured_product__"),
                                      QStringLiteral("MANUFACTURED_PRODUCT")};
    static const KindMarkers raw{QStringLiteral("__raw_material__"), QStringLiteral("RAW_MATERIAL")};
    static const KindMarkers miscellaneous{QStringLiteral("__manufacturing_miscellaneous__"),
                                           QStringLiteral("MANUFACTURING_MISCELLANEOUS")};
    switch (kind) {
    case ProductKind::Finished: return finished;
    case ProductKind::RawMaterial: return raw;
    case ProductKind::Miscellaneous: return miscellaneous;
    }
    return finished;
}

bool isOfKind(const std::optional<QString>& categoryId, const std::optional<QString>& description,
              ProductKind kind) {
    const KindMarkers& markers = markersOf(kind);
    if (categoryId && *categoryId == markers.category) return true;
    return description && *description == markers.description;
}

bool isOfKind(const db::Product& product, ProductKind kind) {
    return isOfKind(product.categoryId, product.description, kind);
}

namespace {

// With alias p and name category_id this gives p.category_id; with an empty alias, the bare name.
QString column(const QString& alias, const char* name) {
    return alias.isEmpty() ? QString::fromLatin1(name) : alias + QLatin1Char('.') + QString::fromLatin1(name);
}

// The markers are constants of the application, never input: quoting them as
// literals keeps the condition usable in an index's WHERE and in any query.
QString literal(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

}  // namespace

QString kindConditionSql(ProductKind kind, const QString& alias) {
    const KindMarkers& markers = markersOf(kind);
    return QStringLiteral("(%1 = %2 OR %3 = %4)")
        .arg(column(alias, "category_id"), literal(markers.category), column(alias, "description"),
             literal(markers.description));
}

QString notKindConditionSql(ProductKind kind, const QString& alias) {
    const KindMarkers& markers = markersOf(kind);
    const QString category = column(alias, "category_id");
    const QString description = column(alias, "description");
    // The IS NULL tests are needed because NULL <> 'RAW_MATERIAL' is NULL in SQL, not true:
    // without them a row with no description would drop out of the list.
    return QStringLiteral("((%1 IS NULL OR %1 <> %2) AND (%3 IS NULL OR %3 <> %4))")
        .arg(category, literal(markers.category), description, literal(markers.description));
}

}  // namespace vx::kit
