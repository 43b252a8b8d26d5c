/*
 * Holds the currency and language choices as two fixed lists, each built at the first call of its
 * function and returned by reference, so callers share one copy.
 */
#include "core/utils/offered_choices.h"

namespace vx {

const std::vector<CodeName>& offeredCurrencies() {
    // A local static is initialised once even if several threads make the first call together, and
    // callers get the entries in the order written here.
    static const std::vector<CodeName> currencies = {
        {QStringLiteral("UGX"), QStringLiteral("Ugandan Shilling")},
        {QStringLiteral("USD"), QStringLiteral("US Dollar")},
        {QStringLiteral("KES"), QStringLiteral("Kenyan Shilling")},
        {QStringLiteral("TZS"), QStringLiteral("Tanzanian Shilling")},
        {QStringLiteral("RWF"), QStringLiteral("Rwandan Franc")},
        {QStringLiteral("EUR"), QStringLiteral("Euro")},
        {QStringLiteral("GBP"), QStringLiteral("British Pound")},
        {QStringLiteral("ZAR"), QStringLiteral("South African Rand")},
        {QStringLiteral("NGN"), QStringLiteral("Nigerian Naira")},
        {QStringLiteral("GHS"), QStringLiteral("Ghanaian Cedi")},
    };
    return currencies;
}

const std::vector<CodeName>& offeredLanguages() {
    // The names are plain literals that do not pass through tr(), so this list gives them in
    // English whatever the interface language.
    static const std::vector<CodeName> languages = {
        {QStringLiteral("en"), QStringLiteral("English")},   {QStringLiteral("sw"), QStringLiteral("Swahili")},
        {QStringLiteral("fr"), QStringLiteral("French")},    {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")},
    };
    return languages;
}

}  // namespace vx
