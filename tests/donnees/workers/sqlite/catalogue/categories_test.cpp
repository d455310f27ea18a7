// The category cache: list and single reads, search, synchronisation, link tables, edits and
// deletions on the real schema.
#include "donnees/workers/sqlite/catalogue/fixture_worker_cache.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"

namespace {

using tests::attendre;

// The slug and the HTML description derive from the name, so a test can compare a whole text after
// one argument changes: "Accueil boutique 3" gives the slug "accueil-boutique-3" and the
// description "<p>Accueil boutique 3</p>".
CategorieLang texte(qint64 idCategorie, qint64 idLangue, qint64 idShop, const QString& nom)
{
    CategorieLang t;
    t.idCategorie = idCategorie;
    t.idLangue = idLangue;
    t.idShop = idShop;
    t.nom = nom;
    t.urlReecrite = nom.toLower().replace(' ', '-');
    t.description = QStringLiteral("<p>%1</p>").arg(nom);
    t.metaTitre = nom;
    return t;
}

// Fills a category with fixed values apart from its id, parent, left bound and texts, so a test
// states only what it checks.
Categorie categorie(qint64 id, qint64 parent, qint64 nleft, QList<CategorieLang> textes = {})
{
    Categorie c;
    c.idCategorie = id;
    c.idParent = parent;
    c.nleft = nleft;
    // Each category gets the bounds of a leaf, even one that has children: 2 spans 2 to 3 while
    // its child 5, in the deletion test, spans 3 to 4. In these data the bounds therefore give an
    // order but no ancestry; only idParent links a child to its parent.
    c.nright = nleft + 1;
    c.niveauProfondeur = parent == 0 ? 0 : 1;
    c.active = true;
    c.position = 3;
    c.idBoutiqueDefaut = 1;
    c.dateAjout = DateHeure::local(2024, 5, 1, 10, 0, 0);
    c.dateMiseAJour = DateHeure::local(2024, 6, 2, 11, 30, 0);
    c.nombreProduits = 7;
    // Texts are keyed by language alone, so one Categorie cannot carry the same language for two
    // shops. Tests that need this add the second shop's text by another route.
    for (const CategorieLang& t : textes)
        c.traductions.inserer(t.idLangue, t);
    return c;
}

QList<qint64> ids(const QList<Categorie>& categories)
{
    QList<qint64> resultat;
    for (const auto& c : categories)
        resultat.append(c.idCategorie);
    return resultat;
}

class CacheCategoriesTest : public tests::WorkerCacheTest<WorkerCategorieSqlite> {
protected:
    // Home (1) above 2 and 4; 3 has no text at all. Category 2 has texts in two shops.
    void remplir()
    {
        // The left bounds 1, 2, 6 and 4 put category 3 last in tree order although its id comes
        // before 4, so a read sorted by id would not pass for one sorted by the tree.
        attendre(worker->sauvegarderCategories(
            {categorie(1, 0, 1, {texte(1, 1, 1, "Racine")}),
             categorie(2, 1, 2, {texte(2, 1, 1, "Accueil"), texte(2, 2, 1, "Home")}),
             categorie(3, 1, 6), categorie(4, 1, 4, {texte(4, 1, 3, "Jardin")})}));
        // Category 2 already uses language 1 for shop 1 in its own map, so shop 3's text in that
        // language is written through the translation table call. No shop links are created here,
        // which the shop filter checks rely on.
        attendre(worker->synchroniserToutesTraductionsCategories({texte(2, 1, 3, "Accueil boutique 3")}));
    }
};

TEST_F(CacheCategoriesTest, ListReadsFollowTheNestedSetWithShopTextsAndLinks)
{
    remplir();
    // Sets the stored flag on every row, so that a false value in the list below comes from the
    // read and not from the data.
    executer("UPDATE ps_category SET est_developpee = 1");

    // No shop and shop 0 mean the same thing: no filter.
    for (const std::optional<qint64> idShop : {std::optional<qint64>(), std::optional<qint64>(0)}) {
        const auto toutes = attendre(worker->lireCategories(idShop));
        ASSERT_EQ(ids(toutes), (QList<qint64>{1, 2, 4, 3}));
        // Three rows are stored for category 2 (language 1 in shops 1 and 3, language 2 in shop
        // 1), and they come back as two entries.
        EXPECT_EQ(toutes[1].traductions.cles(), (QList<qint64>{1, 2}));   // one shop's text per language
        EXPECT_EQ(toutes[1].traductions.valeur(2).nom, "Home");
        EXPECT_TRUE(toutes[3].traductions.estVide());
        EXPECT_FALSE(toutes[1].estDeveloppee);   // the list does not read the expanded flag
        EXPECT_TRUE(toutes[1].active);
        EXPECT_EQ(toutes[1].dateAjout, DateHeure::local(2024, 5, 1, 10, 0, 0));
        EXPECT_EQ(toutes[1].nombreProduits, 7);
    }

    // Shop 3 while no link exists: every category, with shop 3's texts only.
    const auto shop3 = attendre(worker->lireCategories(3));
    ASSERT_EQ(ids(shop3), (QList<qint64>{1, 2, 4, 3}));
    // Category 1 has a text in shop 1 only. It stays in the list with empty translations: there is
    // no fallback to another shop's text, and a category without text is not dropped.
    EXPECT_TRUE(shop3[0].traductions.estVide());
    EXPECT_EQ(shop3[1].traductions.cles(), (QList<qint64>{1}));
    EXPECT_EQ(shop3[1].traductions.valeur(1).nom, "Accueil boutique 3");
    EXPECT_EQ(shop3[1].traductions.valeur(1).idShop, 3);
    EXPECT_EQ(shop3[2].traductions.valeur(1).nom, "Jardin");

    // Once links exist, only the categories of the shop.
    attendre(worker->sauvegarderAssociationsShop({Ligne{{"id_category", 2}, {"id_shop", 3}},
                                                  Ligne{{"id_category", 2}, {"id_shop", 1}, {"position", 4}},
                                                  Ligne{{"id_category", 4}, {"id_shop", 1}}}));
    EXPECT_EQ(messagesJournal(NiveauDebug::debug).last(), "💾 3 association(s) catégorie-boutique ajoutée(s)");
    const auto liees = attendre(worker->lireCategories(3));
    // Category 4 is linked to shop 1 only, and 1 and 3 have no link at all, so all three leave the
    // list. A single link anywhere in the table is enough to switch the filter on.
    ASSERT_EQ(ids(liees), (QList<qint64>{2}));
    // The filter picks the categories, not the links reported: shop 1 is listed too although shop
    // 3 was asked for.
    EXPECT_EQ(liees[0].shopIds, (QList<qint64>{1, 3}));
    // A link given without a position is stored with 0.
    EXPECT_EQ(colonne("SELECT position FROM ps_category_shop WHERE id_category = 4"), (QVariantList{0}));
}

TEST_F(CacheCategoriesTest, OneCategoryReadsBackAsSavedWithItsShopsAndExpandedFlag)
{
    Categorie c = categorie(5, 2, 8, {texte(5, 2, 1, "Outils"), texte(5, 1, 1, "Outils FR")});
    c.estDeveloppee = true;
    c.estCategorieRacine = true;
    c.urlImageLocale = QStringLiteral("/tmp/5.jpg");
    attendre(worker->sauvegarderCategories({c, categorie(7, 2, 10)}));
    // Compares the whole object, with both flags and the local image path set to values other than
    // those of the helper.
    EXPECT_EQ(attendre(worker->lireCategorieParId(5)), c);

    attendre(worker->modifierShopIdsCategorie(5, {2, 1}));
    // Shops were given as 2, 1 and come back in ascending order.
    EXPECT_EQ(attendre(worker->lireCategorieParId(5))->shopIds, (QList<qint64>{1, 2}));
    EXPECT_FALSE(attendre(worker->lireCategorieParId(99)).has_value());
    // An unknown id is left out without an error, so the result can be shorter than the request
    // and must not be matched to it by index.
    EXPECT_EQ(ids(attendre(worker->lireCategoriesParIds({5, 99, 7}))), (QList<qint64>{5, 7}));
    EXPECT_EQ(attendre(worker->compterCategories()), 2);

    // Failures are logged: a list reads empty, a lost translation table leaves the texts out.
    executer("DROP TABLE ps_category_lang");
    EXPECT_TRUE(attendre(worker->lireCategories()).isEmpty());
    const auto sansTextes = attendre(worker->lireCategorieParId(5));
    ASSERT_TRUE(sansTextes.has_value());
    EXPECT_TRUE(sansTextes->traductions.estVide());
    // One error for each of the two reads above. The list gives up entirely, while the single read
    // still returns the category without its texts.
    EXPECT_EQ(messagesJournal().size(), 2);
    executer("DROP TABLE ps_category");
    EXPECT_FALSE(attendre(worker->lireCategorieParId(5)).has_value());
    EXPECT_EQ(messagesJournal().size(), 3);
    // The count answers 0 when its table is gone and adds no error, so 0 does not prove that the
    // cache is empty.
    EXPECT_EQ(attendre(worker->compterCategories()), 0);
    EXPECT_EQ(messagesJournal().size(), 3);
}

TEST_F(CacheCategoriesTest, SearchMatchesNamesOfTheLanguageAndShopCaseInsensitively)
{
    QList<Categorie> categories{categorie(1, 0, 1, {texte(1, 1, 1, "Accueil")}),
                                categorie(2, 1, 2, {texte(2, 1, 1, "Accueil")}),
                                categorie(3, 1, 4, {texte(3, 1, 1, "Accueil 2")}),
                                categorie(4, 1, 6, {texte(4, 1, 1, "accueil jardin"), texte(4, 2, 1, "garden")}),
                                categorie(5, 1, 8, {texte(5, 1, 1, "Remise 50%")}),
                                categorie(6, 1, 10, {texte(6, 1, 1, "Remise 500")}),
                                categorie(7, 1, 12, {texte(7, 1, 1, "REF_1")}),
                                categorie(8, 1, 14, {texte(8, 1, 1, "REFX1")}),
                                categorie(9, 1, 16, {texte(9, 1, 2, "Vitrine")})};
    // Twenty-five matching names, ids 10 to 34, more than the search returns at once.
    for (qint64 id = 10; id < 35; ++id)
        categories.append(categorie(id, 1, id * 2, {texte(id, 1, 1, QStringLiteral("Produit %1").arg(id))}));
    attendre(worker->sauvegarderCategories(categories));
    // Category 9 now has a name in language 1 for both shop 2 and shop 3, which lets the search
    // over every shop meet it twice.
    executer("INSERT INTO ps_category_lang (id_category, id_shop, id_lang, name, link_rewrite) "
             "VALUES (9, 3, 1, 'Vitrine bis', 'vitrine-bis')");

    // Terms are trimmed, and a blank one finds nothing. Category 1 is also named "Accueil" in shop
    // 1, yet no case expects it: the category without a parent stays out of the results. As a
    // wildcard, "50%" would also match "Remise 500", "REF_1" would match "REFX1", and "accueil_"
    // would match "Accueil 2".
    const struct {
        std::optional<qint64> idShop;
        qint64 idLangue;
        bool exacte;
        QString terme;
        QVariantList attendus;
    } cas[] = {
        {1, 1, false, "   ", {}},
        {1, 1, true, " accueil ", {2}},
        {1, 1, false, "ACCUEIL", {2, 3, 4}},
        {1, 1, false, "garden", {}},
        {1, 2, false, "garden", {4}},
        {1, 1, true, "accueil%", {}},
        // "%" and "_" typed are themselves, never wildcards.
        {1, 1, false, "accueil_", {}},
        {1, 1, false, "50%", {5}},
        {1, 1, false, "REF_1", {7}},
        {2, 1, false, "accueil", {}},
        {2, 1, false, "vitrine", {9}},
        // Every shop: a category once, whichever shops name it.
        {std::nullopt, 1, false, "vitrine", {9}},
        {std::nullopt, 1, false, "accueil", {2, 3, 4}},
    };
    for (const auto& c : cas) {
        QVariantList trouves;
        for (const Ligne& l : attendre(worker->rechercherCategories(c.idShop, c.idLangue, c.exacte, c.terme)))
            trouves.append(l.valeur("id_category"));
        // The lists are compared in order, so the cases fix the order of the rows as well as their
        // ids.
        EXPECT_EQ(trouves, c.attendus) << c.terme.toStdString() << " shop " << c.idShop.value_or(0);
    }
    // Shops 2 and 3 name category 9 differently; the single row carries shop 2's name, not
    // "Vitrine bis".
    EXPECT_EQ(attendre(worker->rechercherCategories(std::nullopt, 1, false, "vitrine")).first().valeur("nom"), "Vitrine");

    const auto produits = attendre(worker->rechercherCategories(1, 1, false, "produit"));
    // Twenty-five names match and the result stops at 20.
    EXPECT_EQ(produits.size(), 20);
    EXPECT_EQ(produits.first().cles(), (QStringList{"id_category", "id_parent", "level_depth", "active", "nom"}));
    EXPECT_EQ(produits.first().valeur("nom").toString(), "Produit 10");

    // A store that cannot answer says so: no row would read as "no result".
    executer("DROP TABLE ps_category_lang");
    // Unlike the list reads, which log and answer empty, the search logs the failure and also
    // passes it on to the caller.
    EXPECT_THROW(attendre(worker->rechercherCategories(1, 1, false, "produit")), std::exception);
    ASSERT_EQ(messagesJournal().size(), 1);
    EXPECT_TRUE(messagesJournal().first().startsWith("❌ Erreur de recherche des catégories: "));
}

TEST_F(CacheCategoriesTest, SynchronisationKeepsOnlyTheListedCategoriesWithTheirTextsAndLinks)
{
    remplir();
    attendre(worker->synchroniserCategoryShop({Ligne{{"id_category", 2}, {"id_shop", 1}},
                                               Ligne{{"id_category", 3}, {"id_shop", 1}, {"position", 2}}}));
    executer("INSERT INTO ps_category_sync_status (id_category, last_sync_timestamp) VALUES (3, 1)");

    // Both categories come without texts. Their stored texts stay, as the next checks show: an
    // empty translation map does not mean that the texts are to be deleted.
    attendre(worker->synchroniserCategories({categorie(1, 0, 1), categorie(2, 1, 2)}));
    EXPECT_EQ(colonne("SELECT id_category FROM ps_category ORDER BY 1"), (QVariantList{1, 2}));
    EXPECT_EQ(colonne("SELECT DISTINCT id_category FROM ps_category_lang ORDER BY 1"), (QVariantList{1, 2}));
    // The link of category 3 goes with it, while the one of category 2 stays although the call
    // says nothing about links.
    EXPECT_EQ(colonne("SELECT id_category FROM ps_category_shop"), (QVariantList{2}));

    // An empty list is taken literally and empties all three tables. The link table's own
    // synchronisation does the opposite and ignores an empty list.
    attendre(worker->synchroniserCategories({}));
    for (const char* table : {"ps_category", "ps_category_lang", "ps_category_shop"})
        EXPECT_EQ(compter(table), 0) << table;
    // The marker of category 3 outlives the category itself.
    EXPECT_EQ(compter("ps_category_sync_status"), 1);
}

TEST_F(CacheCategoriesTest, TheWholeLinkTableIsReplacedOrKeptWhole)
{
    attendre(worker->synchroniserCategoryShop({Ligne{{"id_category", 2}, {"id_shop", 1}}}));
    // An empty set of links changes nothing, so a fetch that brought back no rows cannot wipe the
    // table.
    attendre(worker->synchroniserCategoryShop({}));
    EXPECT_EQ(compter("ps_category_shop"), 1);

    attendre(worker->synchroniserCategoryShop({Ligne{{"id_category", 5}, {"id_shop", 2}, {"position", 6}}}));
    EXPECT_EQ(colonne("SELECT id_category || '-' || id_shop || '-' || position FROM ps_category_shop"),
              (QVariantList{"5-2-6"}));

    // A failing link is logged; the former links stay.
    attendre(worker->synchroniserCategoryShop({Ligne{{"id_category", 6}, {"id_shop", 1}}, Ligne{{"id_shop", 1}}}));
    EXPECT_EQ(compter("ps_category_shop"), 1);
    ASSERT_EQ(messagesJournal().size(), 1);
    EXPECT_TRUE(messagesJournal().first().contains("category_shop: "));
}

TEST_F(CacheCategoriesTest, EditsChangeOneCheckedColumnAndShopListsAtomically)
{
    remplir();
    attendre(worker->modifierChampCategorie(2, "active", 0));
    attendre(worker->modifierChampTraductionCategorie(2, 2, 1, "meta_title", "Maison"));
    // Category 3 has no row for language 4 in shop 1, so this edit creates one instead of updating
    // nothing.
    attendre(worker->modifierChampTraductionCategorie(3, 4, 1, "name", "Sans nom"));
    EXPECT_EQ(colonne("SELECT active FROM ps_category WHERE id_category = 2"), (QVariantList{0}));
    EXPECT_EQ(colonne("SELECT name || '|' || meta_title FROM ps_category_lang WHERE id_category = 2 AND id_lang = 2"),
              (QVariantList{"Home|Maison"}));
    // In SQL, joining with NULL gives NULL, so "Sans nom|||" also proves that the columns not
    // edited hold empty strings and not NULL.
    EXPECT_EQ(colonne("SELECT name || '|' || link_rewrite || '|' || description || '|' || meta_title "
                      "FROM ps_category_lang WHERE id_category = 3"),
              (QVariantList{"Sans nom|||"}));

    // Refused in turn: a field name that is not a column, a fragment of SQL, and a real column
    // name wrapped in quotes. The name must match a column exactly.
    for (const char* refusee : {"nom", "active = 1 WHERE 1 --", "\"active\""}) {
        EXPECT_THROW(attendre(worker->modifierChampCategorie(2, refusee, 1)), ErreurSimple) << refusee;
        EXPECT_THROW(attendre(worker->modifierChampTraductionCategorie(2, 9, 1, refusee, "x")), ErreurSimple);
    }
    // The edit of a translation can create its row, so this checks that the refusal came before
    // the row for language 9 was written.
    EXPECT_EQ(compter("ps_category_lang", "id_lang = 9"), 0);
    // A key column would move the row onto another category or translation.
    const auto categories = requete("SELECT * FROM ps_category ORDER BY id_category");
    const auto traductions = requete("SELECT * FROM ps_category_lang ORDER BY id_category, id_shop, id_lang");
    EXPECT_THROW(attendre(worker->modifierChampCategorie(2, "id_category", 9)), ErreurSimple);
    for (const char* cle : {"id_category", "id_lang", "id_shop"})
        EXPECT_THROW(attendre(worker->modifierChampTraductionCategorie(2, 2, 1, cle, "9")), ErreurSimple) << cle;
    EXPECT_EQ(requete("SELECT * FROM ps_category ORDER BY id_category"), categories);
    EXPECT_EQ(requete("SELECT * FROM ps_category_lang ORDER BY id_category, id_shop, id_lang"), traductions);

    attendre(worker->modifierShopIdsCategorie(2, {1, 3}));
    // The repeated shop breaks the key after the replacement has begun; the removal of shops 1 and
    // 3 is undone with it, and the caller receives the exception.
    EXPECT_ANY_THROW(attendre(worker->modifierShopIdsCategorie(2, {4, 4})));
    EXPECT_EQ(colonne("SELECT id_shop FROM ps_category_shop WHERE id_category = 2 ORDER BY 1"), (QVariantList{1, 3}));
    // Here an empty list is an order to unlink the category from every shop.
    attendre(worker->modifierShopIdsCategorie(2, {}));
    EXPECT_EQ(compter("ps_category_shop"), 0);
}

TEST_F(CacheCategoriesTest, DeletionTakesTheListedCategoriesWithTheirDescendantsAndEmptyingKeepsTheMarkers)
{
    remplir();
    // 5 sits under 2 and 6 under 5, two levels below the category to delete. 6 has the same left
    // bound as 4, so a deletion that went by bounds could not tell them apart.
    attendre(worker->sauvegarderCategories({categorie(5, 2, 3, {texte(5, 1, 1, "Salon")}), categorie(6, 5, 4)}));
    attendre(worker->sauvegarderAssociationsShop({Ligne{{"id_category", 1}, {"id_shop", 1}},
                                                  Ligne{{"id_category", 2}, {"id_shop", 1}},
                                                  Ligne{{"id_category", 6}, {"id_shop", 1}}}));
    executer("INSERT INTO ps_category_sync_status (id_category, last_sync_timestamp) VALUES (1, 1)");

    // Nothing may be deleted for an empty list; the checks below would find 1, 3 or 4 gone.
    attendre(worker->supprimerCategories({}));
    // 2 goes with its child 5 and grandchild 6, as the shop deletes them; its siblings stay.
    attendre(worker->supprimerCategories({2}));
    EXPECT_EQ(colonne("SELECT id_category FROM ps_category ORDER BY 1"), (QVariantList{1, 3, 4}));
    EXPECT_EQ(compter("ps_category_lang", "id_category IN (2, 5, 6)"), 0);
    EXPECT_EQ(colonne("SELECT id_category FROM ps_category_shop"), (QVariantList{1}));
    // Only 1 is named, but 3 and 4 are its children, so the table ends up empty.
    attendre(worker->supprimerCategories({1}));
    EXPECT_EQ(compter("ps_category"), 0);
    EXPECT_EQ(compter("ps_category_shop"), 0);

    attendre(worker->viderTout());
    for (const char* table : {"ps_category", "ps_category_lang", "ps_category_shop"})
        EXPECT_EQ(compter(table), 0) << table;
    // Emptying the category cache keeps the synchronisation markers, whereas the same call on the
    // attribute cache clears its own.
    EXPECT_EQ(compter("ps_category_sync_status"), 1);
}

TEST_F(CacheCategoriesTest, AFailedSaveIsLoggedPassedOnAndKeepsNothing)
{
    executer("DROP TABLE ps_category_lang");
    // Category 1 has no text and could be stored by itself. It is rolled back because the text of
    // category 2 fails in the same save.
    EXPECT_ANY_THROW(attendre(worker->sauvegarderCategories({categorie(1, 0, 1), categorie(2, 1, 2, {texte(2, 1, 1, "A")})})));
    EXPECT_EQ(compter("ps_category"), 0);
    EXPECT_ANY_THROW(attendre(worker->synchroniserCategories({categorie(2, 1, 2, {texte(2, 1, 1, "A")})})));
    // Two failed calls leave three errors, so the number of errors in the log is not the number of
    // failed operations.
    EXPECT_EQ(messagesJournal().size(), 3);
}

} // namespace
