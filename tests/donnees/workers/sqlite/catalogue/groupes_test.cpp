// The attribute and feature caches: round trips, shop filters, synchronisation, load markers,
// field edits and deletions on the real schema.
#include "donnees/workers/sqlite/catalogue/fixture_worker_cache.h"
#include "donnees/workers/sqlite/worker_attribut_sqlite.h"
#include "donnees/workers/sqlite/worker_caracteristique_sqlite.h"

namespace {

using tests::attendre;

// Leaves the group id and the display name unset: the save takes the group from the enclosing
// GroupeAttribut, and the read fills in both. A colour of nullopt and an empty string are distinct
// inputs.
ValeurAttribut valeur(qint64 id, qint64 position, std::optional<QString> couleur, QList<ValeurAttributLangue> langues)
{
    ValeurAttribut v;
    v.idValeurAttribut = id;
    v.position = position;
    v.couleur = couleur;
    v.languesValeur = langues;
    return v;
}

// Builds a group with texts in languages 1 and 2. Its own nomGroupe and nomPublicGroupe stay
// unset, since a read derives them from the texts in the language asked for.
GroupeAttribut groupe(qint64 id, QList<qint64> shopIds = {}, QList<ValeurAttribut> valeurs = {})
{
    GroupeAttribut g;
    g.idGroupeAttribut = id;
    g.estGroupeCouleur = true;
    g.typeGroupe = QStringLiteral("color");
    g.positionGroupe = 4;
    g.languesGroupe = {{id, 1, QStringLiteral("Couleur %1").arg(id), QStringLiteral("Teinte")},
                       {id, 2, QStringLiteral("Colour %1").arg(id), QStringLiteral("Hue")}};
    g.valeurs = valeurs;
    g.shopIds = shopIds;
    return g;
}

// A feature value has no position here, unlike an attribute value, so its id gives the reading
// order.
ValeurCaracteristique valeurCaracteristique(qint64 id, bool personnalisee, QList<ValeurCaracteristiqueLangue> langues)
{
    ValeurCaracteristique v;
    v.idValeurCaracteristique = id;
    v.estPersonnalisee = personnalisee;
    v.languesValeur = langues;
    return v;
}

// The feature counterpart of groupe: one name per language and no public name. An empty shop list
// is meaningful, because the save then links the feature to shop 1.
GroupeCaracteristique caracteristique(qint64 id, QList<qint64> shopIds = {}, QList<ValeurCaracteristique> valeurs = {})
{
    GroupeCaracteristique c;
    c.idCaracteristique = id;
    c.position = 2;
    c.languesCaracteristique = {{id, 1, QStringLiteral("Matière %1").arg(id)}, {id, 2, QStringLiteral("Material %1").arg(id)}};
    c.valeurs = valeurs;
    c.shopIds = shopIds;
    return c;
}

// Keeps the order of the read, so that comparing the ids also checks the sort.
QList<qint64> idsGroupes(const QList<GroupeAttribut>& groupes)
{
    QList<qint64> ids;
    for (const auto& g : groupes)
        ids.append(g.idGroupeAttribut);
    return ids;
}

using CacheAttributsTest = tests::WorkerCacheTest<WorkerAttributSqlite>;
using CacheCaracteristiquesTest = tests::WorkerCacheTest<WorkerCaracteristiqueSqlite>;

TEST_F(CacheAttributsTest, SavedGroupsReadBackWithTheirTranslationsValuesAndShops)
{
    // Texts are given with language 2 first, so reading them back as 1 then 2 shows that the read
    // sorts them.
    const auto rouge = valeur(11, 2, QStringLiteral("#ff0000"), {{11, 2, QStringLiteral("Red")}, {11, 1, QStringLiteral("Rouge")}});
    // Position 1 puts this value before 11 despite its higher id, and language 3 is its only text.
    const auto bleu = valeur(12, 1, std::nullopt, {{12, 3, QStringLiteral("Azul")}});
    const auto sansNom = valeur(13, 3, QStringLiteral(""), {});
    attendre(worker->sauvegarderGroupes({groupe(1, {2, 3}, {rouge, bleu, sansNom}), groupe(2)}));

    const auto groupes = attendre(worker->lireGroupes(2));
    ASSERT_EQ(idsGroupes(groupes), (QList<qint64>{1, 2}));
    const GroupeAttribut& g = groupes.first();
    EXPECT_EQ(g.nomGroupe, "Colour 1");
    EXPECT_EQ(g.nomPublicGroupe, "Hue");
    EXPECT_TRUE(g.estGroupeCouleur);
    EXPECT_EQ(g.typeGroupe, "color");
    EXPECT_EQ(g.positionGroupe, 4);
    // The language asked for selects the group's display names only; the full set of translations
    // comes back whatever it is.
    EXPECT_EQ(g.languesGroupe, groupe(1).languesGroupe);
    EXPECT_EQ(g.shopIds, (QList<qint64>{2, 3}));

    // Values by position; a value is named after its lowest-language translation.
    ASSERT_EQ(g.valeurs.size(), 3);
    EXPECT_EQ(g.valeurs[0].idValeurAttribut, 12);
    // Language 2 was asked for and this value has only language 3. Value names ignore the
    // requested language, so "Azul" is used and the name is not left empty.
    EXPECT_EQ(g.valeurs[0].nom, "Azul");
    EXPECT_EQ(g.valeurs[0].couleur, std::nullopt);
    // Language 2 would give "Red"; the lowest language, 1, gives "Rouge".
    EXPECT_EQ(g.valeurs[1].nom, "Rouge");
    EXPECT_EQ(g.valeurs[1].idGroupe, 1);
    EXPECT_EQ(g.valeurs[1].couleur, QStringLiteral("#ff0000"));
    EXPECT_EQ(g.valeurs[1].languesValeur,
              (QList<ValeurAttributLangue>{{11, 1, QStringLiteral("Rouge")}, {11, 2, QStringLiteral("Red")}}));
    EXPECT_EQ(g.valeurs[2].nom, "");
    // An empty colour stays an empty string and does not turn into nullopt, so "no colour" and
    // "blank colour" survive the round trip as two states.
    EXPECT_EQ(g.valeurs[2].couleur, QStringLiteral(""));

    // A group saved without shops is linked to shop 1, and so are its values.
    EXPECT_EQ(groupes[1].shopIds, (QList<qint64>{1}));
    // Value 11 names no shop itself; it receives one link for each shop of its group.
    EXPECT_EQ(compter("ps_attribute_shop", "id_attribute = 11 AND id_shop IN (2, 3)"), 2);

    const auto parId = attendre(worker->lireGroupeParId(1));
    ASSERT_TRUE(parId.has_value());
    // This read takes no language, and the name it gives is the one of language 1.
    EXPECT_EQ(parId->nomGroupe, "Couleur 1");
    EXPECT_FALSE(attendre(worker->lireGroupeParId(99)).has_value());
    EXPECT_EQ(attendre(worker->compterGroupes()), 2);

    // A language without translation reads empty names.
    const auto enLangue5 = attendre(worker->lireGroupes(5));
    // The group is still listed: a language with no text blanks the names but does not filter the
    // groups.
    EXPECT_EQ(enLangue5[1].nomGroupe, "");
    EXPECT_EQ(enLangue5[1].nomPublicGroupe, "");
}

TEST_F(CacheAttributsTest, TheShopFilterAppliesOnlyToANonZeroShopOnceLinksExist)
{
    executer("INSERT INTO ps_attribute_group (id_attribute_group) VALUES (1), (2), (3)");
    // Shop 3 is asked for while the link table is empty, so the filter is not applied and all
    // three groups come back.
    EXPECT_EQ(idsGroupes(attendre(worker->lireGroupes(1, 3))), (QList<qint64>{1, 2, 3}));

    executer("INSERT INTO ps_attribute_group_shop (id_attribute_group, id_shop) VALUES (2, 3), (3, 1)");
    // Group 1 has no link, so it shows only when no filter applies. Shop 7 gets nothing even
    // though it has no link of its own: what switches the filter on is a link of any shop, not one
    // of the shop asked for.
    const struct {
        std::optional<qint64> idShop;
        QList<qint64> attendus;
    } cas[] = {{std::nullopt, {1, 2, 3}}, {0, {1, 2, 3}}, {3, {2}}, {7, {}}};
    // The -1 only labels a failure, to tell "no shop" from shop 0.
    for (const auto& c : cas)
        EXPECT_EQ(idsGroupes(attendre(worker->lireGroupes(1, c.idShop))), c.attendus) << c.idShop.value_or(-1);
}

TEST_F(CacheAttributsTest, SynchronisingKeepsOnlyTheListedGroupsAndValues)
{
    // The id also serves as the position, and each value has exactly one text, so text rows can be
    // counted as values.
    const auto v = [](qint64 id) { return valeur(id, id, std::nullopt, {{id, 1, QStringLiteral("v%1").arg(id)}}); };
    attendre(worker->sauvegarderGroupes({groupe(1, {}, {v(10), v(11)}), groupe(2, {}, {v(20)}), groupe(3)}));
    attendre(worker->marquerGroupesSynchronises({1, 2}));

    // Value 11 goes although its group 1 is kept, and 20 goes with group 2. As soon as the call
    // carries some values, every value it does not list is removed.
    attendre(worker->synchroniserGroupes({groupe(1, {}, {v(10)}), groupe(3)}));
    EXPECT_EQ(colonne("SELECT id_attribute_group FROM ps_attribute_group ORDER BY 1"), (QVariantList{1, 3}));
    EXPECT_EQ(colonne("SELECT id_attribute FROM ps_attribute ORDER BY 1"), (QVariantList{10}));
    EXPECT_EQ(compter("ps_attribute_lang"), 1);
    EXPECT_EQ(compter("ps_attribute_group_lang", "id_attribute_group = 2"), 0);

    // A fetch of groups only (no values) leaves every value in place.
    attendre(worker->synchroniserGroupes({groupe(3)}));
    EXPECT_EQ(compter("ps_attribute"), 1);

    // An empty set empties groups, values and their texts; links and markers stay.
    attendre(worker->synchroniserGroupes({}));
    for (const char* table : {"ps_attribute_group", "ps_attribute_group_lang", "ps_attribute", "ps_attribute_lang"})
        EXPECT_EQ(compter(table), 0) << table;
    EXPECT_GT(compter("ps_attribute_group_shop"), 0);
    // The markers of groups 1 and 2 remain after the groups have gone, so a marker does not prove
    // that its group is stored.
    EXPECT_EQ(compter("ps_attribute_group_sync_status"), 2);
}

TEST_F(CacheAttributsTest, LoadMarkersAnswerFromTheirCounts)
{
    // With no group and no marker, 0 covers 0 and the answer is true. The question about a list of
    // ids answers false for an empty list instead.
    EXPECT_TRUE(attendre(worker->sontTousGroupesSynchronises()));
    EXPECT_FALSE(attendre(worker->sontGroupesSynchronises({})));

    executer("INSERT INTO ps_attribute_group (id_attribute_group) VALUES (1), (2), (3)");
    attendre(worker->marquerGroupesSynchronises({1, 2}));
    // Two markers for three groups.
    EXPECT_FALSE(attendre(worker->sontTousGroupesSynchronises()));
    attendre(worker->marquerGroupesSynchronises({9}));   // a group deleted since still counts
    // Now three markers for three groups, so the answer is true although group 3 itself has none.
    // Only the counts are compared, not the ids.
    EXPECT_TRUE(attendre(worker->sontTousGroupesSynchronises()));

    // The number of markers found is compared with the length of the list. {1, 3} finds one of
    // two, and {1, 1} also finds one marker for two entries, so callers must pass distinct ids.
    const struct {
        QList<qint64> ids;
        bool attendu;
    } cas[] = {{{1, 2}, true}, {{1, 3}, false}, {{1, 1}, false}};
    for (const auto& c : cas)
        EXPECT_EQ(attendre(worker->sontGroupesSynchronises(c.ids)), c.attendu) << c.ids.size();

    const auto marque = requete("SELECT sync_mode, last_sync_timestamp FROM ps_attribute_group_sync_status "
                                "WHERE id_attribute_group = 1");
    EXPECT_EQ(marque.first().valeur("sync_mode").toString(), "lazy");
    EXPECT_GT(marque.first().valeur("last_sync_timestamp").toLongLong(), 1'600'000'000'000LL);

    attendre(worker->demarquerGroupesSynchronises(2));
    // Group 1 keeps its marker; losing the one of group 2 is enough to make the answer false for
    // the pair.
    EXPECT_FALSE(attendre(worker->sontGroupesSynchronises({1, 2})));

    // Without the marker table, reads answer false and writes pass nothing on; each failure is
    // reported as a warning.
    executer("DROP TABLE ps_attribute_group_sync_status");
    EXPECT_FALSE(attendre(worker->sontGroupesSynchronises({1})));
    EXPECT_FALSE(attendre(worker->sontTousGroupesSynchronises()));
    attendre(worker->marquerGroupesSynchronises({1}));
    attendre(worker->demarquerGroupesSynchronises(1));
    // One warning for each of the four calls above: two reads and two writes. None is logged as an
    // error, since a lost marker only means that data will be taken as not loaded.
    EXPECT_EQ(messagesJournal(NiveauDebug::avertissement).size(), 4);
    EXPECT_TRUE(messagesJournal().isEmpty());
}

TEST_F(CacheAttributsTest, LookupsByValueAndTranslationState)
{
    // Three situations: group 1 has a translated value, group 2 a value without text, and group 3
    // no value. All three have names of their own in two languages.
    attendre(worker->sauvegarderGroupes({groupe(1, {}, {valeur(10, 1, std::nullopt, {{10, 1, QStringLiteral("S")}})}),
                                        groupe(2, {}, {valeur(20, 1, std::nullopt, {})}), groupe(3)}));
    // A value whose group id is 0, that is, one attached to no real group.
    executer("INSERT INTO ps_attribute (id_attribute, id_attribute_group) VALUES (30, 0)");

    // The state looked at is that of the values, not of the group's own names, so group 3 counts
    // as untranslated for want of any value. The answer keeps the order of the request.
    EXPECT_EQ(attendre(worker->lireGroupesSansTraductions({3, 1, 2})), (QList<qint64>{3, 2}));
    // Value 30 is left out because its group is 0, and 99 because it is unknown.
    EXPECT_EQ(attendre(worker->lireIdsGroupesDepuisValeursAttributs({10, 20, 30, 99})), (QList<qint64>{1, 2}));
    // The request is filtered in place: order and duplicates are kept, so 99 appears twice.
    EXPECT_EQ(attendre(worker->lireValeursAttributsManquantes({99, 10, 98, 99})), (QList<qint64>{99, 98, 99}));
    EXPECT_TRUE(attendre(worker->lireGroupesSansTraductions({})).isEmpty());
    EXPECT_TRUE(attendre(worker->lireValeursAttributsManquantes({})).isEmpty());

    // Failures answer conservatively: everything missing, nothing known; each is reported.
    EXPECT_TRUE(messagesJournal(NiveauDebug::avertissement).isEmpty());
    executer("DROP TABLE ps_attribute");
    // Every id asked for is reported as missing, so a caller sees values to fetch and not a
    // complete cache.
    EXPECT_EQ(attendre(worker->lireValeursAttributsManquantes({10, 11})), (QList<qint64>{10, 11}));
    EXPECT_EQ(attendre(worker->lireGroupesSansTraductions({1})), (QList<qint64>{1}));
    EXPECT_TRUE(attendre(worker->lireIdsGroupesDepuisValeursAttributs({10})).isEmpty());
    // One warning per failed lookup. The successful calls before the table was dropped had logged
    // none.
    EXPECT_EQ(messagesJournal(NiveauDebug::avertissement).size(), 3);
}

TEST_F(CacheAttributsTest, FieldEditsWriteOneCheckedColumn)
{
    attendre(worker->sauvegarderGroupes({groupe(1, {}, {valeur(10, 1, std::nullopt, {})})}));

    attendre(worker->modifierChampGroupe(1, "position", 9));
    attendre(worker->modifierChampValeur(10, "color", "#00ff00"));
    // Takes the group first and then the language. Group 1 has no text in language 3, so the row
    // is created.
    attendre(worker->modifierChampTraductionGroupe(1, 3, "public_name", "Tono"));
    // Takes the language first and then the value, the reverse of the group call above. Both are
    // integers, so swapping them would compile and write to another row.
    attendre(worker->modifierChampTraductionValeur(3, 10, "name", "Verde"));
    attendre(worker->modifierChampTraductionGroupe(1, 2, "name", "Shade"));

    EXPECT_EQ(colonne("SELECT position FROM ps_attribute_group"), (QVariantList{9}));
    EXPECT_EQ(colonne("SELECT color FROM ps_attribute"), (QVariantList{"#00ff00"}));
    // The row created for language 3 reads "|Tono": its name is an empty string, because a NULL
    // would make the whole joined text NULL.
    EXPECT_EQ(colonne("SELECT name || '|' || public_name FROM ps_attribute_group_lang ORDER BY id_lang"),
              (QVariantList{"Couleur 1|Teinte", "Shade|Hue", "|Tono"}));
    EXPECT_EQ(colonne("SELECT name FROM ps_attribute_lang WHERE id_lang = 3"), (QVariantList{"Verde"}));

    // A column name that is not one of the table's never reaches a statement.
    for (const char* colonneRefusee : {"nom", "position = 0 --", "name\" = 'x' --", ""}) {
        EXPECT_THROW(attendre(worker->modifierChampGroupe(1, colonneRefusee, 0)), ErreurSimple) << colonneRefusee;
        // Language 7 has no row for value 10, and an accepted edit would create one. The count
        // after the loop checks that a refusal leaves no such row behind.
        EXPECT_THROW(attendre(worker->modifierChampTraductionValeur(7, 10, colonneRefusee, "x")), ErreurSimple);
    }
    EXPECT_EQ(compter("ps_attribute_lang", "id_lang = 7"), 0);

    // Nor does a key column: it would move the row onto another group, value or language.
    EXPECT_THROW(attendre(worker->modifierChampGroupe(1, "id_attribute_group", 5)), ErreurSimple);
    EXPECT_THROW(attendre(worker->modifierChampValeur(10, "id_attribute", 11)), ErreurSimple);
    // The language is part of what identifies a translation row, so it is refused like the ids.
    EXPECT_THROW(attendre(worker->modifierChampTraductionGroupe(1, 2, "id_lang", "5")), ErreurSimple);
    EXPECT_THROW(attendre(worker->modifierChampTraductionValeur(3, 10, "id_attribute", "11")), ErreurSimple);
    EXPECT_EQ(colonne("SELECT id_attribute_group || ':' || id_attribute FROM ps_attribute"), (QVariantList{"1:10"}));
    EXPECT_EQ(colonne("SELECT id_lang FROM ps_attribute_group_lang ORDER BY id_lang"), (QVariantList{1, 2, 3}));
}

TEST_F(CacheAttributsTest, ShopLinkReplacementsAreAllOrNothing)
{
    attendre(worker->sauvegarderGroupes({groupe(1, {1, 2})}));

    // Replaces the whole list: 1 and 2 are gone, not merged with 4 and 5.
    attendre(worker->modifierShopIdsGroupe(1, {4, 5}));
    EXPECT_EQ(colonne("SELECT id_shop FROM ps_attribute_group_shop ORDER BY 1"), (QVariantList{4, 5}));

    // A shop listed twice fails on the key: the former links stay whole.
    EXPECT_ANY_THROW(attendre(worker->modifierShopIdsGroupe(1, {6, 6})));
    EXPECT_EQ(colonne("SELECT id_shop FROM ps_attribute_group_shop ORDER BY 1"), (QVariantList{4, 5}));

    // Whole-table replacements: empty changes nothing, a failure is logged and keeps the table.
    attendre(worker->synchroniserAttributeGroupShop({}));
    EXPECT_EQ(compter("ps_attribute_group_shop"), 2);
    attendre(worker->synchroniserAttributeGroupShop({Ligne{{"id_attribute_group", 1}, {"id_shop", 8}},
                                                    Ligne{{"id_shop", 9}}}));
    // The second row has no group and fails. Had the first been kept after the table was cleared,
    // the count would be 1 and not 2.
    EXPECT_EQ(compter("ps_attribute_group_shop"), 2);
    // Only the whole-table replacement is in the error log. The repeated shop earlier reached the
    // caller as an exception and left no error here.
    ASSERT_EQ(messagesJournal().size(), 1);
    EXPECT_TRUE(messagesJournal().first().contains("attribute_group_shop: ")) << messagesJournal().first().toStdString();

    // No value 3 is stored, and its link is accepted all the same: link rows can be written before
    // the values they refer to.
    attendre(worker->synchroniserAttributeShop({Ligne{{"id_attribute", 3}, {"id_shop", 2}}}));
    EXPECT_EQ(colonne("SELECT id_attribute || '-' || id_shop FROM ps_attribute_shop"), (QVariantList{"3-2"}));
}

TEST_F(CacheAttributsTest, DeletionsTakeValuesAndTextsButLeaveLinksAndMarkers)
{
    const auto v = [](qint64 id) { return valeur(id, id, std::nullopt, {{id, 1, QStringLiteral("v")}}); };
    attendre(worker->sauvegarderGroupes({groupe(1, {}, {v(10), v(11)}), groupe(2, {}, {v(20), v(21)})}));
    attendre(worker->marquerGroupesSynchronises({1}));

    attendre(worker->supprimerValeurs({21}));
    EXPECT_EQ(compter("ps_attribute", "id_attribute = 21"), 0);
    EXPECT_EQ(compter("ps_attribute_lang", "id_attribute = 21"), 0);

    // Values 10 and 11 and the texts go with their group. Value 21 was deleted on its own just
    // before, which leaves 20.
    attendre(worker->supprimerGroupes({1}));
    EXPECT_EQ(colonne("SELECT id_attribute FROM ps_attribute"), (QVariantList{20}));
    EXPECT_EQ(colonne("SELECT DISTINCT id_attribute_group FROM ps_attribute_group_lang"), (QVariantList{2}));
    // The one link is the default to shop 1, and it outlives the group. Deleting a category, by
    // contrast, removes its links.
    EXPECT_EQ(compter("ps_attribute_group_shop", "id_attribute_group = 1"), 1);
    EXPECT_EQ(compter("ps_attribute_group_sync_status"), 1);

    // The full clearing also takes what the deletions leave behind: the links and the
    // synchronisation markers.
    attendre(worker->viderTout());
    for (const char* table : {"ps_attribute_shop", "ps_attribute_lang", "ps_attribute", "ps_attribute_group_shop",
                              "ps_attribute_group_lang", "ps_attribute_group", "ps_attribute_group_sync_status"})
        EXPECT_EQ(compter(table), 0) << table;
}

TEST_F(CacheAttributsTest, AFailedSaveIsLoggedAndPassedOnAndTheSynchronisationLogsItToo)
{
    // The group and the value have their own tables and could be written; only the value's text
    // fails. The empty group table below shows that the save is one transaction.
    executer("DROP TABLE ps_attribute_lang");
    const auto g = groupe(1, {}, {valeur(10, 1, std::nullopt, {{10, 1, QStringLiteral("S")}})});
    EXPECT_ANY_THROW(attendre(worker->sauvegarderGroupes({g})));
    EXPECT_EQ(compter("ps_attribute_group"), 0);
    EXPECT_ANY_THROW(attendre(worker->synchroniserGroupes({g})));
    const QStringList erreurs = messagesJournal();
    ASSERT_EQ(erreurs.size(), 3);
    // The first two errors are the same failure of the save, once called directly and once from
    // within the synchronisation. The third is the synchronisation's own message, so one failed
    // synchronisation adds two lines.
    EXPECT_EQ(erreurs[0], erreurs[1]);
    EXPECT_NE(erreurs[1], erreurs[2]);
}

TEST_F(CacheCaracteristiquesTest, FeaturesKeepTheirOwnShopsAndReadBackWithTheirValues)
{
    // Saved as 31 then 30, with texts as language 2 then 1, so neither order of the result can
    // come from the input.
    const auto coton = valeurCaracteristique(31, false, {{31, 2, QStringLiteral("Cotton")}, {31, 1, QStringLiteral("Coton")}});
    const auto libre = valeurCaracteristique(30, true, {{30, 3, QStringLiteral("Fait main")}});
    attendre(worker->sauvegarderCaracteristiques({caracteristique(1, {2, 3}, {coton, libre}), caracteristique(2)}));

    // Each feature is linked to its own shops, shop 1 when it has none.
    EXPECT_EQ(attendre(worker->lireCaracteristiqueParId(1))->shopIds, (QList<qint64>{2, 3}));
    EXPECT_EQ(attendre(worker->lireCaracteristiqueParId(2))->shopIds, (QList<qint64>{1}));
    // Language 2, shop 2. Feature 2 is linked to shop 1 only and is filtered out.
    const auto enShop2 = attendre(worker->lireCaracteristiques(2, 2));
    ASSERT_EQ(enShop2.size(), 1);
    const GroupeCaracteristique& c = enShop2.first();
    EXPECT_EQ(c.idCaracteristique, 1);
    EXPECT_EQ(c.nomCaracteristique, "Material 1");
    EXPECT_EQ(c.position, 2);
    EXPECT_EQ(c.languesCaracteristique, caracteristique(1).languesCaracteristique);

    // Values by id, each named after its lowest-language text.
    ASSERT_EQ(c.valeurs.size(), 2);
    EXPECT_EQ(c.valeurs[0].idValeurCaracteristique, 30);
    EXPECT_TRUE(c.valeurs[0].estPersonnalisee);
    EXPECT_EQ(c.valeurs[0].valeur, "Fait main");
    EXPECT_FALSE(c.valeurs[1].estPersonnalisee);
    // As for attributes, the lowest language names the value: "Coton" is used although language 2
    // was asked for and "Cotton" exists.
    EXPECT_EQ(c.valeurs[1].valeur, "Coton");
    EXPECT_EQ(c.valeurs[1].idCaracteristique, 1);
    EXPECT_EQ(attendre(worker->compterCaracteristiques()), 2);
}

TEST_F(CacheCaracteristiquesTest, TheCustomFlagIsTrueOnlyForOne)
{
    executer("INSERT INTO ps_feature (id_feature) VALUES (1)");
    // The flag is compared with 1 and is not a test for non-zero: 2 reads as false, and so does
    // NULL. The text "1" counts as 1.
    const struct {
        QVariant stocke;
        bool attendu;
    } cas[] = {{1, true}, {"1", true}, {0, false}, {QVariant(), false}, {2, false}};
    qint64 id = 100;
    // Ids rise from 101 in the order of the cases, and values are read by id, so index i of the
    // result below matches case i.
    for (const auto& c : cas)
        executer("INSERT INTO ps_feature_value (id_feature_value, id_feature, custom) VALUES (?, 1, ?)", {++id, c.stocke});
    const auto valeurs = attendre(worker->lireCaracteristiques())[0].valeurs;
    ASSERT_EQ(valeurs.size(), std::size(cas));
    for (size_t i = 0; i < std::size(cas); ++i)
        EXPECT_EQ(valeurs[i].estPersonnalisee, cas[i].attendu) << cas[i].stocke.toString().toStdString();
}

TEST_F(CacheCaracteristiquesTest, SynchronisationEditsAndDeletionsFollowTheAttributeRules)
{
    const auto v = [](qint64 id) { return valeurCaracteristique(id, false, {{id, 1, QStringLiteral("t")}}); };
    attendre(worker->sauvegarderCaracteristiques({caracteristique(1, {}, {v(10)}), caracteristique(2, {}, {v(20)})}));

    // Features without values leave every stored value in place.
    attendre(worker->synchroniserCaracteristiques({caracteristique(1)}));
    EXPECT_EQ(colonne("SELECT id_feature FROM ps_feature"), (QVariantList{1}));
    EXPECT_EQ(compter("ps_feature_value"), 2);
    EXPECT_EQ(compter("ps_feature_value_lang"), 2);

    attendre(worker->modifierChampTraductionCaracteristique(1, 4, "Stoff"));
    // Again the language comes first and the id second, whereas the feature call above takes the
    // id first. Neither takes a column name, since each writes a single fixed text column.
    attendre(worker->modifierChampTraductionValeurCaracteristique(4, 10, "Wolle"));
    attendre(worker->modifierChampValeurCaracteristique(10, "custom", 1));
    EXPECT_EQ(colonne("SELECT name FROM ps_feature_lang WHERE id_lang = 4"), (QVariantList{"Stoff"}));
    EXPECT_EQ(colonne("SELECT value FROM ps_feature_value_lang WHERE id_lang = 4"), (QVariantList{"Wolle"}));
    EXPECT_EQ(colonne("SELECT custom FROM ps_feature_value WHERE id_feature_value = 10"), (QVariantList{1}));
    // "name" is a real column, but of the translation table; the check is made against the columns
    // of the table being edited.
    EXPECT_THROW(attendre(worker->modifierChampCaracteristique(1, "name", "x")), ErreurSimple);

    attendre(worker->modifierShopIdsCaracteristique(1, {5}));
    // Replaces the links of every feature, so shop 5, set just before for feature 1, disappears as
    // well.
    attendre(worker->synchroniserFeatureShop({Ligne{{"id_feature", 1}, {"id_shop", 6}}}));
    EXPECT_EQ(colonne("SELECT id_shop FROM ps_feature_shop"), (QVariantList{6}));

    attendre(worker->marquerCaracteristiquesSynchronisees({1}));
    EXPECT_TRUE(attendre(worker->sontCaracteristiquesSynchronisees({1})));
    EXPECT_TRUE(attendre(worker->sontToutesCaracteristiquesSynchronisees()));
    attendre(worker->supprimerCaracteristiques({1}));
    EXPECT_EQ(compter("ps_feature"), 0);
    // Value 10 goes with feature 1. Value 20 belonged to feature 2, removed earlier by the
    // synchronisation, so deleting feature 1 does not reach it.
    EXPECT_EQ(colonne("SELECT id_feature_value FROM ps_feature_value"), (QVariantList{20}));
    EXPECT_EQ(compter("ps_feature_sync_status"), 1);

    // An empty set sweeps the value tables too, which removes the ownerless value 20. A list of
    // features without values would have kept it.
    attendre(worker->synchroniserCaracteristiques({}));
    EXPECT_EQ(compter("ps_feature_value") + compter("ps_feature_value_lang"), 0);
}

} // namespace
