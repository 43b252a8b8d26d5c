#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx {

// Who is signed in, and in which business context. A plain value; it has no
// equality of its own on purpose: every save of a session is a change.
struct AppSession {
    QString userId;
    QString businessId;
    std::optional<QString> branchId;  // none: works as the main branch; never empty (see branchOrNone)
    QString name;
    QString businessName;  // empty when no name is known
    QString email;
    QString role = QStringLiteral("employee");  // "admin", "manager", "employee" or a business role id
    QString currency = QStringLiteral("UGX");
    QString language = QStringLiteral("en");

    bool isAdmin() const { return role == QLatin1String("admin"); }
    bool isManager() const { return role == QLatin1String("admin") || role == QLatin1String("manager"); }

    // The nine keys in order; "branch_id" is null without a branch.
    nlohmann::ordered_json toJson() const;

    // Builds a session from a stored or received object. Throws
    // SessionFormatError when a required key is missing or of another type.
    static AppSession fromJson(const nlohmann::ordered_json& json);

    // A user's branch as a session holds it: an empty branch id (as a
    // server's answer or a stored user row may carry) is no branch.
    static std::optional<QString> branchOrNone(std::optional<QString> branchId);
};

class SessionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vx
