// One rule for brands and suppliers on both roads: an entry becomes `synchronise` only when
// the shop acknowledged a write that carried its value. Two fields of one entity are edited
// (a plain one and a text of one language); the shop takes them, refuses the write, or no
// longer holds the entity.
#include "fixture_marques.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

namespace tests {
namespace {

enum class IssueEnvoi { acceptee, refusee, absente };

const char* nomIssueEnvoi(IssueEnvoi issue)
{
    switch (issue) {
    case IssueEnvoi::acceptee:
        return "accepted";
    case IssueEnvoi::refusee:
        return "refused";
    case IssueEnvoi::absente:
        return "missing at the shop";
    }
    return "";
}

class EnvoiParTypeTest : public MarquesFournisseursTest {
protected:
    // The entity in the local store, and at the shop of that road unless `aLaBoutique` is false.
    void creer(TypeEntite type, qint64 id, bool parApi, bool aLaBoutique)
    {
        if (type == TypeEntite::marque) {
            if (aLaBoutique) {
                marquePartout(id, QStringLiteral("Acme"));
                return;
            }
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
        Fournisseur f;
        f.idFournisseur = id;
        f.nom = QStringLiteral("Acme");
        f.active = true;
        f.shopIds = {1};
        f.langues = {FournisseurLangue{.idFournisseur = id, .idLangue = 2, .description = QStringLiteral("d2")}};
        attendre(fournisseursLocaux->sauvegarderFournisseurs({f}));
        attendre(fournisseursLocaux->sauvegarderTraductionsFournisseurs(f.langues));
        if (!aLaBoutique)
            return;
        if (parApi) {
            boutique.ajouterElement(QStringLiteral("suppliers"),
                                    Ligne{{"id", id}, {"name", "Acme"}, {"active", "1"},
                                          {"description", languesDouble({{1, "d1"}, {2, "d2"}})}},
                                    {1});
            return;
        }
        base().inserer(QStringLiteral("supplier"), {{"id_supplier", id}, {"name", "Acme"}, {"active", 1},
                                                    {"date_add", "2025-01-01 00:00:00"},
                                                    {"date_upd", "2025-01-01 00:00:00"}});
        for (const qint64 langue : {1, 2})
            base().inserer(QStringLiteral("supplier_lang"), {{"id_supplier", id}, {"id_lang", langue},
                                                             {"description", QStringLiteral("d%1").arg(langue)}});
        base().inserer(QStringLiteral("supplier_shop"), {{"id_supplier", id}, {"id_shop", 1}});
    }

    // The name and the language-2 text (the brand's meta title, the supplier's description),
    // edited through the service.
    void modifier(TypeEntite type, qint64 id)
    {
        if (type == TypeEntite::marque) {
            attendre(marques->modifierMarqueParChamp(QStringLiteral("nom"), std::nullopt, id, QStringLiteral("Neu")));
            attendre(marques->modifierMarqueParChamp(QStringLiteral("metaTitre"), 2, id, QStringLiteral("Texte neu")));
        } else {
            attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("nom"), id, std::nullopt, QStringLiteral("Neu")));
            attendre(fournisseurs->modifierFournisseurParChamp(QStringLiteral("description"), id, 2,
                                                               QStringLiteral("Texte neu")));
        }
    }

    // Every write to that road refused from now on.
    void refuser(TypeEntite type, bool parApi)
    {
        if (parApi) {
            ReponseProgrammee refus;
            refus.condition = [actif = _refusActif](const RequeteRecue& r) {
                return *actif && r.methode == QLatin1String("PUT");
            };
            *_refusActif = true;
            refus.statut = 400;
            refus.corps = "<?xml version=\"1.0\"?><prestashop><errors><error><code><![CDATA[85]]></code>"
                          "<message><![CDATA[Validation error]]></message></error></errors></prestashop>";
            refus.fois = ReponseProgrammee::toujours;
            boutique.programmer(refus);
            return;
        }
        const QString table = type == TypeEntite::marque ? QStringLiteral("manufacturer") : QStringLiteral("supplier");
        for (const QString& suffixe : {QString(), QStringLiteral("_lang")})
            base().executer(QStringLiteral("CREATE TRIGGER refus_%1%2 BEFORE UPDATE ON ps_%1%2 FOR EACH ROW "
                                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'")
                                .arg(table, suffixe));
    }

    // The name and the text as the shop holds them; empty when it holds no such entity.
    QPair<QString, QString> aLaBoutique(TypeEntite type, qint64 id, bool parApi)
    {
        const bool marque = type == TypeEntite::marque;
        const QString texte = marque ? QStringLiteral("meta_title") : QStringLiteral("description");
        if (parApi) {
            const ElementDoubleBoutique* e =
                boutique.element(marque ? QStringLiteral("manufacturers") : QStringLiteral("suppliers"), id);
            if (!e)
                return {};
            return {e->champs.valeur("name").toString(), e->textes.value(texte).value(2)};
        }
        const QString table = marque ? QStringLiteral("manufacturer") : QStringLiteral("supplier");
        const QList<Ligne> lignes = base().lire(QStringLiteral("SELECT b.name, l.%2 AS texte FROM ps_%1 b JOIN ps_%1_lang l "
                                                               "ON l.id_%1 = b.id_%1 AND l.id_lang = 2 WHERE b.id_%1 = ?")
                                                    .arg(table, texte),
                                                {id});
        if (lignes.isEmpty())
            return {};
        return {lignes.first().valeur("name").toString(), lignes.first().valeur("texte").toString()};
    }

    // Lets the queue send, then the entity's entries once none is waiting or being sent.
    QList<JournalModification> envoyer(TypeEntite type, qint64 id)
    {
        queue->traiterModificationsEnAttenteMaintenant();
        QList<JournalModification> entrees;
        QElapsedTimer chrono;
        chrono.start();
        do {
            patienter(std::chrono::milliseconds(50));
            entrees.clear();
            for (const JournalModification& e : toutLeJournal()) {
                if (e.typeEntite == type && e.idEntite == id)
                    entrees.append(e);
            }
        } while (chrono.elapsed() < 8000 && std::any_of(entrees.cbegin(), entrees.cend(), [](const JournalModification& e) {
                     return e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours;
                 }));
        return entrees;
    }

    std::shared_ptr<bool> _refusActif = std::make_shared<bool>(false);
};

TEST_F(EnvoiParTypeTest, UneEntreeNEstEnvoyeeQueSiLaBoutiqueAPrisSaValeur)
{
    qint64 id = 20;
    for (const MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        const bool parApi = methode == MethodeOperation::api;
        connecter(methode);
        for (const TypeEntite type : {TypeEntite::marque, TypeEntite::fournisseur}) {
            for (const IssueEnvoi issue : {IssueEnvoi::acceptee, IssueEnvoi::refusee, IssueEnvoi::absente}) {
                ++id;
                SCOPED_TRACE(::testing::Message() << nomValeur(methode).toStdString() << ", "
                                                  << nomValeur(type).toStdString() << ", " << nomIssueEnvoi(issue));
                creer(type, id, parApi, issue != IssueEnvoi::absente);
                const QPair<QString, QString> avant = aLaBoutique(type, id, parApi);
                modifier(type, id);
                if (issue == IssueEnvoi::refusee)
                    refuser(type, parApi);

                const QList<JournalModification> entrees = envoyer(type, id);
                ASSERT_EQ(entrees.size(), 2);
                const bool prise = issue == IssueEnvoi::acceptee;
                for (const JournalModification& e : entrees) {
                    SCOPED_TRACE(e.champModifie.toStdString());
                    EXPECT_EQ(e.statut, prise ? StatutSynchronisation::synchronise : StatutSynchronisation::echec)
                        << e.messageErreur.value_or(QString()).toStdString();
                    if (!prise)
                        EXPECT_FALSE(e.messageErreur.value_or(QString()).isEmpty());
                }
                const QPair<QString, QString> apres = aLaBoutique(type, id, parApi);
                if (prise)
                    EXPECT_EQ(apres, qMakePair(QStringLiteral("Neu"), QStringLiteral("Texte neu")));
                else
                    EXPECT_EQ(apres, avant);

                *_refusActif = false;
                if (issue == IssueEnvoi::refusee && !parApi) {
                    const QString table = type == TypeEntite::marque ? QStringLiteral("manufacturer") : QStringLiteral("supplier");
                    base().executer(QStringLiteral("DROP TRIGGER refus_%1").arg(table));
                    base().executer(QStringLiteral("DROP TRIGGER refus_%1_lang").arg(table));
                }
            }
        }
    }
}

} // namespace
} // namespace tests
