#pragma once

// The kinds of product rows. Manufacturing keeps its finished products, raw
// materials and cost items in the one products table, told apart by marker
// values: a row is of a kind when its category id is the kind's category
// marker or its description is the kind's description marker (exact,
// case-sensitive; either alone is enough, as rows from the server may carry
// only one). A row of none of the three kinds is ordinary goods for sale.
// Every list and check of the application asks here, in C++ or in SQL.

#include "data/local/tables/products_table.h"

#include <QString>

namespace vx::kit {

enum class ProductKind { Finished, RawMaterial, Miscellaneous };

struct KindMarkers {
    QString category;     // "__manufactured_product__", ...
    QString description;  // "MANUFACTURED_PRODUCT", ...
};

// The markers of the kind.
const KindMarkers& markersOf(ProductKind kind);

// Whether the row is of the kind: its category marker is compared first,
// then its description marker.
bool isOfKind(const db::Product& product, ProductKind kind);
bool isOfKind(const std::optional<QString>& categoryId, const std::optional<QString>& description, ProductKind kind);

// The SQL condition that a products row (of the alias, none for the bare
// column names) is of the kind:
// "(category_id = '__raw_material__' OR description = 'RAW_MATERIAL')".
QString kindConditionSql(ProductKind kind, const QString& alias = {});
// Its full negation, for a list that hides the kind: keeps a row whose
// category id is null or another, and whose description is null or another.
QString notKindConditionSql(ProductKind kind, const QString& alias = {});

}  // namespace vx::kit
