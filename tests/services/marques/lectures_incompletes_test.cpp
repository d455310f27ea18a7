// Reads that do not bring the whole collection – a 200 body in none of its forms, a shop failing
// while another answers, or answers holding unusable items (each named in one warning a shop)
// – leave the cached brands, suppliers, countries and supplier addresses as they were and mark
// nothing loaded; a genuine empty answer still empties them.
#include "fixture_marques.h"

#include "donnees/workers/sqlite/worker_sqlite.h"
#include "entites/lecture_valeurs.h"
#include "support/reponses_inutilisables.h"

namespace tests {
namespace {

// Each test first makes sure there is something to lose or to load, then triggers a read through a
// service while the shop double returns a programmed answer. Four tests hand their forced read to
// verifierLecturesIncompletes, which compares row counts before and after. The other two check
// what counts cannot show: that the names-only marker stays unset, and that usable items are saved
// from a partly unusable answer.
class LecturesIncompletesMarquesTest : public MarquesFournisseursTest {
protected:
    // The table name is joined into the SQL as it stands, so pass fixed names only. COUNT(*)
    // without GROUP BY returns one row even for an empty table, which is why first() needs no
    // check.
    qint64 compter(const QString& table)
    {
        const QList<Ligne> lignes = attendre(base_->requete(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
        return lignes.first().valeur(QStringLiteral("n")).toLongLong();
    }

    // Runs a forced read with every kind of incomplete answer of `chemin`, then a genuine
    // empty one: the first leave `tables` as they are, the last empties the first of them.
    // `parBoutique`: the kind is read shop by shop, from shops 1 and 2.
    void verifierLecturesIncompletes(const QString& chemin, const QString& cle, const QStringList& tables,
                                     const std::function<void()>& lireForce, const QString& cleType, bool parBoutique)
    {
        // The shop 2 given here must match the id 2 written into the expected warning further
        // down; change them together.
        const QList<LectureIncomplete> cas = lecturesIncompletes(cle, parBoutique ? std::optional<qint64>(2) : std::nullopt);
        // Counted once, before the first case, and never refreshed: rows lost in one case also
        // show up in the cases after it.
        QList<qint64> avant;
        for (const QString& table : tables)
            avant.append(compter(table));
        // With an empty first table, both the unchanged counts and the final zero would hold
        // without proving anything. ASSERT leaves only this helper, not the test that called it.
        ASSERT_GT(avant.first(), 0);
        for (const LectureIncomplete& c : cas) {
            SCOPED_TRACE(c.nom.toStdString());
            // The returned flag keeps the programmed answer in force. It is cleared after the read
            // so that one case does not answer for the next, or for the empty answer at the end.
            const std::shared_ptr<bool> actif = repondreAuxLectures(boutique, chemin, c);
            // Emptied just before the read, since the checks below expect exactly one matching
            // warning from this read and earlier cases log similar ones.
            env.debug->viderMessages();
            // An exception must not get past this point: the flag still has to be cleared and the
            // tables still have to be compared.
            try {
                lireForce();
            } catch (...) {
                // Every shop failing fails the read; the cache is what matters here.
            }
            *actif = false;
            for (qsizetype i = 0; i < tables.size(); ++i)
                EXPECT_EQ(compter(tables[i]), avant[i]) << tables[i].toStdString();
            if (!c.echoue) {
                // One warning for each shop read, naming it, the kind and the count.
                const QStringList avertissements = env.journal(NiveauDebug::avertissement);
                // A read that is not made shop by shop reports under the single shop given by
                // boutiqueLue(), so one warning is expected instead of two.
                const QStringList boutiques = parBoutique ? QStringList{QStringLiteral("1"), QStringLiteral("2")}
                                                          : QStringList{HelperService::boutiqueLue()};
                // filter() keeps the lines containing the text, so a size of 1 rules out both a
                // missing warning and a repeated one.
                for (const QString& idShop : boutiques)
                    EXPECT_EQ(avertissements.filter(avertissementElementsEcartes(cleType, idShop, c.ecartes)).size(), 1)
                        << avertissements.join(u'\n').toStdString();
            }
            if (c.boutique) {
                // The failing shop and the kind are named.
                const QString prefixe = traduire(QStringLiteral("multiboutique.erreur_recuperation_boutique"),
                                                 {{QStringLiteral("id"), 2},
                                                  {QStringLiteral("type"), HelperService::libelleType(cleType, 2)},
                                                  {QStringLiteral("erreur"), QString()}});
                const QStringList avertissements = env.journal(NiveauDebug::avertissement);
                EXPECT_EQ(avertissements.filter(prefixe).size(), 1) << avertissements.join(u'\n').toStdString();
            }
        }

        // This step has to come last, because it empties the table whose rows the loop above
        // relies on. The read is not wrapped in a try here: a genuine empty answer is a success,
        // so an exception fails the test.
        const std::shared_ptr<bool> vide = repondreAuxLectures(boutique, chemin, 200, QByteArrayLiteral("[]"));
        lireForce();
        *vide = false;
        EXPECT_EQ(compter(tables.first()), 0) << "a genuine empty answer empties the cache";
    }
};

TEST_F(LecturesIncompletesMarquesTest, LesMarquesRestentApresUneLectureIncomplete)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2});
    // One brand in each shop: if the answer of shop 1 alone were taken for the whole collection,
    // Beta and its link and language rows would disappear.
    marquePartout(1, QStringLiteral("Alpha"), {1});
    marquePartout(2, QStringLiteral("Beta"), {2});
    // The argument true forces the read, so each call made by the helper goes to the shop even
    // though the cache is filled.
    const std::function<void()> lire = [this] { attendre(marques->obtenirMarques(true)); };
    verifierLecturesIncompletes(QStringLiteral("/api/manufacturers"), QStringLiteral("manufacturers"),
                                {QStringLiteral("ps_manufacturer"), QStringLiteral("ps_manufacturer_shop"),
                                 QStringLiteral("ps_manufacturer_lang")},
                                lire, QStringLiteral("commun.entites.marque"), true);
}

TEST_F(LecturesIncompletesMarquesTest, DesNomsDeMarquesInutilisablesNeMarquentPasLeChargementFait)
{
    connecter(MethodeOperation::api);
    // The brand is put in the shop only, not in the cache, so the count of 1 at the end can only
    // come from the last load.
    boutique.ajouterElement(QStringLiteral("manufacturers"), Ligne{{"id", 4}, {"name", "Zeta"}, {"active", "1"}}, {1});
    const std::shared_ptr<WorkerSqlite> marqueurs = obtenirInstance<WorkerSqlite>();
    for (const QByteArray& corps : corpsInutilisables(QStringLiteral("manufacturers"))) {
        SCOPED_TRACE(corps.toStdString());
        const std::shared_ptr<bool> actif =
            repondreAuxLectures(boutique, QStringLiteral("/api/manufacturers"), 200, corps);
        // This load is not forced and runs only while its marker is absent, so each pass also
        // relies on the previous body having left the marker unset.
        attendre(marques->chargerNomsSiManquants());
        *actif = false;
        // Marked done, the names would never be asked again.
        EXPECT_FALSE(attendre(marqueurs->estEntiteVerifiee(DescriptionMarques::marqueurMinimal)));
    }
    // With the programmed bodies switched off, the same call now gets the shop's own list and
    // stores brand 4, which shows that the failed attempts did not block later ones.
    attendre(marques->chargerNomsSiManquants());
    EXPECT_EQ(attendre(marquesLocales->compterMarques()), 1);
}

TEST_F(LecturesIncompletesMarquesTest, LesMarquesUtilisablesSontEnregistreesSansElaguerLesAutres)
{
    connecter(MethodeOperation::api);
    // A single cached shop means a single read, hence the single warning expected at the end.
    boutiquesEnCache({1});
    marquePartout(1, QStringLiteral("Alpha"), {1});
    marquePartout(2, QStringLiteral("Beta"), {1});
    // The shop renamed brand 1; its answer lacks brand 2 and holds an item it cannot name.
    boutique.modifierChamp(QStringLiteral("manufacturers"), 1, QStringLiteral("name"), QStringLiteral("Alpha renommée"));
    ReponseProgrammee reponse;
    reponse.condition = [](const RequeteRecue& r) {
        return r.methode == QLatin1String("GET") && r.chemin == QLatin1String("/api/manufacturers");
    };
    // The shop's own answer is rewritten rather than replaced. It holds brands 1 and 2; brand 2 is
    // dropped and an item with id "abc" is added, leaving one usable item and one discarded, the
    // count of 1 in the warning.
    reponse.retoucherCorps = [](const QByteArray& corps) {
        Ligne lu = lireJson(corps).value<Ligne>();
        QVariantList elements;
        for (const QVariant& e : lu.valeur(QStringLiteral("manufacturers")).toList()) {
            if (lecture::entier(e.value<Ligne>().valeur(QStringLiteral("id"))) != 2)
                elements.append(e);
        }
        elements.append(QVariant::fromValue(Ligne{{QStringLiteral("id"), QStringLiteral("abc")}}));
        lu.inserer(QStringLiteral("manufacturers"), elements);
        return ecrireJson(QVariant::fromValue(lu));
    };
    boutique.programmer(reponse);
    env.debug->viderMessages();

    attendre(marques->obtenirMarques(true));

    const std::optional<Marque> alpha = attendre(marquesLocales->lireMarqueParId(1));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->nom, QStringLiteral("Alpha renommée")) << "the usable items are saved";
    // The discarded item could have been brand 2 itself, so its absence from the answer is no
    // proof that the shop deleted it.
    EXPECT_TRUE(attendre(marquesLocales->lireMarqueParId(2))) << "what the answer lacks is not pruned";
    EXPECT_EQ(env.journal(NiveauDebug::avertissement)
                  .filter(avertissementElementsEcartes(QStringLiteral("commun.entites.marque"), QStringLiteral("1"), 1))
                  .size(),
              1);
}

TEST_F(LecturesIncompletesMarquesTest, LesFournisseursRestentApresUneLectureIncomplete)
{
    connecter(MethodeOperation::api);
    boutiquesEnCache({1, 2});
    fournisseurLocal(5, QStringLiteral("Forge"));
    // Sold only in shop 2: what a failing shop 2 would take away.
    Fournisseur atelier;
    atelier.idFournisseur = 6;
    atelier.nom = QStringLiteral("Atelier");
    atelier.active = true;
    atelier.shopIds = {2};
    atelier.dateCreation = DateHeure::maintenant();
    attendre(fournisseursLocaux->sauvegarderFournisseurs({atelier}));
    // The links place supplier 5 in shop 1 and supplier 6 in shop 2, so the link table also has a
    // row to lose for each shop.
    attendre(fournisseursLocaux->sauvegarderAssociationsShop(
        {Ligne{{"id_supplier", 5}, {"id_shop", 1}}, Ligne{{"id_supplier", 6}, {"id_shop", 2}}}));
    boutique.ajouterElement(QStringLiteral("suppliers"), Ligne{{"id", 6}, {"name", "Atelier"}, {"active", "1"}}, {2});
    const std::function<void()> lire = [this] { attendre(fournisseurs->obtenirFournisseurs(true)); };
    verifierLecturesIncompletes(QStringLiteral("/api/suppliers"), QStringLiteral("suppliers"),
                                {QStringLiteral("ps_supplier"), QStringLiteral("ps_supplier_shop")}, lire,
                                QStringLiteral("commun.entites.fournisseur"), true);
}

TEST_F(LecturesIncompletesMarquesTest, LesPaysRestentApresUneReponseInutilisable)
{
    connecter(MethodeOperation::api);
    const std::shared_ptr<ServicePays> pays = obtenirInstance<ServicePays>();
    // The cache is filled by a genuine read through the service, which also proves that the double
    // serves countries before its answers are spoiled.
    ASSERT_GT(attendre(pays->obtenirPays(true)).size(), 0);
    const std::function<void()> lire = [pays] { attendre(pays->obtenirPays(true)); };
    // Countries are not read shop by shop: the last argument is false, so no failing shop is
    // passed on and one warning is expected per case.
    verifierLecturesIncompletes(QStringLiteral("/api/countries"), QStringLiteral("countries"), {QStringLiteral("ps_country")},
                                lire, QStringLiteral("commun.entites.pays"), false);
}

TEST_F(LecturesIncompletesMarquesTest, LesAdressesDesFournisseursRestentApresUneReponseInutilisable)
{
    connecter(MethodeOperation::api);
    // The addresses are written straight into the cache, without any read, so the rows counted by
    // the helper do not depend on what the shop holds.
    attendre(WorkerAdresseSqlite(base_).sauvegarderAdresses(
        {adresseFournisseur(12, 7, QStringLiteral("Lyon")), adresseFournisseur(14, 8, QStringLiteral("Nantes"))}));
    const std::function<void()> lire = [this] { attendre(adresses->obtenirAdresses(true)); };
    verifierLecturesIncompletes(QStringLiteral("/api/addresses"), QStringLiteral("addresses"), {QStringLiteral("ps_address")},
                                lire, QStringLiteral("commun.entites.adresse"), false);
}

} // namespace
} // namespace tests
