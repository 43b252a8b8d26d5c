#pragma once

// The currencies and the languages a business may choose, at its registration
// and later in the settings.

#include <QString>

#include <vector>

namespace vx {

// A code with the name shown for it.
struct CodeName {
    QString code;
    QString name;
};

// The ten currencies, "UGX" first.
const std::vector<CodeName>& offeredCurrencies();
// The five languages, "en" first.
const std::vector<CodeName>& offeredLanguages();

}  // namespace vx
