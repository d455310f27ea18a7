// One rule for features on both roads: an entry becomes `synchronise` only when the shop
// acknowledged a write that carried its value. The language-2 name and the position of a
// feature are edited; the shop takes them, refuses the write, or no longer holds the feature.
#include "services/attributs/fixture_attributs.h"

#include "donnees/workers/api/catalogue/fixture_catalogue.h"
#include "services/data_management/envoi_par_type.h"

#include <optional>

namespace tests {
namespace {

// creer puts the same feature on both sides and aLaBoutique reads either side back as one text, so
// a single expectation serves the API and the database.
class CaracteristiquesEnvoiParTypeTest : public AttributsTest {
protected:
    // The feature "Poids" / "Weight" (position 4, shops 1 and 2) in the local store, and at the
    // shop (double and MariaDB) when `aLaBoutique`.
    void creer(qint64 id, bool aLaBoutique)
    {
        GroupeCaracteristique c;
        c.idCaracteristique = id;
        c.nomCaracteristique = QStringLiteral("Poids");
        c.position = 4;
        c.shopIds = {1, 2};
        c.dateCreation = DateHeure::maintenant();
        c.languesCaracteristique = {CaracteristiqueLangue{.idCaracteristique = id, .idLangue = 1, .nom = QStringLiteral("Poids")},
                                    CaracteristiqueLangue{.idCaracteristique = id, .idLangue = 2, .nom = QStringLiteral("Weight")}};
        // Saved through the worker, not the service, so the creation leaves no journal entry and
        // the two edits of the test stay the sole entries for this id.
        attendre(workerCaracteristiques->sauvegarderCaracteristiques({c}));
        // Stopping here leaves the feature in the local store alone, which is how the test obtains
        // a feature the shop no longer holds.
        if (!aLaBoutique)
            return;
        boutique.ajouterElement(QStringLiteral("product_features"),
                                Ligne{{"id", id}, {"position", 4}, {"name", languesDouble({{1, "Poids"}, {2, "Weight"}})}},
                                {1, 2});
        base().inserer(QStringLiteral("feature"), {{"id_feature", id}, {"position", 4}});
        for (const qint64 langue : {1, 2})
            base().inserer(QStringLiteral("feature_lang"),
                           {{"id_feature", id}, {"id_lang", langue}, {"name", langue == 1 ? "Poids" : "Weight"}});
        for (const qint64 shop : {1, 2})
            base().inserer(QStringLiteral("feature_shop"), {{"id_feature", id}, {"id_shop", shop}});
    }

    // "position|name in language 2|name in language 1" as the shop holds them; empty when it
    // holds no such feature.
    QString aLaBoutique(qint64 id, bool parApi)
    {
        if (parApi) {
            // The pointer is null when the double holds no such feature; the empty text returned
            // then matches what the database branch gives.
            const ElementDoubleBoutique* e = boutique.element(QStringLiteral("product_features"), id);
            if (!e)
                return {};
            const QMap<qint64, QString> noms = e->textes.value(QStringLiteral("name"));
            // A feature fresh from creer reads "4|Weight|Poids".
            return e->champs.valeur("position").toString() + u'|' + noms.value(2) + u'|' + noms.value(1);
        }
        // Both joins are inner ones, so a feature lacking its name in language 1 or 2 gives no row
        // and reads as absent.
        const QList<Ligne> lignes = base().lire(
            QStringLiteral("SELECT f.position, l2.name AS nom2, l1.name AS nom1 FROM ps_feature f "
                           "JOIN ps_feature_lang l2 ON l2.id_feature = f.id_feature AND l2.id_lang = 2 "
                           "JOIN ps_feature_lang l1 ON l1.id_feature = f.id_feature AND l1.id_lang = 1 "
                           "WHERE f.id_feature = ?"),
            {id});
        if (lignes.isEmpty())
            return {};
        const Ligne& l = lignes.first();
        return l.valeur("position").toString() + u'|' + l.valeur("nom2").toString() + u'|' + l.valeur("nom1").toString();
    }
};

TEST_F(CaracteristiquesEnvoiParTypeTest, UneEntreeNEstEnvoyeeQueSiLaBoutiqueAPrisSaValeur)
{
    // Incremented before each use, so the six combinations of method and outcome take ids 61 to 66
    // and none finds the journal entries or shop rows of another.
    qint64 id = 60;
    for (const MethodeOperation methode : {MethodeOperation::api, MethodeOperation::baseDonnees}) {
        const bool parApi = methode == MethodeOperation::api;
        connecter(methode);
        for (const IssueEnvoi issue : {IssueEnvoi::acceptee, IssueEnvoi::refusee, IssueEnvoi::absente}) {
            ++id;
            SCOPED_TRACE(::testing::Message() << nomValeur(methode).toStdString() << ", " << nomIssueEnvoi(issue));
            creer(id, issue != IssueEnvoi::absente);
            // "4|Weight|Poids" when the shop holds the feature, empty when it does not. Comparing
            // with it later also shows that a failed send created nothing.
            const QString avant = aLaBoutique(id, parApi);
            attendre(caracteristiques->modifierCaracteristiqueParChamp(QStringLiteral("name"), id, 2, QStringLiteral("Mass")));
            attendre(caracteristiques->modifierCaracteristiqueParChamp(QStringLiteral("position"), id, std::nullopt,
                                                                       QStringLiteral("7")));
            std::optional<RefusEcritures> refus;
            // The refusal starts after creer, which fills the very tables named here, and after
            // both edits, so it bears on the sending alone.
            if (issue == IssueEnvoi::refusee)
                refus.emplace(boutique, base(), parApi, QStringList{"feature", "feature_lang"});

            const QList<JournalModification> entrees =
                entreesApresEnvoi(*queue, *workerJournal, TypeEntite::caracteristiqueGroupe, id);
            // Lifted before the checks and before the next turn, where creer has to write to the
            // same tables again.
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
            // Once accepted, position 4 becomes 7 and "Weight" becomes "Mass", while "Poids" in
            // language 1 stays. In the other two outcomes the shop's text must not have moved.
            EXPECT_EQ(aLaBoutique(id, parApi), prise ? QStringLiteral("7|Mass|Poids") : avant);
        }
    }
}

} // namespace
} // namespace tests
