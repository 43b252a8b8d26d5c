#pragma once

// A signed-in session with sensible defaults, changed only where a test
// cares: anAdmin().named("Jane Doe").ofBusiness("b1", "Business Name").

#include "core/providers/app_session.h"

#include <optional>

namespace vx::test {

class SessionBuilder {
public:
    // User "u1" (Ann Okello, ann@acme.test), business "b1" (Acme Traders),
    // no branch, role "admin", "UGX", "en".
    SessionBuilder() = default;

    SessionBuilder& user(QString id) { s_.userId = std::move(id); return *this; }
    SessionBuilder& named(QString name) { s_.name = std::move(name); return *this; }
    SessionBuilder& email(QString email) { s_.email = std::move(email); return *this; }
    SessionBuilder& ofBusiness(QString id, QString name) {
        s_.businessId = std::move(id);
        s_.businessName = std::move(name);
        return *this;
    }
    SessionBuilder& businessName(QString name) { s_.businessName = std::move(name); return *this; }
    SessionBuilder& branch(std::optional<QString> id) { s_.branchId = std::move(id); return *this; }
    SessionBuilder& role(QString role) { s_.role = std::move(role); return *this; }
    SessionBuilder& currency(QString code) { s_.currency = std::move(code); return *this; }
    SessionBuilder& language(QString code) { s_.language = std::move(code); return *this; }

    AppSession build() const { return s_; }
    operator AppSession() const { return s_; }  // NOLINT: a builder stands for its value

private:
    AppSession s_{.userId = QStringLiteral("u1"),
                  .businessId = QStringLiteral("b1"),
                  .branchId = std::nullopt,
                  .name = QStringLiteral("Ann Okello"),
                  .businessName = QStringLiteral("Acme Traders"),
                  .email = QStringLiteral("ann@acme.test"),
                  .role = QStringLiteral("admin"),
                  .currency = QStringLiteral("UGX"),
                  .language = QStringLiteral("en")};
};

inline SessionBuilder anAdmin() { return SessionBuilder(); }
inline SessionBuilder anEmployee() { return SessionBuilder().role(QStringLiteral("employee")); }

}  // namespace vx::test
