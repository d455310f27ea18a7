// The global search field on the real local store, driven by keys and clicks: categories
// before products with their limits, the options (categories only, exact match), Down and Up
// wrapping, opening a hit through the navigation forwarders, Escape, a query of spaces, no
// current server, a failing search, the shop and language whose names are searched, "%" and
// "_" typed as themselves, and the banner's full synchronisation from the shop double.
#include "presentation/widgets/recherche/champ_recherche_globale.h"

#include "fixture_statut.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/recherche/helper_recherche_globale.h"
#include "services/utils/service_navigation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tests {
namespace {

using namespace std::chrono_literals;

// Drives the global search field in a real window over the local store and reads back its results,
// panels, selection and notices. A test usually connects a server, fills the store, opens the
// field and then searches by typed keys, in that order, because the search reads the current
// server and the store at the time it runs. Opening a hit goes through two navigation singletons,
// which the setup points at lists of the fixture. Whether the local catalogue is marked as loaded
// decides if the panel also shows its synchronisation banner, so tests set or remove that mark on
// purpose.
class RechercheGlobaleTest : public StatutTest {
protected:
    void SetUp() override
    {
        StatutTest::SetUp();
        // The callback records instead of opening a page. A hit opened without a category is
        // stored with -1, so the pair tells "no category" from a real one.
        ServiceNavigationProduit::instance().definirCallback([this](qint64 id, std::optional<qint64> categorie) -> QCoro::Task<> {
            produitsOuverts.append({id, categorie.value_or(-1)});
            co_return;
        });
        ServiceNavigationCategorie::instance().definirCallback([this](qint64 id) -> QCoro::Task<> {
            categoriesOuvertes.append(id);
            co_return;
        });
    }
    void TearDown() override
    {
        // The callbacks hold this fixture and sit in singletons that outlive it, so they are
        // emptied before the rest is taken down. Otherwise a later navigation would write into a
        // destroyed test.
        ServiceNavigationProduit::instance().definirCallback({});
        ServiceNavigationCategorie::instance().definirCallback({});
        StatutTest::TearDown();
    }

    // 25 categories "Tasses 01"… and "Assiettes" (3); 300 products "Tasse 001"… alternately in
    // category 10 and 3, product 2 with an image, product 5 without a reference.
    void catalogueLocal()
    {
        const auto base = env.worker->database();
        // Writes the category row, then its name for shop 1 and language 1. Both inserts are
        // awaited, so the rows are there before the next step.
        const auto categorie = [&](qint64 id, const QString& nom) {
            attendre(base->executer(QStringLiteral("INSERT INTO ps_category (id_category, id_parent, date_add, date_upd) "
                                                   "VALUES (?, 2, '2025-01-01', '2025-01-01')"),
                                    {id}));
            attendre(base->executer(QStringLiteral("INSERT INTO ps_category_lang (id_category, id_shop, id_lang, name, "
                                                   "link_rewrite) VALUES (?, 1, 1, ?, 'c')"),
                                    {id, nom}));
        };
        categorie(3, QStringLiteral("Assiettes"));
        // Ids start at 10: i = 1 gives id 10 "Tasses 01", i = 7 gives 16 "Tasses 07" and i = 25
        // gives 34 "Tasses 25". The zero padding makes the order of names the same as the order of
        // ids.
        for (int i = 1; i <= 25; ++i)
            categorie(9 + i, QStringLiteral("Tasses %1").arg(i, 2, 10, QLatin1Char('0')));
        QList<Produit> produits;
        for (qint64 id = 1; id <= 300; ++id) {
            Produit p;
            p.idProduit = id;
            // Padded to three digits, so product 50 is "Tasse 050" and sorting by name keeps the
            // order of ids. Without the final "s", a search for "Tasses 07" cannot match a product
            // name.
            p.nom = QStringLiteral("Tasse %1").arg(id, 3, 10, QLatin1Char('0'));
            p.reference = id == 5 ? QString() : QStringLiteral("REF-%1").arg(id);
            p.prix = 5;
            // Odd ids go to category 10 and even ids to 3: product 5 is in "Tasses 01" and product
            // 50 in "Assiettes". The keyboard test counts on both.
            p.idCategorieDefaut = id % 2 ? 10 : 3;
            p.idCategories = {*p.idCategorieDefaut};
            p.dateCreation = DateHeure::local(2025, 1, 1);
            p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = p.nom}};
            produits.append(p);
        }
        // All 300 products go in through one call of the product worker. The image row follows
        // with a direct insert and names product 2 alone, so that a single row of the results can
        // show an image.
        attendre(workerProduits->sauvegarderProduits(produits));
        attendre(base->executer(QStringLiteral("INSERT INTO ps_image (id_image, id_product, position, cover) VALUES (40, 2, 1, 1)")));
    }

    // Puts the field in a band 40 pixels high under an empty widget that takes the remaining
    // height. The window owns it all through the layouts and deletes it in the teardown, so a test
    // must not delete the field itself.
    void ouvrirChamp()
    {
        champ = new ChampRechercheGlobale;
        auto* bande = new QWidget;
        bande->setFixedHeight(40);
        auto* rangee = new QHBoxLayout(bande);
        rangee->addStretch();
        rangee->addWidget(champ);
        rangee->addSpacing(120);
        ouvrirFenetre({new QWidget, bande});
    }

    // Types the query and presses Enter; waits for the search to end.
    void chercher(const QString& texte)
    {
        QLineEdit* ligne = champ->champTexte();
        // The old query is removed first, since the keys would otherwise be added to it. Keys are
        // used rather than setting the text, so the field receives what it gets from a user.
        ligne->setFocus();
        ligne->clear();
        QTest::keyClicks(ligne, texte);
        QTest::keyClick(ligne, Qt::Key_Return);
        // A search that is already over, or that never starts as with a query of spaces, passes at
        // once. A failed assertion here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(attendreQue([&] { return !champ->rechercheEnCours(); }));
        // Handles what the end of the search left in the event queue before the caller looks at
        // the panel.
        QApplication::processEvents();
    }
    // The key is sent straight to the text field, whichever widget has the focus.
    void touche(Qt::Key k) { QTest::keyClick(champ->champTexte(), k); }
    QStringList noms() const
    {
        QStringList n;
        for (const ResultatRecherche& r : champ->resultats())
            n.append(r.nom);
        return n;
    }
    int nombre(TypeResultatRecherche type) const
    {
        return static_cast<int>(std::count_if(champ->resultats().cbegin(), champ->resultats().cend(),
                                              [&](const ResultatRecherche& r) { return r.type == type; }));
    }
    // Each call toggles the option: the first call with "nom" turns it off and the next turns it
    // on again. The options panel is opened only when there is none, so calls in a row work on the
    // same one.
    void cocher(const QString& option)
    {
        if (!champ->panneauOptions())
            QTest::mouseClick(champ->boutonOptions(), Qt::LeftButton);
        ASSERT_NE(champ->panneauOptions(), nullptr);
        QTest::mouseClick(champ->panneauOptions()->findChild<QCheckBox*>("optionRecherche_" + option), Qt::LeftButton,
                          {}, QPoint(8, 18));
    }

    // Owned by the window once shown, and therefore dangling after the teardown.
    ChampRechercheGlobale* champ = nullptr;
    // Pairs of product id and category id, in the order of opening.
    QList<QPair<qint64, qint64>> produitsOuverts;
    QList<qint64> categoriesOuvertes;
};

// Checks the limits, the content of the rows, the wrapping selection and the opening of hits in
// one pass over the same catalogue. The catalogue is marked as loaded beforehand, which is why no
// banner is expected.
TEST_F(RechercheGlobaleTest, LesCategoriesPuisLesProduitsSeParcourentAuClavier)
{
    connecter(MethodeOperation::api);
    catalogueLocal();
    attendre(HelperRechercheGlobale::marquerCatalogueCharge());
    ouvrirChamp();

    chercher(QStringLiteral("tasse"));
    ASSERT_NE(champ->panneauResultats(), nullptr);
    // 25 categories and 300 products match, but the lists stop at 20 and 50, hence 70. The
    // lower-case query also shows that case is ignored.
    ASSERT_EQ(champ->resultats().size(), 70);
    EXPECT_EQ(nombre(TypeResultatRecherche::categorie), 20);
    EXPECT_EQ(champ->resultats().at(0).nom, "Tasses 01");
    EXPECT_EQ(champ->resultats().at(19).nom, "Tasses 20");
    // Categories fill indexes 0 to 19, so product n stands at index 19 + n: product 1 at 20,
    // product 50 at 69.
    EXPECT_EQ(champ->resultats().at(20).nom, "Tasse 001");
    EXPECT_EQ(champ->resultats().at(69).nom, "Tasse 050");
    EXPECT_FALSE(champ->bandeauAffiche());
    EXPECT_EQ(champ->panneauResultats()->findChild<QLabel*>("compteResultatsRecherche")->text(),
              traduire("recherche.resultats_count", {{"count", 70}}));
    // The focus has to stay in the text field, since the arrows and Enter are handled from there.
    EXPECT_EQ(QApplication::focusWidget(), champ->champTexte());

    // The rows: an image only for product 2; no " • " without a reference.
    const QList<QFrame*> lignes = champ->panneauResultats()->findChildren<QFrame*>("ligneResultatRecherche");
    // Rows follow the order of the results, so index 21 is product 2, 22 is product 3 and 24 is
    // product 5.
    ASSERT_EQ(lignes.size(), 70);
    EXPECT_NE(lignes.at(21)->findChild<QLabel*>("iconeImage"), nullptr);
    EXPECT_NE(lignes.at(22)->findChild<QLabel*>("iconeSansImage"), nullptr);
    EXPECT_NE(lignes.at(0)->findChild<QLabel*>("iconeCategorie"), nullptr);
    EXPECT_EQ(champ->resultats().at(24).id, 5);
    // Product 5 has no reference, so its detail is the category name alone. Product 2 has both,
    // joined by the bullet.
    EXPECT_EQ(lignes.at(24)->findChild<QLabel*>("detailResultat")->toolTip(), "Tasses 01");
    EXPECT_EQ(lignes.at(21)->findChild<QLabel*>("detailResultat")->toolTip(), "REF-2 • Assiettes");

    // Up from nothing goes to the last; Down from the last wraps to the first.
    touche(Qt::Key_Up);
    EXPECT_EQ(champ->indexSelectionne(), 69);
    touche(Qt::Key_Down);
    EXPECT_EQ(champ->indexSelectionne(), 0);
    // Wrapping works the other way too: Up from index 0 returns to 69, which is "Tasse 050".
    touche(Qt::Key_Up);
    EXPECT_EQ(champ->indexSelectionne(), 69);
    // With a row selected, Enter opens it instead of searching again. Product 50 has an even id,
    // so category 3 comes with it; the panel then closes and the query is emptied.
    touche(Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return produitsOuverts.size() == 1; }));
    EXPECT_EQ(produitsOuverts.first(), (QPair<qint64, qint64>{50, 3}));
    EXPECT_EQ(champ->panneauResultats(), nullptr);
    EXPECT_TRUE(champ->champTexte()->text().isEmpty());

    // A category hit opens its category.
    chercher(QStringLiteral("Tasses 07"));
    // One hit only, so a single Down selects it. Its id is 9 + 7 = 16. The keypad's Enter is used
    // here, where the product was opened with Return.
    ASSERT_EQ(noms(), QStringList{"Tasses 07"});
    touche(Qt::Key_Down);
    touche(Qt::Key_Enter);
    ASSERT_TRUE(attendreQue([&] { return categoriesOuvertes.size() == 1; }));
    EXPECT_EQ(categoriesOuvertes.first(), 16);

    // Escape closes; a query of spaces closes and empties.
    chercher(QStringLiteral("Tasse 2"));
    ASSERT_NE(champ->panneauResultats(), nullptr);
    touche(Qt::Key_Escape);
    EXPECT_EQ(champ->panneauResultats(), nullptr);
    // Opens the panel again, so that the query of spaces has results to remove.
    chercher(QStringLiteral("Tasse 2"));
    chercher(QStringLiteral("   "));
    EXPECT_EQ(champ->panneauResultats(), nullptr);
    EXPECT_TRUE(champ->resultats().isEmpty());
}

// Checks that the options act on the next search only. The boxes start ticked for names,
// references and categories, and the exact match starts unticked.
TEST_F(RechercheGlobaleTest, LesOptionsLimitentLaRechercheSansLaRelancer)
{
    connecter(MethodeOperation::api);
    catalogueLocal();
    attendre(HelperRechercheGlobale::marquerCatalogueCharge());
    // Every shop selected (0): category names are searched in the first shop's.
    env.configuration->idBoutiqueSelectionnee = 0;
    ouvrirChamp();
    chercher(QStringLiteral("Tasse 01"));
    // A copy, so that it can be compared with the list after the options have changed.
    const QList<ResultatRecherche> avant = champ->resultats();

    // Categories only: unticking does not search again.
    cocher("nom");
    cocher("reference");
    EXPECT_EQ(champ->resultats(), avant);
    // Escape is sent to a box inside the options panel and closes that panel. Its disappearance is
    // waited for, as it may come after the key has been handled.
    QTest::keyClick(champ->panneauOptions()->findChild<QCheckBox*>("optionRecherche_nom"), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return champ->panneauOptions() == nullptr; }));
    chercher(QStringLiteral("Tasse"));
    // The limit of 20 categories stays the same when products are left out; free places are not
    // given to further categories.
    EXPECT_EQ(champ->resultats().size(), 20);
    EXPECT_EQ(nombre(TypeResultatRecherche::produit), 0);

    // Nothing ticked: nothing found.
    cocher("categorie");
    chercher(QStringLiteral("Tasse"));
    EXPECT_TRUE(champ->resultats().isEmpty());
    // An empty result keeps the panel open with its note, whereas a query of spaces closes it.
    ASSERT_NE(champ->panneauResultats(), nullptr);
    EXPECT_NE(champ->panneauResultats()->findChild<QLabel*>("aucunResultatRecherche"), nullptr);

    // Exact match on the name: the whole name only.
    cocher("nom");
    // Categories are still unticked, so only product names are compared. "Tasse 007" is one whole
    // name; "Tasse" is only the start of many and finds nothing.
    cocher("recherche_exacte");
    chercher(QStringLiteral("Tasse 007"));
    EXPECT_EQ(noms(), QStringList{"Tasse 007"});
    chercher(QStringLiteral("Tasse"));
    EXPECT_TRUE(champ->resultats().isEmpty());
}

// Covers two ways a search ends early: no server is connected, then a service is missing. The
// store is filled first, so an empty list cannot be explained by a lack of products.
TEST_F(RechercheGlobaleTest, SansServeurActuelOuSurEchecLaRoueSArrete)
{
    catalogueLocal();
    ouvrirChamp();
    // Spaces only: no server read, so no notice either.
    chercher(QStringLiteral("   "));
    // The search helper returns at once for spaces, so a notice that came late is given time to
    // appear. The recorder looks every 5 ms.
    patienter(100ms);
    EXPECT_TRUE(notices.isEmpty());
    chercher(QStringLiteral("Tasse"));
    EXPECT_TRUE(noticeVue(traduire("erreurs.aucun_serveur_connecte")));
    EXPECT_FALSE(champ->rechercheEnCours());
    EXPECT_EQ(champ->panneauResultats(), nullptr);

    // A search that fails (the product store is gone) leaves the spinner off, with a notice.
    connecter(MethodeOperation::api);
    // Removes the notice about the missing server, so that what is found below comes from the next
    // search.
    notices.clear();
    // The field is already open at this point: the search looks the worker up when it runs, and
    // fails for want of it.
    LocalisateurServices::instance().desenregistrer<WorkerProduitSqlite>();
    chercher(QStringLiteral("Tasse"));
    // The general error text with empty details leaves its fixed beginning, which is enough to
    // recognise the notice whatever the cause reported.
    const QString prefixe = traduire("erreurs.erreur_generale", {{"details", ""}}).trimmed();
    EXPECT_TRUE(attendreQue([&] {
        return std::any_of(notices.cbegin(), notices.cend(), [&](const QString& n) { return n.startsWith(prefixe); });
    })) << notices.join(" | ").toStdString();
    EXPECT_FALSE(champ->rechercheEnCours());
}

// Checks which names are searched as the selected shop and language change, and that wildcard
// characters are taken literally. The field is opened once and not rebuilt, so each search has to
// read the current selection.
TEST_F(RechercheGlobaleTest, LesNomsCherchesSontCeuxDeLaBoutiqueEtDeLaLangueChoisiesSansJoker)
{
    connecter(MethodeOperation::api);
    attendre(HelperRechercheGlobale::marquerCatalogueCharge());
    const auto base = env.worker->database();
    const auto categorie = [&](qint64 id, qint64 shop, qint64 langue, const QString& nom) {
        // Category 41 goes through here twice, once per language. The second insert of the same id
        // is ignored and only its name row is added.
        attendre(base->executer(QStringLiteral("INSERT OR IGNORE INTO ps_category (id_category, id_parent, date_add, date_upd) "
                                               "VALUES (?, 2, '2025-01-01', '2025-01-01')"),
                                {id}));
        attendre(base->executer(QStringLiteral("INSERT INTO ps_category_lang (id_category, id_shop, id_lang, name, "
                                               "link_rewrite) VALUES (?, ?, ?, ?, 'c')"),
                                {id, shop, langue, nom}));
    };
    // Named in shop 2 only, as in a shop set without a shop 1.
    categorie(40, 2, 1, QStringLiteral("Vitrine"));
    categorie(41, 1, 1, QStringLiteral("Cuisine"));
    categorie(41, 1, 2, QStringLiteral("Kitchen"));
    // If "%" acted as a wildcard, "50%" would find this name and "Remise 500" alike.
    categorie(42, 1, 1, QStringLiteral("Remise 50%"));
    categorie(43, 1, 1, QStringLiteral("Remise 500"));
    QList<Produit> produits;
    // The same kind of pair for "_": as a wildcard it stands for any one character, and "REF_1"
    // would find "REFX1" too.
    for (const auto& [id, reference] : QList<QPair<qint64, QString>>{{1, "REF_1"}, {2, "REFX1"}, {3, "V-9"}}) {
        Produit p;
        p.idProduit = id;
        p.nom = QStringLiteral("Article %1").arg(id);
        p.reference = reference;
        p.prix = 5;
        p.idCategorieDefaut = 41;
        p.idCategories = {41};
        p.dateCreation = DateHeure::local(2025, 1, 1);
        p.langues = {ProduitLangue{.idProduit = id, .idLangue = 1, .nom = p.nom}};
        produits.append(p);
    }
    attendre(workerProduits->sauvegarderProduits(produits));
    // Moves the name of product 3 to shop 2 and changes it, so shop 1 has no name left for it. The
    // word "vase" can only be found through shop 2.
    attendre(base->executer(QStringLiteral("UPDATE ps_product_lang SET id_shop = 2, name = 'Vase bleu' WHERE id_product = 3")));
    ouvrirChamp();

    // Returns each hit as a letter and an id, such as "c 40" or "p 3", since a category and a
    // product may have the same id.
    const auto trouves = [&](const QString& terme) {
        chercher(terme);
        QStringList t;
        for (const ResultatRecherche& r : champ->resultats())
            t.append(QStringLiteral("%1 %2").arg(r.type == TypeResultatRecherche::categorie ? "c" : "p").arg(r.id));
        return t;
    };
    // Every shop selected: the names of every shop.
    env.configuration->idBoutiqueSelectionnee = 0;
    EXPECT_EQ(trouves(QStringLiteral("vitrine")), QStringList{"c 40"});
    EXPECT_EQ(trouves(QStringLiteral("vase")), QStringList{"p 3"});
    // One shop: its names only.
    env.configuration->idBoutiqueSelectionnee = 1;
    // Category 40 is named in shop 2 only, so it drops out once shop 1 is selected; the name from
    // the other shop is not used in its place.
    EXPECT_EQ(trouves(QStringLiteral("vitrine")), QStringList{});
    EXPECT_EQ(trouves(QStringLiteral("vase")), QStringList{});
    // "%" and "_" find only themselves.
    EXPECT_EQ(trouves(QStringLiteral("REF_1")), QStringList{"p 1"});
    EXPECT_EQ(trouves(QStringLiteral("50%")), QStringList{"c 42"});
    // The selected language's names.
    EXPECT_EQ(trouves(QStringLiteral("kitchen")), QStringList{});
    // Category 41 has a name in both languages. After this change "kitchen" finds it and "cuisine"
    // no longer does, so only the selected language counts.
    env.configuration->sauvegarderLangueSelectionnee(Langue{.idLangue = 2, .nom = QStringLiteral("English"), .active = true});
    EXPECT_EQ(trouves(QStringLiteral("kitchen")), QStringList{"c 41"});
    EXPECT_EQ(trouves(QStringLiteral("cuisine")), QStringList{});
}

// A failed query must not look like a search without hits: a notice appears and the results panel
// stays closed, because its "no result" note would be false.
TEST_F(RechercheGlobaleTest, UneBaseQuiNeRepondPasMontreLErreurPasAucunResultat)
{
    connecter(MethodeOperation::api);
    catalogueLocal();
    attendre(HelperRechercheGlobale::marquerCatalogueCharge());
    ouvrirChamp();
    // Dropped only after the field is open and the catalogue marked, so that the search itself is
    // what meets the missing table.
    attendre(env.worker->database()->executer(QStringLiteral("DROP TABLE ps_category_lang")));
    chercher(QStringLiteral("Tasse"));
    const QString prefixe = traduire("erreurs.erreur_generale", {{"details", ""}}).trimmed();
    EXPECT_TRUE(attendreQue([&] {
        return std::any_of(notices.cbegin(), notices.cend(), [&](const QString& n) { return n.startsWith(prefixe); });
    })) << notices.join(" | ").toStdString();
    EXPECT_EQ(champ->panneauResultats(), nullptr);
    EXPECT_FALSE(champ->rechercheEnCours());
}

// Measures the panel for an empty result in three languages, because text lengths differ. Each
// round looks at both forms: with the banner while the catalogue is not loaded, then with the note
// once it is.
TEST_F(RechercheGlobaleTest, SansResultatLaNoteEtLeBoutonDuBandeauSeVoientEntiersDansChaqueLangue)
{
    connecter(MethodeOperation::api);
    catalogueLocal();
    ouvrirChamp();
    // Whole within the panel, and nothing of the panel over it.
    const auto entier = [&](QWidget* w) {
        QFrame* panneau = champ->panneauResultats();
        // The widget's rectangle in the panel's coordinates, so that it can be compared with the
        // panel and with the list, whatever its direct parent.
        const QRect dans(w->mapTo(panneau, QPoint(0, 0)), w->size());
        // Fails when the panel cuts the widget off, or when the layout has squeezed it below the
        // height it asks for.
        if (!panneau->rect().contains(dans) || w->height() < w->sizeHint().height())
            return false;
        const auto* liste = panneau->findChild<QWidget*>("listeResultatsRecherche");
        // The list may be missing or have no height when there are no results. Otherwise it must
        // not overlap the widget.
        return !liste || liste->height() == 0 || !QRect(liste->mapTo(panneau, QPoint(0, 0)), liste->size()).intersects(dans);
    };
    for (const char* langue : {"fr", "en", "es"}) {
        SCOPED_TRACE(langue);
        Traductions::instance().changerLangue(QString::fromLatin1(langue));
        // The previous round ended with the catalogue marked as loaded. Removing the mark brings
        // the banner back for this language.
        attendre(env.worker->database()->executer(QStringLiteral("DELETE FROM ps_sync_check WHERE entity_type = 'produits_complets'")));
        chercher(QStringLiteral("introuvable"));
        ASSERT_NE(champ->panneauResultats(), nullptr);
        // Leaves the panel time to reach its final size before it is measured.
        QTest::qWait(300);
        auto* texte = champ->panneauResultats()->findChild<QLabel*>("texteBandeauRecherche");
        auto* bouton = champ->panneauResultats()->findChild<QPushButton*>("boutonSynchroniserRecherche");
        ASSERT_TRUE(texte && bouton);
        EXPECT_TRUE(entier(bouton));
        EXPECT_TRUE(entier(texte));
        // The text wraps, so its height must be at least what its present width requires; less
        // would cut the last line.
        EXPECT_GE(texte->height(), texte->heightForWidth(texte->width()));

        attendre(HelperRechercheGlobale::marquerCatalogueCharge());
        chercher(QStringLiteral("introuvable"));
        QTest::qWait(300);
        auto* note = champ->panneauResultats()->findChild<QLabel*>("aucunResultatRecherche");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(entier(note));
        // Wide enough for the whole note on one line.
        EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text()));
    }
    // The translations are shared by the whole program, so the language is put back for the tests
    // that follow.
    Traductions::instance().changerLangue(QStringLiteral("fr"));
}

// The products exist on the shop double only, so the first search finds nothing locally and offers
// the synchronisation. Pressing its button must load them, record the result and search again
// without the user typing.
TEST_F(RechercheGlobaleTest, LeBandeauLanceUneSeuleSynchronisationComplete)
{
    const Serveur serveur = connecter(MethodeOperation::api);
    for (qint64 id = 1; id <= 120; ++id)
        produitBoutique(id, QStringLiteral("Tasse %1").arg(id), id % 2 ? 2 : 3);
    ouvrirChamp();
    chercher(QStringLiteral("Tasse"));
    EXPECT_TRUE(champ->resultats().isEmpty());
    ASSERT_TRUE(champ->bandeauAffiche());
    ASSERT_NE(champ->panneauResultats(), nullptr);
    ASSERT_NE(champ->panneauResultats()->findChild<QWidget*>("bandeauCatalogueIncomplet"), nullptr);

    // Reached by Tab, pressed twice.
    touche(Qt::Key_Tab);
    // The button may be destroyed as soon as it is pressed, when the banner is redrawn. The
    // guarded pointer then becomes null, which is tested before the second press.
    QPointer<QPushButton> bouton = champ->panneauResultats()->findChild<QPushButton*>("boutonSynchroniserRecherche");
    ASSERT_NE(bouton, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), bouton.data());
    QTest::keyClick(bouton, Qt::Key_Space);
    EXPECT_TRUE(champ->synchronisationEnCours());
    if (bouton)
        QTest::keyClick(bouton, Qt::Key_Space);
    // The banner shows its spinner: no button to press any more.
    QPushButton* encore = champ->panneauResultats()->findChild<QPushButton*>("boutonSynchroniserRecherche");
    // Either outcome is accepted: the button is removed or merely hidden.
    EXPECT_TRUE(encore == nullptr || !encore->isVisible());
    ASSERT_TRUE(attendreQue([&] { return !champ->synchronisationEnCours(); }, 30000));

    EXPECT_TRUE(attendre(env.worker->estEntiteVerifiee(QStringLiteral("produits_complets"))));
    // The full mode is expected both in the methods in use and in the server's saved record, so
    // that it is kept after a restart.
    EXPECT_EQ(env.methodes->lireModeRecuperation(), ModeRecuperationDonnees::full);
    EXPECT_EQ(env.lu(serveur.identifiant).modeRecuperation, ModeRecuperationDonnees::full);
    // Searched again: the products are found and the banner is gone.
    EXPECT_FALSE(champ->bandeauAffiche());
    // 120 products match now, cut to the limit of 50.
    EXPECT_EQ(nombre(TypeResultatRecherche::produit), 50);
    EXPECT_EQ(champ->panneauResultats()->findChild<QWidget*>("bandeauCatalogueIncomplet"), nullptr);
}

} // namespace
} // namespace tests
