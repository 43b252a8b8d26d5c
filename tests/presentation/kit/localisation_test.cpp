// The application's languages: the tour's compiled translations, the
// fallback to English, right to left for Arabic, and following the session.
#include "presentation/kit/l10n/localisation.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/tour/tour_controller.h"
#include "presentation/kit/tour/tour_guide_screen.h"
#include "presentation/kit/tour/tour_steps.h"

#include "test_support.h"
#include "widget_support.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QGuiApplication>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>

namespace vx {
namespace {

using l10n::AppTourText;

// Checks what a change of language does to the tour's and the application's texts, to Qt's own
// control texts and to the layout direction. The tests apply a language to the fixture's
// Localisation and read the results, or call the plain lookup functions directly. The last test
// goes the other way round: it sets a session in a provider container and lets a second
// Localisation follow it while a screen is already open. Installed translations and the layout
// direction belong to the whole application, so the fixture puts both back after each test.
class LocalisationTest : public ::testing::Test {
protected:
    void TearDown() override {
        localisation.apply(QStringLiteral("en"));
        // Set directly as well, because the session test changes the direction through a
        // Localisation of its own, not through this one.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    l10n::Localisation localisation;
};

TEST_F(LocalisationTest, SupportedLanguagesInOrderAndFallback) {
    EXPECT_EQ(l10n::supportedLanguages(), (QStringList{"en", "sw", "fr", "ar", "pt"}));
    EXPECT_EQ(l10n::resolveLanguage(QStringLiteral("de")), QStringLiteral("en"));
    // An empty code falls back like an unknown one; it is not an error here, although
    // lookupAppLocalizations() throws for it.
    EXPECT_EQ(l10n::resolveLanguage(QString()), QStringLiteral("en"));
    EXPECT_EQ(l10n::resolveLanguage(QStringLiteral("sw")), QStringLiteral("sw"));
}

TEST_F(LocalisationTest, TheLookupGivesEachLanguageItsTextsByTheLanguageCode) {
    struct Case {
        const char* locale;
        // What localeName() must give back: the language alone, so pt_BR and ar-EG both lose their
        // country, whichever separator they use.
        const char* name;
        const char* description;
        const char* status;
    };
    const Case cases[] = {
        {"en", "en", "Description", "Status"},
        {"fr", "fr", "Description", "Statut"},
        {"sw", "sw", "Maelezo", "Hali"},
        {"pt", "pt", "Descrição", "Status"},
        {"ar", "ar", "الوصف", "الحالة"},
        {"pt_BR", "pt", "Descrição", "Status"},  // the country does not matter
        {"ar-EG", "ar", "الوصف", "الحالة"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_TRUE(l10n::isSupported(QString::fromLatin1(c.locale)));
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(QString::fromLatin1(c.locale));
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(texts->localeName(), QString::fromLatin1(c.name));
        EXPECT_EQ(texts->description(), QString::fromUtf8(c.description));
        EXPECT_EQ(texts->status(), QString::fromUtf8(c.status));
    }
}

TEST_F(LocalisationTest, TheLookupOfAnUnsupportedLanguageFailsWithItsMessage) {
    // "english" begins with a supported code but still has to fail: the language part must match
    // as a whole. "de_DE" shows that dropping the country does not rescue an unsupported language.
    for (const char* locale : {"de", "de_DE", "", "english"}) {
        SCOPED_TRACE(locale);
        EXPECT_FALSE(l10n::isSupported(QString::fromLatin1(locale)));
        try {
            lookupAppLocalizations(QString::fromLatin1(locale));
            ADD_FAILURE() << "no error";
        } catch (const UnsupportedLocaleError& e) {
            const QString expectedStart =
                QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely "
                               "an issue with the localizations generation tool. ")
                    .arg(QString::fromLatin1(locale));
            EXPECT_TRUE(e.message().startsWith(expectedStart)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("sample application"))) << "asks for a report";
        }
    }
    // The application asks only for resolved languages, so it never meets the error.
    localisation.apply(QStringLiteral("de"));
    // apply() resolves the code first, so "de" ends up as English texts instead of the exception
    // above.
    EXPECT_EQ(localisation.texts().localeName(), QStringLiteral("en"));
    localisation.apply(QStringLiteral("sw"));
    EXPECT_EQ(localisation.texts().status(), QStringLiteral("Hali"));
}

// Qt's standard controls and dialogs speak the session's language where Qt
// has a translation for it (Swahili has none: its controls stay English).
TEST_F(LocalisationTest, QtsOwnTextsFollowTheLanguage) {
    struct Case {
        const char* language;
        bool hasQtTranslation;
        const char* cancel;
    };
    // The order matters: Swahili comes straight after Portuguese, so "Cancel" there also shows
    // that the Portuguese translation was taken out and not left from the turn before.
    const Case cases[] = {
        {"fr", true, "Annuler"}, {"ar", true, "ألغِ"}, {"pt", true, "Cancelar"},
        {"sw", false, "Cancel"}, {"en", false, "Cancel"}, {"de", false, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        localisation.apply(QString::fromLatin1(c.language));
        EXPECT_EQ(localisation.hasQtTranslation(), c.hasQtTranslation);
        // Built anew in each turn, after apply(), so that its buttons get their texts under the
        // language being tested.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The ampersand marks the keyboard mnemonic and may stand in the text, so it is removed
        // before comparing.
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.cancel));
    }
    // Going back to English takes Qt's translation away again.
    localisation.apply(QStringLiteral("en"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

struct LanguageCase {
    const char* language;
    const char* welcome;
    const char* startTour;
    const char* stockAndPricing;
    Qt::LayoutDirection direction;
};

TEST_F(LocalisationTest, EachLanguageShowsItsTranslatedTour) {
    const LanguageCase cases[] = {
        {"en", "Welcome to Vorlitrex", "Start tour", "Stock & Pricing", Qt::LeftToRight},
        {"fr", "Bienvenue dans Vorlitrex", "Commencer", "Stock et prix", Qt::LeftToRight},
        {"sw", "Karibu Vorlitrex", "Anza mwongozo", "Stoo na Bei", Qt::LeftToRight},
        {"pt", "Bem-vindo ao Vorlitrex", "Iniciar tour", "Estoque e precos", Qt::LeftToRight},
        {"ar", "مرحبا بك في Vorlitrex", "ابدأ الجولة", "المخزون والأسعار", Qt::RightToLeft},
        {"de", "Welcome to Vorlitrex", "Start tour", "Stock & Pricing", Qt::LeftToRight},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.language);
        localisation.apply(QString::fromLatin1(c.language));
        // The step keeps its English texts whatever the language: they are the keys that tr()
        // looks up, as with the literal "Stock & Pricing" below.
        const tour::TourStep& first = tour::stepsOf(tour::AppTourGuide::Full).front();
        EXPECT_EQ(AppTourText::tr(first.title), QString::fromUtf8(c.welcome));
        EXPECT_EQ(AppTourText::tr(first.action), QString::fromUtf8(c.startTour));
        EXPECT_EQ(AppTourText::tr("Stock & Pricing"), QString::fromUtf8(c.stockAndPricing));
        // "de" follows "ar" in the table, so its row also shows that the direction turns back from
        // right to left.
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
    }
}

TEST_F(LocalisationTest, EveryTourTextIsTranslatedWithoutAccentsSaveTheUserAccessStep) {
    // The third step of the Users guide, taken by position: a step inserted before it would make
    // this pick the wrong one.
    const tour::TourStep& access = tour::stepsOf(tour::AppTourGuide::Users)[2];
    const QSet<QString> englishOnly{QString::fromUtf8(access.title), QString::fromUtf8(access.body)};
    QStringList texts{tour::kTourGuideTitle, tour::kChooseGuide, tour::kChooseGuideHint, tour::kSkip,
                      tour::kFinish,         tour::kSkipTour};
    // Walks the guides by number, which needs Users to stay the last enumerator and the values to
    // run from 0 without gaps; a guide added after it would not be checked.
    for (int g = 0; g <= static_cast<int>(tour::AppTourGuide::Users); ++g) {
        for (const tour::TourStep& s : tour::stepsOf(static_cast<tour::AppTourGuide>(g))) {
            texts << QString::fromUtf8(s.title) << QString::fromUtf8(s.body) << QString::fromUtf8(s.action);
        }
    }
    for (const auto& info : tour::guideInfos()) texts << info.titleText << info.descriptionText;
    texts.removeDuplicates();

    for (const char* language : {"fr", "sw", "pt", "ar"}) {
        SCOPED_TRACE(language);
        // Without the file tr() would give back the English for each text; stopping here names the
        // cause instead of a long list of failures.
        ASSERT_TRUE(QFile::exists(l10n::tourTranslationPath(QString::fromLatin1(language))));
        localisation.apply(QString::fromLatin1(language));
        for (const QString& english : texts) {
            // Kept in a variable because constData() points into it and must stay valid during the
            // tr() call.
            const QByteArray source = english.toUtf8();
            const QString shown = AppTourText::tr(source.constData());
            if (englishOnly.contains(english)) {
                EXPECT_EQ(shown, english);
                continue;
            }
            // Untranslated texts come back unchanged, so a translation spelt exactly like the
            // English would fail too.
            EXPECT_NE(shown, english) << english.toStdString();
            if (QLatin1String(language) != QLatin1String("ar")) {
                // Below 128 means plain ASCII: "Estoque e precos" passes, while "preços" would
                // fail, as ç is 231.
                const bool plain = std::all_of(shown.begin(), shown.end(), [](QChar ch) { return ch.unicode() < 128; });
                EXPECT_TRUE(plain) << shown.toStdString();
            }
        }
    }
}

TEST_F(LocalisationTest, TheApplicationFollowsTheSessionLanguage) {
    QTemporaryDir dir;
    ProviderContainer container;
    auto session = std::make_shared<ValueNotifier<std::optional<AppSession>>>();
    container.overrideWith(sessionProvider, session);
    container.overrideWith(appRouterProvider,
                           std::make_shared<AppRouter>(
                               appPages().routes(), [] { return SessionState::data(std::nullopt); },
                               QStringLiteral("/login")));
    container.overrideWith(tour::tourControllerProvider,
                           std::make_shared<tour::TourController>(container, dir.filePath(QStringLiteral("p.ini"))));
    QObject owner;
    l10n::Localisation* followed = l10n::followSessionLanguage(container, &owner);
    EXPECT_EQ(followed->language(), QStringLiteral("en"));

    // Opened before the language changes, so the checks below are about an existing screen being
    // updated, not a new one.
    TourGuideScreen screen(container);
    screen.show();
    EXPECT_EQ(screen.accessibleName(), QStringLiteral("Tour Guide"));

    session->set(AppSession{.userId = "u", .businessId = "b", .role = "admin", .language = "ar"});
    test::processEvents();
    EXPECT_EQ(followed->language(), QStringLiteral("ar"));
    EXPECT_EQ(screen.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(screen.accessibleName(), QString::fromUtf8("دليل الاستخدام"));
    EXPECT_EQ(screen.cards().front()->accessibleName(), QString::fromUtf8("الجولة الكاملة"));
    {
        screen.resize(400, 800);
        test::processEvents();
        test::saveScreenshot(screen, QStringLiteral("tour_guide_ar_400"));
    }

    // An unsupported language after Arabic: texts and direction both have to return to English,
    // not merely stay at their defaults.
    session->set(AppSession{.userId = "u", .businessId = "b", .role = "admin", .language = "de"});
    test::processEvents();
    EXPECT_EQ(followed->language(), QStringLiteral("en"));
    EXPECT_EQ(screen.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(screen.accessibleName(), QStringLiteral("Tour Guide"));
}

}  // namespace
}  // namespace vx
