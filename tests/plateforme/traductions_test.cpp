/*
 * Checks the translation tables and the Traductions object that serves them to the interface. The
 * first tests load small tables from text and cover lookup, plural forms, fallback and the choice
 * of a starting language. The last two use the instance shared by the whole process, which saves
 * the language in QSettings and passes changes on to Qt, so they set French again before they end.
 */
#include "plateforme/tables_traductions.h"
#include "plateforme/traductions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// French is the fallback language given to the constructor. English leaves out seulement_fr and
// sans_zero, so a lookup there has something to fall back on.
TablesTraductions tablesDeTest()
{
    TablesTraductions tables(QStringLiteral("fr"));
    EXPECT_TRUE(tables.charger(QStringLiteral("fr"), R"({
        "commun": {"bonjour": "Bonjour {nom}", "seulement_fr": "Texte français",
                   "accolades": "{a} et {b} et {inconnu}"},
        "messages": {"copies": {"zero": "Aucun message", "one": "{count} message", "other": "{count} messages"},
                     "sans_zero": {"one": "{count} élément", "other": "{count} éléments"}}
    })"));
    EXPECT_TRUE(tables.charger(QStringLiteral("en"), R"({
        "commun": {"bonjour": "Hello {nom}", "accolades": "{a} and {b}"},
        "messages": {"copies": {"zero": "No message", "one": "{count} message", "other": "{count} messages"}}
    })"));
    return tables;
}

TEST(TablesTraductions, RechercheParametresPlurielsEtRepli)
{
    const TablesTraductions tables = tablesDeTest();
    struct Cas {
        const char* langue;
        const char* cle;
        ParametresTraduction parametres;
        QString attendu;
    };
    // A count of 0 takes the zero form if there is one and other if not, hence "0 éléments"; a
    // count given as the text "0" works too, and a missing count gives other with its placeholder
    // intact. Spanish has no table here and falls back to French. A key found nowhere, or one that
    // names a group such as commun, comes back unchanged.
    const Cas cas[] = {
        {"fr", "commun.bonjour", {{"nom", "Ada"}}, "Bonjour Ada"},
        {"en", "commun.bonjour", {{"nom", "Ada"}}, "Hello Ada"},
        {"en", "commun.bonjour", {}, "Hello {nom}"},
        // A value holding braces is not substituted a second time; unknown names stay.
        {"fr", "commun.accolades", {{"a", "{b}"}, {"b", 2}}, "{b} et 2 et {inconnu}"},
        {"en", "messages.copies", {{"count", 0}}, "No message"},
        {"en", "messages.copies", {{"count", 1}}, "1 message"},
        {"en", "messages.copies", {{"count", 42}}, "42 messages"},
        {"fr", "messages.copies", {{"count", "0"}}, "Aucun message"},
        {"fr", "messages.copies", {}, "{count} messages"},
        {"fr", "messages.sans_zero", {{"count", 0}}, "0 éléments"},
        {"fr", "messages.sans_zero", {{"count", 1}}, "1 élément"},
        {"en", "commun.seulement_fr", {}, "Texte français"},
        {"es", "commun.bonjour", {{"nom", "Ada"}}, "Bonjour Ada"},
        {"en", "commun.absente", {}, "commun.absente"},
        {"fr", "commun", {}, "commun"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.langue) + " " + c.cle);
        EXPECT_EQ(tables.traduire(QString::fromLatin1(c.langue), QString::fromLatin1(c.cle), c.parametres), c.attendu);
    }
    EXPECT_TRUE(tables.possede("fr", "messages.copies"));
    // possede looks only in the language asked for, without the fallback that traduire uses.
    EXPECT_FALSE(tables.possede("en", "commun.seulement_fr"));
    // The three keys are bonjour, accolades and copies: the forms of a plural count as one entry.
    EXPECT_EQ(tables.cles("en").size(), 3);
}

TEST(TablesTraductions, TableIllisibleGardeLAncienne)
{
    TablesTraductions tables = tablesDeTest();
    // The first text is cut short; the second is valid JSON, but its root is a list and not an
    // object.
    for (const QByteArray& json : {QByteArray("{\"commun\": "), QByteArray("[1, 2]")}) {
        QString erreur;
        EXPECT_FALSE(tables.charger("en", json, &erreur));
        EXPECT_FALSE(erreur.isEmpty());
    }
    EXPECT_EQ(tables.traduire("en", "commun.bonjour", {{"nom", "Ada"}}), "Hello Ada");
}

TEST(TablesTraductions, LangueDeDepart)
{
    struct Cas {
        const char* enregistree;
        const char* systeme;
        const char* attendue;
    };
    // The saved language comes first, then the system's, then French. With "de" saved and en_GB as
    // system the answer is en, since de is not supported; a region is dropped, so "en-GB" gives
    // en.
    const Cas cas[] = {
        {"", "en_US", "en"}, {"", "es_ES", "es"}, {"", "de_DE", "fr"}, {"", "C", "fr"},
        {"es", "en_US", "es"}, {"de", "en_GB", "en"}, {"en-GB", "fr_FR", "en"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.enregistree) + " / " + c.systeme);
        EXPECT_EQ(Traductions::choisirLangueDepart(c.enregistree, c.systeme), c.attendue);
    }
}

// The application's own tables, from the resources.
TEST(Traductions, TablesDeLApplicationEtLangueEnregistree)
{
    Traductions& t = Traductions::instance();
    const QString cle = QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd");
    // Asked through possede because traduire would hide a missing text behind the French one.
    for (const QString& langue : Traductions::languesSupportees())
        EXPECT_TRUE(t.possede(cle, langue)) << langue.toStdString();

    QSettings().setValue("locale", "es");
    t.initialiser();
    EXPECT_EQ(t.langueActuelle(), "es");
    const QString espagnol = t.traduire(cle, {{"service", "ServiceX"}});

    // Only the first of the three calls changes anything: the second asks for the language already
    // in use and the third for an unsupported one, so a single signal is expected.
    QSignalSpy changements(&t, &Traductions::langueChangee);
    t.changerLangue("en");
    t.changerLangue("en");
    t.changerLangue("de");
    EXPECT_EQ(changements.size(), 1);
    EXPECT_EQ(t.langueActuelle(), "en");
    EXPECT_EQ(QSettings().value("locale").toString(), "en");
    const QString anglais = t.traduire(cle, {{"service", "ServiceX"}});
    EXPECT_NE(anglais, espagnol);
    EXPECT_TRUE(anglais.contains("ServiceX"));

    // The next start reads the saved language back.
    t.changerLangue("fr");
    t.initialiser();
    EXPECT_EQ(t.langueActuelle(), "fr");
    // Leaves no saved choice behind for whatever reads the settings next.
    QSettings().remove("locale");
}

// Qt's own texts and number formats follow the interface language, an open dialog's standard
// buttons included, with one LanguageChange per change.
TEST(Traductions, LesTextesEtLesNombresDeQtSuiventLaLangue)
{
    Traductions& t = Traductions::instance();
    // Starts in English so that the first case, French, is a real change; from French it would
    // send no event and the count would be short by one.
    t.changerLangue("en");
    QDialogButtonBox boutons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* annuler = boutons.button(QDialogButtonBox::Cancel);
    int changements = 0;
    // Counts the events without consuming them: returning false lets LanguageChange go on to the
    // button box, which needs it to translate its buttons.
    struct Compteur : QObject {
        int* nombre;
        explicit Compteur(int* n) : nombre(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::LanguageChange)
                ++*nombre;
            return false;
        }
    } compteur(&changements);
    boutons.installEventFilter(&compteur);
    boutons.show();

    struct Cas {
        const char* langue;
        const char* annuler;
        const char* nombre;
    };
    const Cas cas[] = {{"fr", "Annuler", "1234,5"}, {"es", "Cancelar", "1234,5"}, {"en", "Cancel", "1234.5"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.langue);
        const int avant = changements;
        t.changerLangue(c.langue);
        // Qt passes it on to each window through the event loop.
        QApplication::processEvents();
        EXPECT_EQ(changements, avant + 1);
        // The ampersand only marks the keyboard shortcut, so it is removed before comparing.
        EXPECT_EQ(annuler->text().remove(u'&'), QString::fromUtf8(c.annuler));
        // A QLocale built without arguments copies the default locale, which shows that the change
        // of language has set it. Group separators are omitted so that only the decimal sign
        // differs.
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        EXPECT_EQ(locale.toString(1234.5), QString::fromUtf8(c.nombre));
    }
    t.changerLangue("fr");
}

} // namespace

