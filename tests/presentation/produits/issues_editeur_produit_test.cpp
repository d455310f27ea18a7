// What the products page makes of the product editor: creations typed in the editor opened
// by Ctrl+N reach the shop double with each its own image; an edit's result becomes the
// product's changes, named as the shop names its fields.
#include "fixture_page_produits.h"

#include "donnees/workers/sqlite/worker_boutique_sqlite.h"
#include "donnees/workers/sqlite/worker_image_type_sqlite.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "services/data_management/service_configuration.h"

#include "presentation/screens/produits/dialog_ajout_produit.h"
#include "presentation/screens/produits/issues_editeur_produit.h"
#include "presentation/widgets/images/zone_image_produit.h"
#include "support/depot_fichiers.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

namespace tests {
namespace {

// Adds to the page fixture what an editor test needs: the service that lists the shop's languages,
// pictures of a known colour, and a creation done with the keyboard alone. creerAuClavier returns
// as soon as the dialog has left the page, not when the product exists; the outcome is read
// afterwards from the recorded states through ajouts() and from the shop double.
class IssuesEditeurProduitTest : public PageProduitsTest {
protected:
    void SetUp() override
    {
        // The parent's set-up comes first, since the registration below takes env.worker and
        // env.debug. The service is in place before a test body opens the page.
        PageProduitsTest::SetUp();
        // The editor's language switch reads the shop's languages through it.
        const std::shared_ptr<BaseSqlite> base = env.worker->database();
        LocalisateurServices::instance().enregistrerSingleton<ServiceConfiguration>(std::make_shared<ServiceConfiguration>(
            env.debug, std::make_shared<WorkerLangueSqlite>(base), std::make_shared<WorkerImageTypeSqlite>(base),
            std::make_shared<WorkerTaxeSqlite>(base), std::make_shared<WorkerBoutiqueSqlite>(base)));
    }

    // A real picture of that colour, as a file.
    QString imageCouleur(const QString& nom, Qt::GlobalColor couleur)
    {
        // One flat colour over the whole picture, so that reading a single pixel later is enough
        // to tell which file was sent.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(couleur);
        const QString chemin = dossier.filePath(nom);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a QString can't do.
        EXPECT_TRUE(image.save(chemin, "PNG"));
        return chemin;
    }

    // Ctrl+N on the page, a name typed, the image dropped on its zone, Enter.
    void creerAuClavier(const QString& nom, const QString& image)
    {
        QWidget* cible = page->findChild<QComboBox*>(QStringLiteral("selecteurFiltreCategorie"));
        cible->setFocus();
        QTest::keyClick(cible, Qt::Key_N, Qt::ControlModifier);
        DialogAjoutProduit* dialogue = nullptr;
        // The assignment inside the condition keeps the pointer found by the last poll, which the
        // following lines use.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialogue = page->findChild<DialogAjoutProduit*>()) != nullptr; }, 3000));
        // Being visible is not enough: the active language depends on the shop's languages, which
        // may arrive after the window does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->isVisible() && dialogue->idLangueActive(); }, 10000));
        auto* champNom = dialogue->findChild<QLineEdit*>(QStringLiteral("nomProduit"));
        // The focus is awaited, never set here, so this also checks that the editor opens with the
        // cursor in the name field.
        ASSERT_TRUE(QTest::qWaitFor([&] { return champNom->hasFocus(); }, 2000));
        QTest::keyClicks(champNom, nom);
        deposerFichiers(dialogue->zoneImage(), {image});
        // The file is checked off the interface's thread before it is taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogue->cheminImage() == image; }, 5000));
        QTest::keyClick(champNom, Qt::Key_Return);
        // A dialog still attached to the page would be the one findChild returns on the next call,
        // and the second creation would type into it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<DialogAjoutProduit*>() == nullptr; }, 2000));
    }

    // Copies the success states out of all those recorded, in the order they were published, so
    // index i is the i-th product created.
    QList<ProduitAjouteAvecSucces> ajouts() const
    {
        QList<ProduitAjouteAvecSucces> liste;
        for (const ProduitsState& e : etats->etats)
            if (const auto* a = std::get_if<ProduitAjouteAvecSucces>(&e))
                liste.append(*a);
        return liste;
    }

    // The folder is deleted with this object. As a member it outlives the dialogs, which matters
    // because a creation carries only the path of its picture, not its content.
    QTemporaryDir dossier;
};

TEST_F(IssuesEditeurProduitTest, DeuxCreationsRapidesGardentChacuneLeurImage)
{
    ouvrir();
    cliquer(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5); }, 10000));
    const QString rouge = imageCouleur(QStringLiteral("rouge.png"), Qt::red);
    const QString bleu = imageCouleur(QStringLiteral("bleu.png"), Qt::blue);
    // Forgets the requests made while opening the page and loading the category, so that the
    // counts below cover the two creations only.
    boutique.viderRequetes();

    // The second one is typed while the first is still being created.
    creerAuClavier(QStringLiteral("Coussin"), rouge);
    creerAuClavier(QStringLiteral("Plaid"), bleu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ajouts().size() == 2; }, 15000));
    const QList<ProduitAjouteAvecSucces> crees = ajouts();
    // The uploads are awaited on their own: a published success state is not taken as proof that
    // the picture has reached the shop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boutique.requetes("/api/images/products").size() == 2; }, 15000));
    // The holder creates in the order asked: the cushion first, then the throw.
    const QList<QColor> couleurs{Qt::red, Qt::blue};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Looked up by the id the holder reported. Swapped pictures would show as a wrong colour,
        // one sent twice to the same product as a size of 2.
        const QMap<qint64, QByteArray> images = boutique.images(QStringLiteral("products"), crees[i].produit.idProduit);
        ASSERT_EQ(images.size(), 1);
        // The shop may encode the picture again: its colour tells which file it was.
        EXPECT_EQ(QImage::fromData(images.first()).pixelColor(4, 4), couleurs[i]);
    }
    // Only POST counts, as products may also be read under this path. Exactly two means that
    // neither creation was sent again.
    int postsProduits = 0;
    for (const RequeteRecue& r : boutique.requetes("/api/products"))
        postsProduits += r.methode == QStringLiteral("POST") ? 1 : 0;
    EXPECT_EQ(postsProduits, 2);
}

// An edited product: Mug, 9.5 without group, stock 5, visibility "catalog", in categories 3 and
// 4 (default 3), in shop 1, with French texts only.
Produit produitEdite()
{
    // The tax group is left unset, which the table of changes below tells apart from group 0.
    Produit p;
    p.idProduit = 12;
    p.prix = 9.5;
    p.stock = 5;
    p.active = true;
    p.disponibleCommande = true;
    p.visibleCatalogue = true;
    p.visibility = QStringLiteral("catalog");
    p.idCategories = {3, 4};
    p.idCategorieDefaut = 3;
    p.shopIds = {1};
    ProduitLangue fr;
    fr.idProduit = 12;
    fr.idLangue = 1;
    fr.nom = QStringLiteral("Mug");
    fr.urlReecrite = QStringLiteral("mug");
    p.langues = {fr};
    return p;
}

// The editor's result for that product as it was, French only.
QVariantMap resultatIntact()
{
    // Each value matches produitEdite, so comparing the two must give no change. The categories
    // come as 4, 3 against 3, 4 in the product, which makes the untouched case depend on order
    // being ignored.
    return {{"nom", "Mug"},
            {"reference", ""},
            {"ean13", ""},
            {"upc", ""},
            {"prix_achat", 0.0},
            {"prix", 9.5},
            {"poids", 0.0},
            {"stock", 5},
            {"active", true},
            {"disponible_commande", true},
            {"visible_catalogue", true},
            {"en_ligne", false},
            {"image_modifiee", false},
            {"chemin_image", QVariant()},
            {"traductions", QVariantList{QVariantMap{{"id_langue", 1}, {"nom", "Mug"}, {"description_courte", ""},
                                                     {"description", ""}, {"url_reecrite", "mug"}, {"meta_titre", ""},
                                                     {"meta_mots_cles", ""}, {"meta_description", ""},
                                                     {"texte_disponible", ""}}}},
            {"categories_ids", QVariantList{4, 3}},
            {"categorie_defaut", 3},
            {"id_tax_rules_group", QVariant()},
            {"boutiques_ids", QVariantList{1}},
            {"id_produit", 12}};
}

// Each case edits a fresh intact result and compares the whole list of changes, so a missing
// change, an extra one or another order fails.
TEST(IssuesEditeurProduit, LesChangementsDUneModification)
{
    struct Cas {
        const char* nom;
        std::function<void(QVariantMap&)> modifier;
        QList<QVariantMap> changements;
    };
    const auto changement = [](const char* champ, QVariant ancienne, QVariant nouvelle) {
        return QVariantMap{{"champ", champ}, {"ancienne", ancienne}, {"nouvelle", nouvelle}};
    };
    // A text change has a fourth key, idLangue. Maps are compared with all their keys, so a plain
    // field must come without it and a text with it.
    const auto texte = [](const char* champ, QString ancienne, QString nouvelle, qint64 langue) {
        return QVariantMap{{"champ", champ}, {"ancienne", ancienne}, {"nouvelle", nouvelle}, {"idLangue", langue}};
    };
    // The editor's keys are not always those of the changes: "stock" comes out as "quantity", and
    // "visible_catalogue" set to false as "visibility" going from "catalog" to "none".
    const QList<Cas> cas{
        {"nothing touched", [](QVariantMap&) {}, {}},
        {"quantity 5 to 7", [](QVariantMap& r) { r["stock"] = 7; }, {changement("quantity", 5, 7)}},
        {"hidden from the catalogue",
         [](QVariantMap& r) { r["visible_catalogue"] = false; },
         {changement("visibility", "catalog", "none")}},
        {"a tax group for a product without one",
         [](QVariantMap& r) { r["id_tax_rules_group"] = 0; },
         {changement("id_tax_rules_group", QVariant(), 0)}},
        {"price and switches, in the table's order",
         [](QVariantMap& r) {
             // Edited as online, price, orderable, but expected as price, orderable, online: the
             // order belongs to construireModifications, and is neither that of the edits nor the
             // alphabetical one of the map's keys.
             r["en_ligne"] = true;
             r["prix"] = 11.0;
             r["disponible_commande"] = false;
         },
         {changement("prix", 9.5, 11.0), changement("available_for_order", true, false),
          changement("online_only", false, true)}},
        {"a French text cleared goes, as the user asked",
         [](QVariantMap& r) {
             // toList() and toMap() return copies, so the edited text has to be put back into the
             // list, and the list into the result.
             QVariantList t = r["traductions"].toList();
             QVariantMap fr = t[0].toMap();
             fr["url_reecrite"] = "";
             t[0] = fr;
             r["traductions"] = t;
         },
         {texte("link_rewrite", "mug", "", 1)}},
        // A language without texts blanks nothing: only what was typed goes.
        {"a second language with a name alone",
         [](QVariantMap& r) {
             // The product has no texts in language 2, so each old value counts as "". Of the
             // eight texts only the name and the URL differ from that, hence two changes.
             QVariantList t = r["traductions"].toList();
             t.append(QVariantMap{{"id_langue", 2}, {"nom", "Mug EN"}, {"description_courte", ""}, {"description", ""},
                                  {"url_reecrite", "mug-en"}, {"meta_titre", ""}, {"meta_mots_cles", ""},
                                  {"meta_description", ""}, {"texte_disponible", ""}});
             r["traductions"] = t;
         },
         {texte("name", "", "Mug EN", 2), texte("link_rewrite", "", "mug-en", 2)}},
        {"an empty second language", [](QVariantMap& r) {
             // Most text keys are absent here, not just empty, and an absent key must not produce
             // a change either.
             QVariantList t = r["traductions"].toList();
             t.append(QVariantMap{{"id_langue", 2}, {"nom", ""}, {"url_reecrite", ""}});
             r["traductions"] = t;
         }, {}},
    };
    const Produit produit = produitEdite();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QVariantMap r = resultatIntact();
        c.modifier(r);
        EXPECT_EQ(IssuesEditeurProduit::construireModifications(produit, r), c.changements);
    }
}

TEST(IssuesEditeurProduit, CategoriesEtBoutiquesSeComparentSansLOrdre)
{
    const Produit produit = produitEdite();
    QVariantMap r = resultatIntact();
    // Same categories in another order, same default, same shop: both functions return an empty
    // optional, meaning nothing to send.
    EXPECT_FALSE(IssuesEditeurProduit::changementCategories(produit, r));
    EXPECT_FALSE(IssuesEditeurProduit::changementBoutiques(produit, r));
    r["categories_ids"] = QVariantList{4, 3, 5};
    const auto categories = IssuesEditeurProduit::changementCategories(produit, r);
    ASSERT_TRUE(categories);
    EXPECT_EQ(categories->ids, (QList<qint64>{4, 3, 5}));
    EXPECT_EQ(categories->defaut, 3);
    // Starts again from the intact result, so that the default category, 3 to 4, is the only
    // difference: it is a change even when the set of categories stays the same.
    r = resultatIntact();
    r["categorie_defaut"] = 4;
    EXPECT_TRUE(IssuesEditeurProduit::changementCategories(produit, r));
    r["boutiques_ids"] = QVariantList{1, 2};
    EXPECT_EQ(IssuesEditeurProduit::changementBoutiques(produit, r), (QList<qint64>{1, 2}));
    EXPECT_TRUE(IssuesEditeurProduit::listesEgales({2, 1}, {1, 2}));
    // A list contained in the other is not equal to it; the lengths count too.
    EXPECT_FALSE(IssuesEditeurProduit::listesEgales({1}, {1, 2}));
}

TEST(IssuesEditeurProduit, LaCreationPorteSonImageEtSesTextes)
{
    QVariantMap r = resultatIntact();
    // A creation is read from the same map as an edit, without the product's id.
    r.remove("id_produit");
    r["chemin_image"] = "/tmp/rouge.png";
    // Group 0 must come through as a value, not be taken for "no group", which is the null
    // QVariant of the intact result.
    r["id_tax_rules_group"] = 0;
    const std::optional<AjouterProduit> ajout = IssuesEditeurProduit::construireAjout(r);
    ASSERT_TRUE(ajout);
    EXPECT_EQ(ajout->cheminImage, QStringLiteral("/tmp/rouge.png"));
    EXPECT_EQ(ajout->valeurs.nom, QStringLiteral("Mug"));
    EXPECT_EQ(ajout->valeurs.stock, 5);
    EXPECT_EQ(ajout->valeurs.idCategorieDefaut, 3);
    EXPECT_EQ(ajout->valeurs.idsCategories, (QList<qint64>{4, 3}));
    EXPECT_EQ(ajout->valeurs.shopIds, (QList<qint64>{1}));
    EXPECT_EQ(ajout->valeurs.idTaxRulesGroup, 0);
    ASSERT_TRUE(ajout->valeurs.langues);
    EXPECT_EQ(ajout->valeurs.langues->first().nom, QStringLiteral("Mug"));
    // The rewritten URL is left to the shop, which makes it from the name.
    EXPECT_EQ(ajout->valeurs.langues->first().urlReecrite, QString());

    // Without a picture the creation is still built, only its path stays empty.
    r["chemin_image"] = QVariant();
    EXPECT_FALSE(IssuesEditeurProduit::construireAjout(r)->cheminImage);
    // The default category is required: without it there is no creation at all, and the caller
    // gets an empty optional.
    r["categorie_defaut"] = QVariant();
    EXPECT_FALSE(IssuesEditeurProduit::construireAjout(r));
}

} // namespace
} // namespace tests
