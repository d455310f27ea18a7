// One rule for categories on both roads: an entry becomes `synchronise` only when the shop
// acknowledged a write that carried its value. The flag and the language-2 name of a category
// of shops 1 and 3 are edited; the shop takes them, refuses the write, or no longer holds the
// category; with the category in the local store, or gone from it after the edits (then only
// the edited fields are written, in every shop holding it, the rest keeps the shop's values).
#include "fixture_categories.h"

#include "services/data_management/envoi_par_type.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tests {
namespace {

class CategoriesEnvoiParTypeTest : public CategoriesServiceTest {
protected:
    static constexpr std::array<qint64, 2> boutiquesCategorie{1, 3};

    // A child of the root category in shops 1 and 3, named "Neuf" / "Neuf EN", in the local
    // store when `ligneLocale` and at both shops (double and MariaDB) when `aLaBoutique`.
    void creer(qint64 id, bool aLaBoutique, bool ligneLocale)
    {
        const CategorieArbre arbre{.id = id, .parent = 2, .profondeur = 2, .nom = QStringLiteral("Neuf"),
                                   .boutiques = {1, 3}, .position = 5, .nleft = 0, .nright = 0};
        if (ligneLocale) {
            const Categorie categorie = categorieArbre(arbre);
            attendre(workerLocal->sauvegarderCategories({categorie}));
            attendre(workerLocal->modifierShopIdsCategorie(id, categorie.shopIds));
        }
        if (!aLaBoutique)
            return;
        boutique.ajouterElement(QStringLiteral("categories"),
                                Ligne{{"id", id}, {"id_parent", 2}, {"level_depth", 2}, {"active", "1"},
                                      {"position", 5}, {"is_root_category", "0"}, {"id_shop_default", 1},
                                      {"name", languesDouble({{1, "Neuf"}, {2, "Neuf EN"}})},
                                      {"link_rewrite", languesDouble({{1, "neuf"}, {2, "neuf-en"}})}},
                                {1, 3});
        base().inserer(QStringLiteral("category"),
                       {{"id_category", id}, {"id_parent", 2}, {"id_shop_default", 1}, {"level_depth", 2},
                        {"nleft", 0}, {"nright", 0}, {"active", 1}, {"date_add", "2024-01-02 03:04:05"},
                        {"date_upd", "2024-01-02 03:04:05"}, {"position", 5}, {"is_root_category", 0}});
        for (const qint64 shop : boutiquesCategorie) {
            base().inserer(QStringLiteral("category_shop"), {{"id_category", id}, {"id_shop", shop}, {"position", 5}});
            for (const qint64 langue : {1, 2})
                base().inserer(QStringLiteral("category_lang"),
                               {{"id_category", id}, {"id_shop", shop}, {"id_lang", langue},
                                {"name", langue == 1 ? "Neuf" : "Neuf EN"}, {"link_rewrite", langue == 1 ? "neuf" : "neuf-en"}});
        }
    }

    // The flag (off) and the language-2 name, edited through the service; with no local row,
    // recorded in the journal as the service records them, for every shop.
    void modifier(qint64 id, bool ligneLocale)
    {
        if (!ligneLocale) {
            attendre(workerJournal->sauvegarderModification(
                entreeSansLigne(TypeEntite::categorie, id, QStringLiteral("active"), QStringLiteral("0"), std::nullopt, 0)));
            attendre(workerJournal->sauvegarderModification(
                entreeSansLigne(TypeEntite::categorie, id, QStringLiteral("nom"), QStringLiteral("Habitat EN"), 2, 0)));
            return;
        }
        attendre(service->modifierCategorieParChamp(QStringLiteral("active"), id, std::nullopt, QStringLiteral("0")));
        attendre(service->modifierCategorieParChamp(QStringLiteral("nom"), id, 2, QStringLiteral("Habitat EN")));
    }

    // "flag|name in language 2|name in language 1" as the shop holds them: once through the web
    // service, once per shop of the category in MariaDB; empty when it holds no such category.
    QStringList aLaBoutique(qint64 id, bool parApi)
    {
        if (parApi) {
            const ElementDoubleBoutique* e = boutique.element(QStringLiteral("categories"), id);
            if (!e)
                return {};
            const QMap<qint64, QString> noms = e->textes.value(QStringLiteral("name"));
            return {e->champs.valeur("active").toString() + u'|' + noms.value(2) + u'|' + noms.value(1)};
        }
        QStringList valeurs;
        for (const qint64 shop : boutiquesCategorie) {
            const QList<Ligne> lignes = base().lire(
                QStringLiteral("SELECT c.active, l2.name AS nom2, l1.name AS nom1 FROM ps_category c "
                               "JOIN ps_category_lang l2 ON l2.id_category = c.id_category AND l2.id_lang = 2 AND l2.id_shop = ? "
                               "JOIN ps_category_lang l1 ON l1.id_category = c.id_category AND l1.id_lang = 1 AND l1.id_shop = ? "
                               "WHERE c.id_category = ?"),
                {shop, shop, id});
            for (const Ligne& l : lignes)
                valeurs.append(l.valeur("active").toString() + u'|' + l.valeur("nom2").toString() + u'|'
                               + l.valeur("nom1").toString());
        }
        return valeurs;
    }
};

TEST_F(CategoriesEnvoiParTypeTest, UneEntreeNEstEnvoyeeQueSiLaBoutiqueAPrisSaValeur)
{
    qint64 id = 40;
    for (const MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        const bool parApi = methode == MethodeOperation::api;
        connecter(methode);
        for (const bool ligneLocale : {true, false}) {
            for (const IssueEnvoi issue : {IssueEnvoi::acceptee, IssueEnvoi::refusee, IssueEnvoi::absente}) {
                ++id;
                SCOPED_TRACE(::testing::Message() << nomValeur(methode).toStdString() << ", "
                                                  << (ligneLocale ? "local row" : "no local row") << ", "
                                                  << nomIssueEnvoi(issue));
                creer(id, issue != IssueEnvoi::absente, ligneLocale);
                const QStringList avant = aLaBoutique(id, parApi);
                modifier(id, ligneLocale);
                std::optional<RefusEcritures> refus;
                if (issue == IssueEnvoi::refusee)
                    refus.emplace(boutique, base(), parApi, QStringList{"category", "category_lang"});

                const QList<JournalModification> entrees = entreesApresEnvoi(*queue, *workerJournal, TypeEntite::categorie, id);
                refus.reset();
                ASSERT_EQ(entrees.size(), 2);
                const bool prise = issue == IssueEnvoi::acceptee;
                for (const JournalModification& e : entrees) {
                    SCOPED_TRACE(e.champModifie.toStdString());
                    EXPECT_EQ(e.statut, prise ? StatutSynchronisation::synchronise : StatutSynchronisation::echec)
                        << e.messageErreur.value_or(QString()).toStdString();
                    if (!prise)
                        EXPECT_FALSE(e.messageErreur.value_or(QString()).isEmpty());
                }
                // The language-1 name is in no entry: it keeps the shop's value, in every shop.
                QStringList attendu;
                for (const QString& valeurs : avant)
                    attendu.append(QStringLiteral("0|Habitat EN|") + valeurs.section(u'|', 2));
                EXPECT_EQ(aLaBoutique(id, parApi), prise ? attendu : avant);
            }
        }
    }
}

// On the database road a text goes to the row of its language: a shop with no row for the
// entry's language took nothing, and the entry fails naming that row; a row missing for another
// language than the entry's does not stop it.
TEST_F(CategoriesEnvoiParTypeTest, UnTexteSansLigneDeSaLangueALaBoutiqueEchoueEnLaNommant)
{
    connecter(MethodeOperation::baseDonnees);
    struct Cas {
        const char* nom;
        qint64 id;
        qint64 langue;
        bool prise;
    };
    const std::array<Cas, 2> cas{{{"language 2, which the shop lacks", 60, 2, false},
                                  {"language 1, held by the shop", 61, 1, true}}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        creer(c.id, true, false);
        base().executer(QStringLiteral("DELETE FROM ps_category_lang WHERE id_category = ? AND id_lang = 2"), {c.id});
        attendre(workerJournal->sauvegarderModification(
            entreeSansLigne(TypeEntite::categorie, c.id, QStringLiteral("nom"), QStringLiteral("Habitat"), c.langue, 0)));

        const QList<JournalModification> entrees = entreesApresEnvoi(*queue, *workerJournal, TypeEntite::categorie, c.id);
        ASSERT_EQ(entrees.size(), 1);
        const QList<Ligne> noms = base().lire(
            QStringLiteral("SELECT id_shop, id_lang, name FROM ps_category_lang WHERE id_category = ? ORDER BY id_shop, id_lang"),
            {c.id});
        QStringList lus;
        for (const Ligne& l : noms)
            lus.append(l.valeur("id_shop").toString() + u'/' + l.valeur("id_lang").toString() + u'/'
                       + l.valeur("name").toString());
        if (c.prise) {
            EXPECT_EQ(entrees.first().statut, StatutSynchronisation::synchronise);
            EXPECT_EQ(lus, QStringList({"1/1/Habitat", "3/1/Habitat"}));
            continue;
        }
        const QString message = traduire(QStringLiteral("workers.erreur_ligne_langue_absente"),
                                         {{QStringLiteral("table"), QStringLiteral("category_lang")},
                                          {QStringLiteral("id"), c.id},
                                          {QStringLiteral("langue"), 2}});
        EXPECT_EQ(entrees.first().statut, StatutSynchronisation::echec);
        EXPECT_TRUE(entrees.first().messageErreur.value_or(QString()).contains(message))
            << entrees.first().messageErreur.value_or(QString()).toStdString();
        const QList<MessageDebug> journal = env.debug->messages();
        EXPECT_TRUE(std::any_of(journal.cbegin(), journal.cend(), [&message](const MessageDebug& m) {
            return m.niveau == NiveauDebug::erreur && m.message.contains(message);
        }));
        EXPECT_EQ(lus, QStringList({"1/1/Neuf", "3/1/Neuf"}));
    }
}

} // namespace
} // namespace tests
