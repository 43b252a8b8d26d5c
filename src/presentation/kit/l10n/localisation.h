#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/exceptions.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

namespace vx {

// The application's own localised texts, one class per language. No screen
// shows them yet.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    // The language code: "en", "fr", "sw", "pt" or "ar".
    virtual QString localeName() const = 0;
    virtual QString description() const = 0;
    virtual QString status() const = 0;
};

class AppLocalizationsEn : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("en"); }
    QString description() const override { return QStringLiteral("Description"); }
    QString status() const override { return QStringLiteral("Status"); }
};

class AppLocalizationsFr : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("fr"); }
    QString description() const override { return QStringLiteral("Description"); }
    QString status() const override { return QStringLiteral("Statut"); }
};

class AppLocalizationsSw : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("sw"); }
    QString description() const override { return QStringLiteral("Maelezo"); }
    QString status() const override { return QStringLiteral("Hali"); }
};

class AppLocalizationsPt : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("pt"); }
    QString description() const override { return QString::fromUtf8("Descrição"); }
    QString status() const override { return QStringLiteral("Status"); }
};

class AppLocalizationsAr : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("ar"); }
    QString description() const override { return QString::fromUtf8("الوصف"); }
    QString status() const override { return QString::fromUtf8("الحالة"); }
};

// A language without localisation was asked for.
class UnsupportedLocaleError : public Exception {
public:
    using Exception::Exception;
};

// The localisation of a locale, chosen by its language code (the part
// before "_" or "-": "pt_BR" is Portuguese). Throws UnsupportedLocaleError
// for any language but the five; the application only ever asks for a
// resolved language, which is always one of them.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& locale);

namespace l10n {

// The languages the application runs in, in order of preference: the first
// one is what any other language falls back to.
const QStringList& supportedLanguages();

// Whether the locale's language code is one of the five.
bool isSupported(const QString& locale);

// The language in use for a requested one: itself when supported, else "en".
QString resolveLanguage(const QString& language);

// Right to left for Arabic, left to right for the others.
Qt::LayoutDirection layoutDirectionFor(const QString& language);

// The compiled translation of the tour's texts for a language, embedded as a
// resource; English has none, its texts are the source texts.
QString tourTranslationPath(const QString& language);

// The tour's texts, in the context "AppTourText" of the Linguist files:
// AppTourText::tr(english) is the text in the application's current language.
struct AppTourText {
    Q_DECLARE_TR_FUNCTIONS(AppTourText)
};

// The folder of Qt's own translations of its standard controls and dialogs,
// "qtbase_<language>.qm" (the system's Qt translations package installs them).
QString qtTranslationsPath();

// Puts one language on the application: the tour's translator, Qt's own
// translation of its standard controls and dialogs (where Qt has one for
// the language), the application's localisation and the layout direction.
// Replaces what an earlier call installed.
class Localisation : public QObject {
    Q_OBJECT
public:
    explicit Localisation(QObject* parent = nullptr);
    ~Localisation() override;

    // Installs the resolved language; returns it.
    QString apply(const QString& language);
    QString language() const { return language_; }
    const AppLocalizations& texts() const { return *texts_; }
    // Whether Qt's own translation for the language is installed.
    bool hasQtTranslation() const { return !qtTranslator_.isNull(); }

private:
    void removeTranslators();

    QPointer<QTranslator> translator_;
    QPointer<QTranslator> qtTranslator_;
    QString language_ = QStringLiteral("en");
    std::unique_ptr<AppLocalizations> texts_;
};

// Keeps the application's language on the session's: applies it now and at
// every change of the session ("en" without a session). The follower lives
// as long as `owner`.
Localisation* followSessionLanguage(ProviderContainer& container, QObject* owner);

}  // namespace l10n
}  // namespace vx
