#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vx {

// The session's business name, trimmed, when it is usable; none otherwise
// (and none without a session).
std::optional<QString> usableSessionBusinessName(const std::optional<AppSession>& session);

// Follows the name of the signed-in business: the businesses row of the
// session's business, live. Each delivery is the row's trimmed name when
// usable, else the session's usable name, else the empty text; without a
// session it delivers the empty text once. Until the first delivery the
// value is none.
class BusinessNameFollower : public QObject {
    Q_OBJECT
public:
    explicit BusinessNameFollower(ProviderContainer& container, QObject* parent = nullptr);

    const std::optional<QString>& value() const { return value_; }

signals:
    void changed();

private:
    void restart();
    void deliver(QString name);

    ProviderContainer& container_;
    db::QueryWatch watch_;
    std::optional<QString> value_;
};

}  // namespace vx
