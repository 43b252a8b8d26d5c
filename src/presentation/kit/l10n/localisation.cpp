#include "presentation/kit/l10n/localisation.h"

#include "core/providers/session_provider.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTranslator>

namespace vx::l10n {

const QStringList& supportedLanguages() {
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("sw"), QStringLiteral("fr"),
                                       QStringLiteral("ar"), QStringLiteral("pt")};
    return languages;
}

QString resolveLanguage(const QString& language) {
    const QString code = language.trimmed().toLower();
    return supportedLanguages().contains(code) ? code : supportedLanguages().front();
}

Qt::LayoutDirection layoutDirectionFor(const QString& language) {
    return resolveLanguage(language) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

QString tourTranslationPath(const QString& language) {
    const QString code = resolveLanguage(language);
    if (code == QLatin1String("en")) return {};
    return QStringLiteral(":/i18n/vx_tour_%1.qm").arg(code);
}

QString tourText(const char* english) { return QCoreApplication::translate(kTourContext, english); }

Localisation::Localisation(QObject* parent) : QObject(parent) {}

Localisation::~Localisation() {
    if (translator_) QCoreApplication::removeTranslator(translator_);
}

QString Localisation::apply(const QString& language) {
    const QString code = resolveLanguage(language);
    if (translator_) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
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
    QObject::connect(&session, &ValueNotifierBase::changed, localisation, update);
    update();
    return localisation;
}

}  // namespace vx::l10n
