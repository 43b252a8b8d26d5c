#pragma once

#include <QString>

#include <optional>

namespace vx {

// Shown wherever no usable business name is known.
inline const QString kFallbackBusinessName = QStringLiteral("Your Business");

// The form in which business names are compared: trimmed, lower-cased and
// without any space character (U+0020); other white space inside stays.
QString businessNameKey(const QString& name);

// A name is usable when its compared form is not empty and is none of the
// placeholders "company", "companyname", "business", "businessname",
// "businessx" and "vorlitrex". So "Vor Litrex" and " COMPANY " are not
// usable, "My Company" is.
bool isUsableBusinessName(const QString& name);

// The name, trimmed, when it is usable; none otherwise.
std::optional<QString> usableBusinessName(const QString& name);

}  // namespace vx
