/*
 * Converts a session to and from JSON. toJson() writes a flat object; fromJson() accepts that form
 * and also one with a nested "business" object, which fills in a missing business name, currency
 * or language. Small helpers look up each key and decide whether a missing, null or wrongly typed
 * value gives none or throws SessionFormatError.
 */
#include "core/providers/app_session.h"

namespace vx {

namespace {

using json = nlohmann::ordered_json;

QString text(const json& v) { return QString::fromStdString(v.get<std::string>()); }

// Missing, null and non-text values all throw; an empty text passes.
QString requiredText(const json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->is_string()) {
        throw SessionFormatError(std::string("type error: \"") + key + "\" is not a text");
    }
    return text(*it);
}

// Text or null under the key; anything else is a type error.
std::optional<QString> optionalText(const json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw SessionFormatError(std::string("type error: \"") + key + "\" is not a text");
    return text(*it);
}

// Any value turned into text, as the business name may arrive as a number.
std::optional<QString> anyAsText(const json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return text(*it);
    // A number 24 becomes the text "24", and true becomes "true".
    return QString::fromStdString(it->dump());
}

}  // namespace

json AppSession::toJson() const {
    json j = json::object();
    j["user_id"] = userId.toStdString();
    j["business_id"] = businessId.toStdString();
    // Written as null, not left out; optionalText() reads null back as no branch.
    j["branch_id"] = branchId ? json(branchId->toStdString()) : json(nullptr);
    j["name"] = name.toStdString();
    j["business_name"] = businessName.toStdString();
    j["email"] = email.toStdString();
    j["role"] = role.toStdString();
    j["currency"] = currency.toStdString();
    j["language"] = language.toStdString();
    return j;
}

std::optional<QString> AppSession::branchOrNone(std::optional<QString> branchId) {
    if (branchId && branchId->isEmpty()) return std::nullopt;
    return branchId;
}

AppSession AppSession::fromJson(const json& map) {
    if (!map.is_object()) throw SessionFormatError("type error: the session is not an object");
    // A named object, because the reference below may bind to it and is used until the end of the
    // function. A "business" that is absent or not an object then acts as one without keys.
    const json noBusiness = json::object();
    auto businessIt = map.find("business");
    const json& business = (businessIt != map.end() && businessIt->is_object()) ? *businessIt : noBusiness;

    AppSession s;
    // The first key that is present and not null wins, even when its text is empty; the outer
    // object goes before the nested one.
    std::optional<QString> businessName = anyAsText(map, "business_name");
    if (!businessName) businessName = anyAsText(map, "businessName");
    if (!businessName) businessName = anyAsText(business, "name");
    if (!businessName) businessName = anyAsText(business, "business_name");
    s.businessName = businessName.value_or(QString()).trimmed();

    s.userId = requiredText(map, "user_id");
    s.businessId = requiredText(map, "business_id");
    s.name = requiredText(map, "name");
    s.email = requiredText(map, "email");
    s.branchId = branchOrNone(optionalText(map, "branch_id"));
    s.role = optionalText(map, "role").value_or(QStringLiteral("employee"));
    // With "currency" null outside and "KES" inside "business", the session gets "KES"; with
    // neither, "UGX". An empty text counts as found and is kept here, and
    // AppCurrency::forSession() later treats it as UGX.
    auto currency = optionalText(map, "currency");
    if (!currency) currency = optionalText(business, "currency");
    s.currency = currency.value_or(QStringLiteral("UGX"));
    auto language = optionalText(map, "language");
    if (!language) language = optionalText(business, "language");
    s.language = language.value_or(QStringLiteral("en"));
    return s;
}

}  // namespace vx
