// The reference readers against the shop double: languages, countries, shops, image types,
// tax rule groups with their rate, the default country; each one's reaction to empty and
// unusable answers.
#include "config/exceptions.h"
#include "donnees/workers/api/worker_boutique_api.h"
#include "donnees/workers/api/worker_configuration_api.h"
#include "donnees/workers/api/worker_image_type_api.h"
#include "donnees/workers/api/worker_langue_api.h"
#include "donnees/workers/api/worker_pays_api.h"
#include "donnees/workers/api/worker_taxe_api.h"
#include "fixture_ventes.h"

namespace {

using tests::attendre;
using tests::ReponseProgrammee;
using tests::RequeteRecue;

// How many items one read of a worker built for it gives.
template <typename W, typename R>
QCoro::Task<qsizetype> nombreLus(std::shared_ptr<ServiceDebug> debug, Serveur serveur, QCoro::Task<QList<R>> (W::*lecture)())
{
    // The worker is a local of the coroutine, so it stays alive across the co_await. Parameters
    // taken by value are kept in the same way, and the lambdas that call this need not hold a
    // worker.
    W worker(debug, serveur);
    const QList<R> lus = co_await (worker.*lecture)();
    co_return lus.size();
}

// Each test builds a reference worker on debug and serveur, awaits its read and compares the
// converted values and the messages. Without a programmed answer the double replies from its
// seeded fixtures. An answer from servirJson or servirIllisible replaces that for one request, so
// a test can read an odd body first and the seeded data next.
class ReferenceApiTest : public tests::VentesApiTest {
protected:
    // The next GET under that path answered 200 with a body that is not JSON.
    void servirIllisible(const QString& chemin)
    {
        ReponseProgrammee reponse;
        reponse.condition = [chemin](const RequeteRecue& q) { return q.chemin == chemin; };
        // The status is a success, so the failure under test comes from reading the body and not
        // from the HTTP code.
        reponse.statut = 200;
        reponse.corps = "<html>Maintenance</html>";
        boutique.programmer(reponse);
    }
};

TEST_F(ReferenceApiTest, LanguesEtSensDEcriture)
{
    // The items go through the forms a flag can take: "1", "TRUE", 1 and true mean right to left,
    // while "0", "oui" and 1.0 don't.
    servirJson(QStringLiteral("/api/languages"), R"({"languages": [
        {"id": 1, "name": "Français", "iso_code": "fr", "active": "1", "is_rtl": "0", "date_add": "2025-01-02 03:04:05"},
        {"id": 2, "is_rtl": "1"}, {"id": "3", "is_rtl": "TRUE"}, {"id": 4, "is_rtl": 1}, {"id": 5, "is_rtl": true},
        {"id": 0, "is_rtl": "oui", "active": true}, {"id": 6, "is_rtl": 1.0}
    ]})");
    WorkerLangueApi w(debug, serveur);
    const QList<Langue> langues = attendre(w.recupererLanguesAPI());

    ASSERT_EQ(langues.size(), 7); // an id of 0 stays
    EXPECT_EQ(langues[0].nom, QStringLiteral("Français"));
    EXPECT_TRUE(langues[0].active);
    EXPECT_EQ(langues[0].dateAjout, DateHeure::local(2025, 1, 2, 3, 4, 5));
    // One entry for each item above, in the order of the answer. The sixth, "oui", and the
    // seventh, 1.0, fall back to ltr.
    const QStringList directions = {"ltr", "rtl", "rtl", "rtl", "rtl", "ltr", "ltr"};
    for (qsizetype i = 0; i < langues.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(langues[i].direction, directions[i]);
        EXPECT_FALSE(langues[i].estParDefaut);
    }
    // An id sent as text is converted to a number.
    EXPECT_EQ(langues[2].idLangue, 3);
    EXPECT_TRUE(langues[5].active); // lenient flag
}

TEST_F(ReferenceApiTest, PaysAvecLeursNomsEtDrapeauxStricts)
{
    // The first two entries have an id of 0 or none and are dropped, unlike a language with id 0,
    // which is kept. Only country 9 remains.
    servirJson(QStringLiteral("/api/countries"), R"({"countries": [
        {"id": "0", "iso_code": "XX"}, {"iso_code": "YY"},
        {"id": 9, "active": true, "need_zip_code": 1, "display_tax_label": "true", "call_prefix": 3.0}
    ]})");
    WorkerPaysApi w(debug, serveur);
    const QList<Pays> lus = attendre(w.recupererPaysAPI());
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus[0].idPays, 9);
    EXPECT_FALSE(lus[0].actif); // a JSON true is not "1"
    // The number 1 is accepted like the text "1", while the text "true" on the next line is not.
    EXPECT_TRUE(lus[0].needZipCode);
    EXPECT_FALSE(lus[0].displayTaxLabel);
    // The prefix 3.0 isn't read as an integer and becomes 0, not 3.
    EXPECT_EQ(lus[0].callPrefix, 0);
    EXPECT_TRUE(lus[0].langues.isEmpty());

    // The programmed answer has been used up, so the same worker now reads the seeded countries.
    const QList<Pays> pays = attendre(w.recupererPaysAPI());
    ASSERT_EQ(pays.size(), 2);
    const Pays& france = pays[1];
    EXPECT_EQ(france.idPays, 8);
    EXPECT_EQ(france.isoCode, QStringLiteral("FR"));
    EXPECT_EQ(france.callPrefix, 33);
    EXPECT_TRUE(france.actif);
    EXPECT_EQ(france.nom, QStringLiteral("France")); // language 1's name is empty
    // The empty name is kept in the list of translations. It is only passed over when nom is
    // chosen, which takes the name of language 2 here.
    EXPECT_EQ(france.langues, (QList<PaysLangue>{{8, 1, QString()}, {8, 2, QStringLiteral("France")}}));
    EXPECT_EQ(pays[0].nom, QStringLiteral("Allemagne"));
}

TEST_F(ReferenceApiTest, BoutiquesEtTypesDImages)
{
    WorkerBoutiqueApi boutiques(debug, serveur);
    const QList<Boutique> lues = attendre(boutiques.recupererBoutiquesAPI());
    // Whole values are compared, so a field put in the wrong place fails here too.
    EXPECT_EQ(lues, (QList<Boutique>{{1, QStringLiteral("Boutique principale"), 1, true},
                                     {2, QStringLiteral("Boutique outlet"), 1, false}}));

    WorkerImageTypeApi types(debug, serveur);
    const QList<TypeImage> tailles = attendre(types.recupererTypesImagesAPI());
    ASSERT_EQ(tailles.size(), 2);
    EXPECT_EQ(tailles[1], (TypeImage{4, QStringLiteral("category_default"), 141, 180, true, false, false, false, false}));

    // Covers a missing name, which becomes an empty string, and a group id sent as text. A JSON
    // true makes a shop active, whereas the countries reader doesn't accept it.
    servirJson(QStringLiteral("/api/shops"), R"({"shops": [{"id": 3, "active": true, "id_shop_group": "2"}]})");
    EXPECT_EQ(attendre(boutiques.recupererBoutiquesAPI()), (QList<Boutique>{{3, QString(), 2, true}}));
}

TEST_F(ReferenceApiTest, ChaqueLecteurReagitASaFacteAuxReponsesVidesEtIllisibles)
{
    // One row for each reader. lire gives only the number of items, so readers with different
    // result types fit in one table.
    struct Cas {
        const char* chemin;
        std::function<QCoro::Task<qsizetype>()> lire;
        bool avertitSiVide;
        bool leveSiIllisible;
    };
    const QList<Cas> cas = {
        {"/api/languages", [this] { return nombreLus(debug, serveur, &WorkerLangueApi::recupererLanguesAPI); }, true, true},
        {"/api/countries", [this] { return nombreLus(debug, serveur, &WorkerPaysApi::recupererPaysAPI); }, false, true},
        {"/api/shops", [this] { return nombreLus(debug, serveur, &WorkerBoutiqueApi::recupererBoutiquesAPI); }, true, true},
        {"/api/image_types", [this] { return nombreLus(debug, serveur, &WorkerImageTypeApi::recupererTypesImagesAPI); },
         true, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin);
        // Clears what the previous row logged, otherwise the counts below would add up from row to
        // row.
        debug->viderMessages();
        // A bare empty array, with no resource key around it, counts as a valid answer without
        // items.
        servirJson(QString::fromLatin1(c.chemin), "[]");
        EXPECT_EQ(attendre(c.lire()), 0);
        // Countries is the one reader here that takes an empty list without a warning.
        EXPECT_EQ(messages(NiveauDebug::avertissement).size(), c.avertitSiVide ? 1 : 0);

        servirIllisible(QString::fromLatin1(c.chemin));
        if (c.leveSiIllisible)
            EXPECT_THROW(attendre(c.lire()), ErreurFormat);
        else
            EXPECT_EQ(attendre(c.lire()), 0);
        // The log was cleared before the empty read, so this single error also shows that the
        // empty answer logged none.
        EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
    }
}

TEST_F(ReferenceApiTest, LeTauxDUnGroupeEstCeluiDuPaysParDefautSinonDeSaPremiereRegle)
{
    WorkerTaxeApi w(debug, serveur);
    const QList<GroupeTaxes> groupes = attendre(w.recupererGroupesTaxesAPI());

    ASSERT_EQ(groupes.size(), 2);
    EXPECT_EQ(groupes[0].nom, QStringLiteral("Taux standard"));
    EXPECT_TRUE(groupes[0].active);
    EXPECT_EQ(groupes[0].taux, 20.0); // PS_COUNTRY_DEFAULT is 8
    EXPECT_EQ(groupes[0].dateUpd, DateHeure::local(2025, 1, 2, 11));
    // A group without a rule has no rate at all, which is kept distinct from a rate of 0.
    EXPECT_FALSE(groupes[1].taux.has_value()); // no rule
    const RequeteRecue configuration = boutique.requetes(QStringLiteral("/api/configurations")).first();
    EXPECT_EQ(configuration.parametre(QStringLiteral("filter[name]")), QStringLiteral("[PS_COUNTRY_DEFAULT]"));

    // Without the entry: the group's first rule.
    servirJson(QStringLiteral("/api/configurations"), "[]");
    // The same worker goes from 20.0 to 19.0, so the default country is asked for again on each
    // call and not remembered from the first one.
    EXPECT_EQ(attendre(w.recupererGroupesTaxesAPI()).first().taux, 19.0);
}

TEST_F(ReferenceApiTest, ReglesEtTauxSelonLesCasDeLaBoutique)
{
    servirJson(QStringLiteral("/api/tax_rule_groups"), R"({"tax_rule_groups": [
        {"id": 1, "name": "Deux règles"}, {"id": 2, "name": "Taxe absente"}, {"id": 3, "name": "Taux illisible"},
        {"id": "4", "name": "Sans mise à jour", "date_upd": null}, {"id": 5, "date_upd": "pas une date"}
    ]})");
    // Default country 8 has no rule in group 1, so its first rule applies: tax 5, hence 5.5. Group
    // 2 has a rule for country 8, but its tax 99 isn't in the list, so it gets no rate. The rule
    // of group 3 names no country and is used as the first one.
    servirJson(QStringLiteral("/api/tax_rules"), R"({"tax_rules": [
        {"id_tax_rules_group": 1, "id_tax": 5, "id_country": 1}, {"id_tax_rules_group": 1, "id_tax": 7, "id_country": 2},
        {"id_tax_rules_group": 2, "id_tax": 99, "id_country": 8}, {"id_tax_rules_group": 3, "id_tax": 6},
        {"id_tax_rules_group": 4, "id_tax": 0, "id_country": 8}
    ]})");
    // Tax 0 is listed with a rate on purpose: group 4 refers to id_tax 0 and must still end
    // without a rate.
    servirJson(QStringLiteral("/api/taxes"), R"({"taxes": [
        {"id": 5, "rate": "5.500"}, {"id": 7, "rate": "7.000"}, {"id": 6, "rate": "n/a"}, {"id": 0, "rate": "1.0"}
    ]})");
    const DateHeure avant = DateHeure::maintenant();
    WorkerTaxeApi w(debug, serveur);
    const QList<GroupeTaxes> groupes = attendre(w.recupererGroupesTaxesAPI());

    ASSERT_EQ(groupes.size(), 5);
    EXPECT_EQ(groupes[0].taux, 5.5); // no rule for country 8: the first one
    EXPECT_FALSE(groupes[1].taux.has_value());
    // The tax exists but its rate "n/a" can't be read, which gives 0.0. A missing tax, as in group
    // 2, gives no value.
    EXPECT_EQ(groupes[2].taux, 0.0);
    EXPECT_FALSE(groupes[3].taux.has_value());
    EXPECT_EQ(groupes[3].id, 4);
    // A null date stays absent, while the unreadable one of group 5 becomes the time of the read,
    // hence the comparison with avant.
    EXPECT_FALSE(groupes[3].dateUpd.has_value());
    ASSERT_TRUE(groupes[4].dateUpd.has_value());
    EXPECT_FALSE(groupes[4].dateUpd->estAvant(avant));
}

TEST_F(ReferenceApiTest, UnGroupeDeTaxesVideNeFaitQuUneRequeteEtUneRegleIllisibleEchoue)
{
    servirJson(QStringLiteral("/api/tax_rule_groups"), "[]");
    WorkerTaxeApi w(debug, serveur);
    EXPECT_TRUE(attendre(w.recupererGroupesTaxesAPI()).isEmpty());
    // With no groups, the worker stops after its first request and asks for neither rules, taxes
    // nor the default country.
    EXPECT_EQ(boutique.requetes().size(), 1);
    EXPECT_EQ(messages(NiveauDebug::avertissement).size(), 1);

    servirIllisible(QStringLiteral("/api/tax_rules"));
    // Unreadable rules fail the whole call. Taken as an empty list, they would make each group
    // look as if it had no rate.
    EXPECT_THROW(attendre(w.recupererGroupesTaxesAPI()), ErreurFormat);
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

TEST_F(ReferenceApiTest, LePaysParDefaut)
{
    struct Cas {
        const char* reponse; // nullptr: the double's own entry (8)
        std::optional<qint64> attendu;
        int avertissements;
    };
    // The warning depends on whether the entry is found. An answer that holds only another name,
    // or nothing, warns; an entry whose value is empty or "huit" gives no country and no warning.
    // A value sent as the number 21 is accepted like text.
    const QList<Cas> cas = {
        {nullptr, 8, 0},
        {R"({"configurations": [{"name": "PS_LANG_DEFAULT", "value": "1"}]})", std::nullopt, 1},
        {R"({"configurations": [{"name": "PS_COUNTRY_DEFAULT", "value": ""}]})", std::nullopt, 0},
        {R"({"configurations": [{"name": "PS_COUNTRY_DEFAULT", "value": "huit"}]})", std::nullopt, 0},
        {R"({"configurations": [{"name": "PS_COUNTRY_DEFAULT", "value": 21}]})", 21, 0},
        {"[]", std::nullopt, 1},
    };
    for (const Cas& c : cas) {
        // The first row has a null pointer, so it needs a text of its own for the trace.
        SCOPED_TRACE(c.reponse ? c.reponse : "double");
        debug->viderMessages();
        if (c.reponse)
            servirJson(QStringLiteral("/api/configurations"), c.reponse);
        WorkerConfigurationApi w(debug, serveur);
        EXPECT_EQ(attendre(w.recupererIdPaysParDefautAPI()), c.attendu);
        EXPECT_EQ(messages(NiveauDebug::avertissement).size(), c.avertissements);
    }

    // An unusable answer: logged, nothing, no exception.
    debug->viderMessages();
    servirIllisible(QStringLiteral("/api/configurations"));
    WorkerConfigurationApi w(debug, serveur);
    // Unlike the list readers above, which throw ErreurFormat on the same body, this one logs the
    // error and returns nothing.
    EXPECT_EQ(attendre(w.recupererConfigurationGeneriqueAPI()), std::nullopt);
    EXPECT_EQ(messages(NiveauDebug::erreur).size(), 1);
}

} // namespace
