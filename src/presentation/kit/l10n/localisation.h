#pragma once

#include "core/providers/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTranslator;

namespace vx::l10n {

// The languages the application runs in, in order of preference: the first
// one is what any other language falls back to.
const QStringList& supportedLanguages();

// The language in use for a requested one: itself when supported, else "en".
QString resolveLanguage(const QString& language);

// Right to left for Arabic, left to right for the others.
Qt::LayoutDirection layoutDirectionFor(const QString& language);

// The compiled translation of the tour's texts for a language, embedded as a
// resource; English has none, its texts are the source texts.
QString tourTranslationPath(const QString& language);

// The translation context of every tour text.
inline constexpr const char* kTourContext = "AppTourText";

// The tour text in the application's current language.
QString tourText(const char* english);

// Puts one language on the application: the tour's translator and the
// layout direction. Replaces what an earlier call installed.
class Localisation : public QObject {
    Q_OBJECT
public:
    explicit Localisation(QObject* parent = nullptr);
    ~Localisation() override;

    // Installs the resolved language; returns it.
    QString apply(const QString& language);
    QString language() const { return language_; }

private:
    QPointer<QTranslator> translator_;
    QString language_ = QStringLiteral("en");
};

// Keeps the application's language on the session's: applies it now and at
// every change of the session ("en" without a session). The follower lives
// as long as `owner`.
Localisation* followSessionLanguage(ProviderContainer& container, QObject* owner);

}  // namespace vx::l10n
