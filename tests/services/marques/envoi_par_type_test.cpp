// One rule for brands and suppliers on both roads: an entry becomes `synchronise` only when
// the shop acknowledged a write that carried its value. Two fields of one entity are edited
// (a plain one and a text of one language); the shop takes them, refuses the write, or no
// longer holds the entity. The same holds when the local store no longer holds the entity (a
// cache reset after the edits): then only the edited fields are written, the shop's other
// values stay as they are.
#include "fixture_marques.h"

#include "services/data_management/envoi_par_type.h"

#include <optional>

namespace tests {
namespace {

// The name and the two language texts (the brand's meta title, the supplier's description).
struct ValeursMarqueFournisseur {
    QString nom;
    QString texte2;
    QString texte1;
    bool operator==(const ValeursMarqueFournisseur&) const = default;
};

void PrintTo(const ValeursMarqueFournisseur& v, std::ostream* sortie)
{
    *sortie << '{' << v.nom.toStdString() << ", " << v.texte2.toStdString() << ", " << v.texte1.toStdString() << '}';
}

class EnvoiParTypeTest : public MarquesFournisseursTest {
protected:
    // The entity in the local store when `ligneLocale`, and at the shop (double and MariaDB)
    // when `aLaBoutique`.
    void creer(TypeEntite type, qint64 id, bool aLaBoutique, bool ligneLocale)
    {
        if (type == TypeEntite::marque) {
            if (aLaBoutique) {
                marquePartout(id, QStringLiteral("Acme"));
                if (!ligneLocale)
                    attendre(marquesLocales->supprimerMarques({id}));
                return;
            }
            if (!ligneLocale)
                return;
            Marque m;
            m.idMarque = id;
            m.nom = QStringLiteral("Acme");
            m.active = true;
            m.shopIds = {1};
            m.langues = {MarqueLangue{.idMarque = id, .idLangue = 2, .metaTitre = QStringLiteral("t2")}};
            attendre(marquesLocales->sauvegarderMarques({m}));
            attendre(marquesLocales->sauvegarderTraductionsMarques(m.langues));
            return;
        }
        if (ligneLocale) {
            Fournisseur f;
            f.idFournisseur = id;
            f.nom = QStringLiteral("Acme");
            f.active = true;
            f.shopIds = {1};
            f.langues = {FournisseurLangue{.idFournisseur = id, .idLangue = 2, .description = QStringLiteral("d2")}};
            attendre(fournisseursLocaux->sauvegarderFournisseurs({f}));
            attendre(fournisseursLocaux->sauvegarderTraductionsFournisseurs(f.langues));
        }
        if (!aLaBoutique)
            return;
        boutique.ajouterElement(QStringLiteral("suppliers"),
                                Ligne{{"id", id}, {"name", "Acme"}, {"active", "1"},
                                      {"description", languesDouble({{1, "d1"}, {2, "d2"}})}},
                                {1});
        base().inserer(QStringLiteral("supplier"), {{"id_supplier", id}, {"name", "Acme"}, {"active", 1},
                                                    {"date_add", "2025-01-01 00:00:00"},
                                                    {"date_upd", "2025-01-01 00:00:00"}});
        for (const qint64 langue : {1, 2})
            base().inserer(QStringLiteral("supplier_lang"), {{"id_supplier", id}, {"id_lang", langue},
                                                             {"description", QStringLiteral("d%1").arg(langue)}});
        base().inserer(QStringLiteral("supplier_shop"), {{"id_supplier", id}, {"id_shop", 1}});
    }

    // The name and the language-2 text, edited through the service; with no local row, recorded
    // in the journal as the service records them.
    void modifier(TypeEntite type, qint64 id, bool ligneLocale)
    {
        const bool marque = type == TypeEntite::marque;
        const QString texte = marque ? QStringLiteral("metaTitre") : QStringLiteral("description");
        if (!ligneLocale) {
            attendre(workerJournal->sauvegarderModification(
                entreeSansLigne(type, id, QStringLiteral("nom"), QStringLiteral("Neu"), std::nullopt, 1)));
            attendre(workerJournal->sauvegarderModification(
                entreeSansLigne(type, id, texte, QStringLiteral("Texte neu"), 2, 1)));
            return;
        }
        if (marque) {
            attendre(marques->modifierMarqueParChamp(QStringLiteral("nom"), std::nullopt, id, QStringLiteral("Neu")));
            attendre(marques->modifierMarqueParChamp(texte, 2, id, QStringLiteral("Texte neu")));
        } else {
            attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("nom"), id, std::nullopt, QStringLiteral("Neu")));
            attendre(fournisseurs->modifierFournisseurParChamp(texte, id, 2, QStringLiteral("Texte neu")));
        }
    }

    // The values as the shop holds them; empty when it holds no such entity.
    ValeursMarqueFournisseur aLaBoutique(TypeEntite type, qint64 id, bool parApi)
    {
        const bool marque = type == TypeEntite::marque;
        const QString texte = marque ? QStringLiteral("meta_title") : QStringLiteral("description");
        if (parApi) {
            const ElementDoubleBoutique* e =
                boutique.element(marque ? QStringLiteral("manufacturers") : QStringLiteral("suppliers"), id);
            if (!e)
                return {};
            return {e->champs.valeur("name").toString(), e->textes.value(texte).value(2), e->textes.value(texte).value(1)};
        }
        const QString table = marque ? QStringLiteral("manufacturer") : QStringLiteral("supplier");
        const QList<Ligne> lignes =
            base().lire(QStringLiteral("SELECT b.name, l2.%2 AS texte2, l1.%2 AS texte1 FROM ps_%1 b "
                                       "JOIN ps_%1_lang l2 ON l2.id_%1 = b.id_%1 AND l2.id_lang = 2 "
                                       "JOIN ps_%1_lang l1 ON l1.id_%1 = b.id_%1 AND l1.id_lang = 1 WHERE b.id_%1 = ?")
                            .arg(table, texte),
                        {id});
        if (lignes.isEmpty())
            return {};
        const Ligne& l = lignes.first();
        return {l.valeur("name").toString(), l.valeur("texte2").toString(), l.valeur("texte1").toString()};
    }
};

TEST_F(EnvoiParTypeTest, UneEntreeNEstEnvoyeeQueSiLaBoutiqueAPrisSaValeur)
{
    qint64 id = 20;
    for (const MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        const bool parApi = methode == MethodeOperation::api;
        connecter(methode);
        for (const TypeEntite type : {TypeEntite::marque, TypeEntite::fournisseur}) {
            const QString table = type == TypeEntite::marque ? QStringLiteral("manufacturer") : QStringLiteral("supplier");
            for (const bool ligneLocale : {true, false}) {
                for (const IssueEnvoi issue : {IssueEnvoi::acceptee, IssueEnvoi::refusee, IssueEnvoi::absente}) {
                    ++id;
                    SCOPED_TRACE(::testing::Message()
                                 << nomValeur(methode).toStdString() << ", " << nomValeur(type).toStdString() << ", "
                                 << (ligneLocale ? "local row" : "no local row") << ", " << nomIssueEnvoi(issue));
                    creer(type, id, issue != IssueEnvoi::absente, ligneLocale);
                    const ValeursMarqueFournisseur avant = aLaBoutique(type, id, parApi);
                    modifier(type, id, ligneLocale);
                    std::optional<RefusEcritures> refus;
                    if (issue == IssueEnvoi::refusee)
                        refus.emplace(boutique, base(), parApi, QStringList{table, table + QStringLiteral("_lang")});

                    const QList<JournalModification> entrees = entreesApresEnvoi(*queue, *workerJournal, type, id);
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
                    // Language 1's text is in no entry: it keeps the shop's value.
                    const ValeursMarqueFournisseur apres = aLaBoutique(type, id, parApi);
                    if (prise)
                        EXPECT_EQ(apres, (ValeursMarqueFournisseur{QStringLiteral("Neu"), QStringLiteral("Texte neu"),
                                                                    avant.texte1}));
                    else
                        EXPECT_EQ(apres, avant);
                }
            }
        }
    }
}

} // namespace
} // namespace tests
