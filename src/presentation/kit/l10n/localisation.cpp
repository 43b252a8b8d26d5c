/*
 * Switches the running application between its languages and keeps it on the session's language. A
 * requested language is first resolved to a supported code, and that code then picks the
 * translation files, the texts object and the layout direction. The Localisation object owns the
 * installed translators, so they leave the application when it is destroyed or when another
 * language is applied.
 */
#include "presentation/kit/l10n/localisation.h"

#include "core/providers/session_provider.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vx {

namespace {

// Lower-cases and cuts at the first "_" or "-": "pt_BR" becomes "pt_br", then "pt"; "en-US"
// becomes "en".
QString languageCodeOf(const QString& locale) {
    QString code = locale.trimmed().toLower();
    for (const QChar separator : {QLatin1Char('_'), QLatin1Char('-')}) code = code.section(separator, 0, 0);
    return code;
}

}  // namespace

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& locale) {
    const QString code = languageCodeOf(locale);
    if (code == QLatin1String("ar")) return std::make_unique<AppLocalizationsAr>();
    if (code == QLatin1String("en")) return std::make_unique<AppLocalizationsEn>();
    if (code == QLatin1String("fr")) return std::make_unique<AppLocalizationsFr>();
    if (code == QLatin1String("pt")) return std::make_unique<AppLocalizationsPt>();
    if (code == QLatin1String("sw")) return std::make_unique<AppLocalizationsSw>();
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an issue "
                       "with the localizations generation tool. Please report it, with a small sample application "
                       "that shows it and the configuration the localisation generator was run with.")
            .arg(locale));
}

namespace l10n {

const QStringList& supportedLanguages() {
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("sw"), QStringLiteral("fr"),
                                       QStringLiteral("ar"), QStringLiteral("pt")};
    return languages;
}

bool isSupported(const QString& locale) { return supportedLanguages().contains(languageCodeOf(locale)); }

// The whole trimmed, lower-cased string must be a listed code: " FR " gives "fr", while "de" falls
// back to the front of the list, "en".
QString resolveLanguage(const QString& language) {
    const QString code = language.trimmed().toLower();
    return supportedLanguages().contains(code) ? code : supportedLanguages().front();
}

Qt::LayoutDirection layoutDirectionFor(const QString& language) {
    return resolveLanguage(language) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

// "fr" gives ":/i18n/vx_tour_fr.qm"; the empty path for English tells apply() to load nothing.
QString tourTranslationPath(const QString& language) {
    const QString code = resolveLanguage(language);
    if (code == QLatin1String("en")) return {};
    return QStringLiteral(":/i18n/vx_tour_%1.qm").arg(code);
}

QString qtTranslationsPath() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

Localisation::Localisation(QObject* parent) : QObject(parent), texts_(std::make_unique<AppLocalizationsEn>()) {}

Localisation::~Localisation() { removeTranslators(); }

// Takes each translator out of the application before deleting it, so that no lookup reaches a
// dead one. Empty slots are skipped, which makes a repeated call harmless.
void Localisation::removeTranslators() {
    for (QPointer<QTranslator>* slot : {&translator_, &qtTranslator_}) {
        if (!*slot) continue;
        QCoreApplication::removeTranslator(*slot);
        delete slot->data();
        *slot = nullptr;
    }
}

// The old translators go first, otherwise a switch from "fr" to "en", which installs none, would
// leave the French texts in place. A translator is kept in its slot only if its file loaded; a
// failed load leaves the slot null.
QString Localisation::apply(const QString& language) {
    const QString code = resolveLanguage(language);
    removeTranslators();
    if (code != QLatin1String("en")) {
        // Qt's texts by the locale's own preference: "pt" finds "qtbase_pt_BR".
        auto* qt = new QTranslator(this);
        if (qt->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), qtTranslationsPath())) {
            QCoreApplication::installTranslator(qt);
            qtTranslator_ = qt;
        } else {
            delete qt;  // none for this language: Qt's texts stay English
        }
    }
    // Installed after Qt's own translator, and Qt searches the latest installed first, so the
    // tour's texts are looked up before qtbase.
    const QString path = tourTranslationPath(code);
    if (!path.isEmpty()) {
        auto* translator = new QTranslator(this);
        if (translator->load(path)) {
            QCoreApplication::installTranslator(translator);
            translator_ = translator;
        } else {
            delete translator;
        }
    }
    language_ = code;
    // Cannot throw for an unsupported locale here, as the code has already been resolved to one of
    // the five.
    texts_ = lookupAppLocalizations(code);
    // The layout direction belongs to QGuiApplication, so it is left alone when the program runs
    // on a plain QCoreApplication or on none.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setLayoutDirection(layoutDirectionFor(code));
    }
    return code;
}

Localisation* followSessionLanguage(ProviderContainer& container, QObject* owner) {
    auto* localisation = new Localisation(owner);
    auto& session = container.read(sessionProvider);
    auto update = [localisation, &session] {
        const auto& value = session.value();
        localisation->apply(value ? value->language : QStringLiteral("en"));
    };
    // With the localisation as context object, the connection ends when it is destroyed, so the
    // lambda never uses a dead pointer.
    QObject::connect(&session, &ValueNotifierBase::changed, localisation, update);
    // The signal reports later changes only; this call applies the language of the session as it
    // stands now.
    update();
    return localisation;
}

}  // namespace l10n
}  // namespace vx
