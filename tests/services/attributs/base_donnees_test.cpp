// Attribute groups and features through the suite's MariaDB database: a group created with its
// shops, a value added to it, journalled changes replayed into the shop's tables, a rollback,
// and a feature value's custom flag and position.
#include "services/attributs/fixture_attributs.h"

#include "config/exceptions.h"

#include <gmock/gmock.h>

namespace tests {
namespace {

// The helpers query the shop's own tables, around the services and the local store, so a name or
// flag they return has really reached MariaDB.
class AttributsBaseDonneesTest : public AttributsTest {
protected:
    // The column name is spliced into the SQL because a placeholder cannot stand for an
    // identifier; pass it literals such as "group_type". The id is bound. The result is text, so a
    // flag of 1 is compared with "1".
    QString champGroupe(qint64 id, const QString& colonne)
    {
        return base().lire(QStringLiteral("SELECT %1 FROM ps_attribute_group WHERE id_attribute_group = ?").arg(colonne),
                           {id})
            .value(0)
            .valeur(colonne)
            .toString();
    }
    QString nomGroupe(qint64 id, qint64 langue)
    {
        return base().lire(QStringLiteral("SELECT name FROM ps_attribute_group_lang WHERE id_attribute_group = ? AND id_lang = ?"),
                           {id, langue})
            .value(0)
            .valeur(QStringLiteral("name"))
            .toString();
    }
};

// The steps build on one another: one group is created, extended, renamed, recoloured and then
// given its old name back, so moving a block changes what the later journal and name checks see.
TEST_F(AttributsBaseDonneesTest, GroupeCreeModifieRejoueEtAnnule)
{
    connecter(MethodeOperation::baseDonnees);

    // Shops 1 and 3 leave a gap, so linking a range of shops, or just the first one, would show.
    // The fixture's local store knows shops 1 and 2, yet the group must keep 3.
    const QList<qint64> boutiques{1, 3};
    const qint64 id = attendre(attributs->ajouterGroupe(false, QStringLiteral("Taille"), QStringLiteral("Taille"), 0,
                                                        QStringLiteral("select"), std::nullopt, boutiques));
    ASSERT_GT(id, 0);
    QStringList liens;
    for (const Ligne& l : base().lire(QStringLiteral("SELECT id_shop FROM ps_attribute_group_shop WHERE id_attribute_group = ? "
                                                     "ORDER BY id_shop"),
                                      {id}))
        liens.append(l.valeur(QStringLiteral("id_shop")).toString());
    EXPECT_EQ(liens, (QStringList{"1", "3"}));
    // The name was given once, without a language; the shop must hold it in language 2 as well,
    // and the check on language 1 further down relies on the same spread.
    EXPECT_EQ(nomGroupe(id, 2), QStringLiteral("Taille"));
    const std::optional<GroupeAttribut> cree = attendre(attributs->lireGroupeAttributParId(id));
    ASSERT_TRUE(cree.has_value());
    EXPECT_EQ(cree->shopIds, boutiques);

    // A value added clears the group's mark, so that the next full read fetches again.
    attendre(workerAttributs->marquerGroupesSynchronises({id}));
    const ServiceAttributs::ValeurAjoutee valeur = attendre(attributs->ajouterValeur(std::nullopt, id, QStringLiteral("S"), 0));
    EXPECT_GT(valeur.idValeur, 0);
    EXPECT_EQ(base().compter(QStringLiteral("attribute")), 1);
    // The mark was set by hand just before the value was added, so a false here comes from
    // ajouterValeur and not from a mark that was never there.
    EXPECT_FALSE(attendre(workerAttributs->sontGroupesSynchronises({id})));
    ASSERT_TRUE(valeur.groupeModifie.has_value());
    // Adding a value hands back a changed group; its links to shops 1 and 3 must survive that
    // rewrite.
    EXPECT_EQ(attendre(attributs->lireGroupeAttributParId(id))->shopIds, boutiques);

    // A name in language 2: written locally, journalled, replayed 300 ms later.
    attendre(attributs->modifierGroupeParChamp(QStringLiteral("name"), id, 2, QStringLiteral("Size")));
    // One entry means that creating the group and adding the value journalled nothing. The
    // assertion also protects first(), which must not be called on an empty list.
    ASSERT_EQ(journal().size(), 1);
    // This holds only inside the queue's 300 ms grouping delay. A wait placed between the change
    // and this line would let the entry move on.
    EXPECT_EQ(journal().first().statut, StatutSynchronisation::enAttente);
    EXPECT_EQ(attendre(attributs->lireGroupeAttributParId(id))->lireNomGroupe(2), QStringLiteral("Size"));
    const JournalModification nom = attendreFinEntree();
    EXPECT_EQ(nom.statut, StatutSynchronisation::synchronise) << nom.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(nomGroupe(id, 2), QStringLiteral("Size"));
    // The change named language 2, so the replay must leave the language 1 row with the name given
    // at creation.
    EXPECT_EQ(nomGroupe(id, 1), QStringLiteral("Taille"));

    // The colour flag also sets the group type, whatever the case of "true".
    struct Cas {
        // The text handed to the service, followed by what is_color_group and group_type must hold
        // at the shop after the replay.
        const char* valeur;
        const char* drapeau;
        const char* type;
    };
    // "TRUE" must give flag 1 and type "color". "0" then gives flag 0 and type "radio": the
    // "select" chosen at creation does not come back.
    for (const Cas& c : {Cas{"TRUE", "1", "color"}, Cas{"0", "0", "radio"}}) {
        attendre(attributs->modifierGroupeParChamp(QStringLiteral("is_color_group"), id, std::nullopt,
                                                   QString::fromLatin1(c.valeur)));
        // The entry is already in the journal when the awaited change returns, so the newest one
        // is this case's and not the finished one of the case before.
        const JournalModification couleur = attendreFinEntree();
        EXPECT_EQ(couleur.statut, StatutSynchronisation::synchronise) << c.valeur;
        EXPECT_EQ(champGroupe(id, QStringLiteral("is_color_group")), QString::fromLatin1(c.drapeau)) << c.valeur;
        EXPECT_EQ(champGroupe(id, QStringLiteral("group_type")), QString::fromLatin1(c.type)) << c.valeur;
    }

    // Undoing the name journals the old one, which the queue writes back.
    std::optional<qint64> idEntreeNom;
    // The colour changes were journalled after the name, so the newest entry is not the one to
    // undo; it is found by its field instead.
    for (const JournalModification& e : attendre(queue->lireModificationsPourRollback())) {
        if (e.champModifie == QLatin1String("name"))
            idEntreeNom = e.id;
    }
    ASSERT_TRUE(idEntreeNom.has_value());
    EXPECT_TRUE(attendre(queue->rollbackModification(*idEntreeNom)));
    const JournalModification restauree = attendreFinEntree();
    // The undo is an entry of its own whose new value is the earlier name: "Size" had replaced
    // "Taille", so "Taille" is what gets sent.
    EXPECT_EQ(restauree.nouvelleValeur, QStringLiteral("Taille"));
    EXPECT_EQ(restauree.statut, StatutSynchronisation::synchronise) << restauree.messageErreur.value_or(QString()).toStdString();
    EXPECT_EQ(nomGroupe(id, 2), QStringLiteral("Taille"));
}

// The group is linked to shops 1 and 2 because the shared scenario selects one or the other before
// changing and before undoing.
TEST_F(AttributsBaseDonneesTest, AnnulationEcriteDansLaBoutiqueDeLaModification)
{
    connecter(MethodeOperation::baseDonnees);
    const qint64 id = attendre(attributs->ajouterGroupe(false, QStringLiteral("Taille"), QStringLiteral("Taille"), 0,
                                                        QStringLiteral("select"), std::nullopt, QList<qint64>{1, 2}));
    ASSERT_GT(id, 0);
    // The lambda reads language 2, the one the scenario edits, straight from MariaDB. It captures
    // id by reference, which is fine as the scenario calls it before returning.
    nomAnnuleDansLaBoutiqueDeLaModification(id, [&] { return nomGroupe(id, 2); });
}

TEST_F(AttributsBaseDonneesTest, ValeurDeCaracteristiquePersonnaliseeEtPosition)
{
    connecter(MethodeOperation::baseDonnees);
    // Feature 3 and its value 30 are written directly at the shop, so no journal entry precedes
    // the changes tested below. The value starts with custom at 0, which makes the later 1 a
    // visible change.
    base().inserer(QStringLiteral("feature"), {{QStringLiteral("id_feature"), 3}, {QStringLiteral("position"), 0}});
    base().inserer(QStringLiteral("feature_lang"), {{QStringLiteral("id_feature"), 3}, {QStringLiteral("id_lang"), 1},
                                                    {QStringLiteral("name"), QStringLiteral("Matière")}});
    base().inserer(QStringLiteral("feature_shop"), {{QStringLiteral("id_feature"), 3}, {QStringLiteral("id_shop"), 1}});
    base().inserer(QStringLiteral("feature_value"),
                   {{QStringLiteral("id_feature_value"), 30}, {QStringLiteral("id_feature"), 3}, {QStringLiteral("custom"), 0}});
    base().inserer(QStringLiteral("feature_value_lang"), {{QStringLiteral("id_feature_value"), 30},
                                                          {QStringLiteral("id_lang"), 1},
                                                          {QStringLiteral("value"), QStringLiteral("Coton")}});
    // This read brings the rows above into the local store, where the changes below find feature 3
    // and value 30 by their ids.
    const QList<GroupeCaracteristique> lues = attendre(caracteristiques->obtenirCaracteristiques());
    ASSERT_EQ(lues.size(), 1);

    // "custom" reaches feature_value.custom.
    attendre(caracteristiques->modifierValeurParChamp(QStringLiteral("custom"), std::nullopt, 30, QStringLiteral("true")));
    const JournalModification personnalisee = attendreFinEntree();
    EXPECT_EQ(personnalisee.statut, StatutSynchronisation::synchronise)
        << personnalisee.messageErreur.value_or(QString()).toStdString();
    // The service received the text "true"; the column must hold the number 1, so a conversion has
    // to happen on the way.
    EXPECT_EQ(base().lire(QStringLiteral("SELECT custom FROM ps_feature_value WHERE id_feature_value = 30"))
                  .value(0).valeur(QStringLiteral("custom")).toInt(),
              1);
    EXPECT_TRUE(attendre(caracteristiques->lireCaracteristiqueParId(3))->valeurs.value(0).estPersonnalisee);

    // A field the database worker refuses fails the entry: it is never marked sent.
    JournalModification refusee;
    // The entry is built by hand and saved through the journal worker, bypassing the feature
    // service, so that the refusal happens during the replay and not when the change is made.
    refusee.typeEntite = TypeEntite::caracteristiqueValeur;
    refusee.idEntite = 30;
    refusee.champModifie = QStringLiteral("couleur");
    refusee.nouvelleValeur = QStringLiteral("bleu");
    refusee.dateModification = DateHeure::maintenant();
    refusee.serveur = QStringLiteral("Boutique A");
    attendre(workerJournal->sauvegarderModification(refusee));
    // Saving through the worker does not tell the queue, and the fixture sets its periodic pass to
    // one hour, so the pass has to be asked for here.
    queue->traiterModificationsEnAttenteMaintenant();
    EXPECT_EQ(attendreFinEntree().statut, StatutSynchronisation::echec);

    // "position" sent for a value moves the feature, not the value.
    const GroupeCaracteristique matiere = *attendre(caracteristiques->lireCaracteristiqueParId(3));
    // Value id 30 is passed along with the feature, which started at position 0; the feature
    // itself must read 5 afterwards. No language is given, as a position has no translation.
    attendre(caracteristiques->modifierEntiteLocalement(matiere, QStringLiteral("position"), std::nullopt,
                                                        QStringLiteral("5"), 30));
    EXPECT_EQ(attendre(caracteristiques->lireCaracteristiqueParId(3))->position, 5);

    // A missing value id gives its translated not-found error and writes nothing.
    const qsizetype entrees = journal().size();
    // 999 matches no value, while 1 is the language. The journal is counted before the call and
    // again after it, so an entry written ahead of the error would be noticed.
    EXPECT_THROW(attendre(caracteristiques->modifierValeurParChamp(QStringLiteral("value"), 1, 999, QStringLiteral("x"))),
                 ErreurSimple);
    EXPECT_EQ(journal().size(), entrees);
}

TEST_F(AttributsBaseDonneesTest, RecuperationDepuisLaBaseAvecLiensEtMarques)
{
    connecter(MethodeOperation::baseDonnees);
    // The rows go straight into the shop's tables, so the local store knows nothing of this group
    // and whatever it holds afterwards came from the fetch.
    base().inserer(QStringLiteral("attribute_group"), {{QStringLiteral("id_attribute_group"), 1},
                                                       {QStringLiteral("is_color_group"), 0},
                                                       {QStringLiteral("group_type"), QStringLiteral("select")},
                                                       {QStringLiteral("position"), 0}});
    // The names differ by language so that reading the wrong row shows. The first pair spells out
    // its type, from which the list takes its element type; the second converts to it.
    for (const auto& [langue, nom] : {std::pair<int, const char*>{1, "Taille"}, {2, "Size"}})
        base().inserer(QStringLiteral("attribute_group_lang"),
                       {{QStringLiteral("id_attribute_group"), 1}, {QStringLiteral("id_lang"), langue},
                        {QStringLiteral("name"), QString::fromUtf8(nom)}, {QStringLiteral("public_name"), QString::fromUtf8(nom)}});
    for (const int shop : {1, 2})
        base().inserer(QStringLiteral("attribute_group_shop"),
                       {{QStringLiteral("id_attribute_group"), 1}, {QStringLiteral("id_shop"), shop}});
    // Value 10 is linked below to shop 1 alone while its group is in shops 1 and 2, so copying the
    // group's links to the value would give a wrong result.
    base().inserer(QStringLiteral("attribute"), {{QStringLiteral("id_attribute"), 10}, {QStringLiteral("id_attribute_group"), 1},
                                                 {QStringLiteral("color"), QStringLiteral("")}, {QStringLiteral("position"), 0}});
    for (const auto& [langue, nom] : {std::pair<int, const char*>{1, "S"}, {2, "Small"}})
        base().inserer(QStringLiteral("attribute_lang"), {{QStringLiteral("id_attribute"), 10}, {QStringLiteral("id_lang"), langue},
                                                          {QStringLiteral("name"), QString::fromUtf8(nom)}});
    base().inserer(QStringLiteral("attribute_shop"), {{QStringLiteral("id_attribute"), 10}, {QStringLiteral("id_shop"), 1}});

    QStringList etapes;
    // Each report becomes one text such as "100 " followed by the step's label. The list is
    // captured by reference and stays in scope for the whole awaited fetch.
    const RappelProgression progression = [&etapes](int pourcentage, const QString& etape) {
        etapes.append(QString::number(pourcentage) + u' ' + etape);
    };
    const QList<GroupeAttribut> groupes = attendre(attributs->recupererDepuisBDD(std::nullopt, progression));

    // Without a language: the language-1 names; the shop's own links of groups and values.
    ASSERT_EQ(groupes.size(), 1);
    EXPECT_EQ(groupes.first().nomGroupe, QStringLiteral("Taille"));
    ASSERT_EQ(groupes.first().valeurs.size(), 1);
    EXPECT_EQ(groupes.first().valeurs.first().nom, QStringLiteral("S"));
    EXPECT_EQ(liensLocaux(QStringLiteral("ps_attribute_group_shop"), QStringLiteral("id_attribute_group")),
              (QStringList{"1:1", "1:2"}));
    // One link, "10:1", proves that the value kept its own shop instead of taking both shops of
    // the group.
    EXPECT_EQ(liensLocaux(QStringLiteral("ps_attribute_shop"), QStringLiteral("id_attribute")), QStringList{"10:1"});
    EXPECT_TRUE(attendre(workerAttributs->sontTousGroupesSynchronises()));
    // Guards the indexed reads below; four is the number of distinct reports that the following
    // checks name.
    ASSERT_GE(etapes.size(), 4);
    EXPECT_EQ(etapes.at(0), QStringLiteral("100 ") + traduire(QStringLiteral("sync_etapes.connexion")));
    EXPECT_EQ(etapes.at(1), QStringLiteral("0 ") + traduire(QStringLiteral("sync_etapes.groupes")));
    // The attributes step is looked up anywhere in the list, as other reports may come between the
    // groups step and the final one.
    EXPECT_TRUE(etapes.contains(QStringLiteral("100 ") + traduire(QStringLiteral("commun.colonnes.attributs"))));
    EXPECT_EQ(etapes.last(), QStringLiteral("100 ") + traduire(QStringLiteral("sync_etapes.termine")));

    // A fetch that finds no group empties the local groups, keeps the shop links, marks nothing.
    base().executer(QStringLiteral("DELETE FROM ps_attribute_lang"));
    // Names, values and groups are deleted but the shop's link tables are not, so the fetch meets
    // links to a group that no longer exists.
    base().executer(QStringLiteral("DELETE FROM ps_attribute"));
    base().executer(QStringLiteral("DELETE FROM ps_attribute_group_lang"));
    base().executer(QStringLiteral("DELETE FROM ps_attribute_group"));
    EXPECT_TRUE(attendre(attributs->recupererDepuisBDD()).isEmpty());
    EXPECT_EQ(attendre(workerAttributs->compterGroupes()), 0);
}

// Going from shops 1 and 2 to 2 and 3 covers the three cases in one change: shop 1 is removed, 2
// is kept and 3 is added.
TEST_F(AttributsBaseDonneesTest, BoutiquesDUneCaracteristiqueRejoueesEnBase)
{
    connecter(MethodeOperation::baseDonnees);
    const QList<qint64> boutiques{1, 2};
    const qint64 id = attendre(caracteristiques->ajouterCaracteristique(QStringLiteral("Matière"), 0, std::nullopt, boutiques));
    ASSERT_GT(id, 0);
    EXPECT_EQ(attendre(caracteristiques->lireCaracteristiqueParId(id))->shopIds, boutiques);

    // The replay unlinks the removed shop and links the added one, in the database.
    attendre(caracteristiques->modifierCaracteristiqueParChamp(QStringLiteral("shopIds"), id, std::nullopt,
                                                               QStringLiteral("2, 3")));
    const JournalModification envoyee = attendreFinEntree();
    // The former list is journalled as "1,2", without a space, although the new one is typed as
    // "2, 3"; the space must not hinder the reading of the ids.
    EXPECT_EQ(envoyee.ancienneValeur, QStringLiteral("1,2"));
    EXPECT_EQ(envoyee.statut, StatutSynchronisation::synchronise) << envoyee.messageErreur.value_or(QString()).toStdString();
    QStringList liens;
    for (const Ligne& l : base().lire(QStringLiteral("SELECT id_shop FROM ps_feature_shop WHERE id_feature = ? ORDER BY id_shop"),
                                      {id}))
        liens.append(l.valeur(QStringLiteral("id_shop")).toString());
    EXPECT_EQ(liens, (QStringList{"2", "3"}));
    // The local store must agree with the shop: the same two ids, read back as numbers.
    EXPECT_EQ(attendre(caracteristiques->lireCaracteristiqueParId(id))->shopIds, (QList<qint64>{2, 3}));
}

} // namespace
} // namespace tests
