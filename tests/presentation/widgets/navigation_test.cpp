// The navigation forwarders, the shop's page addresses, their opening (only http and https
// reach the platform) and the empty-state panel.
#include "entites/categorie.h"
#include "entites/declinaison_produit.h"
#include "entites/fournisseur.h"
#include "entites/marque.h"
#include "entites/produit.h"
#include "entites/serveur.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_navigation.h"
#include "services/utils/service_navigation_web.h"
#include "support/attente.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using tests::attendre;

TEST(NavigationTest, SeuleLaDerniereInscriptionEstAppeleeEtSonErreurRemonte)
{
    auto& produits = ServiceNavigationProduit::instance();
    auto& categories = ServiceNavigationCategorie::instance();
    // Without any callback a request ends at once.
    produits.definirCallback({});
    categories.definirCallback({});
    attendre(produits.naviguerVersProduit(1));
    attendre(categories.naviguerVersCategorie(1));

    QStringList appels;
    produits.definirCallback([&](qint64 id, std::optional<qint64> cat) -> QCoro::Task<> {
        appels.append("premier " + QString::number(id));
        Q_UNUSED(cat)
        co_return;
    });
    produits.definirCallback([&](qint64 id, std::optional<qint64> cat) -> QCoro::Task<> {
        appels.append("second " + QString::number(id) + (cat ? " " + QString::number(*cat) : QString(" -")));
        co_return;
    });
    attendre(produits.naviguerVersProduit(42, 3));
    attendre(produits.naviguerVersProduit(7));
    EXPECT_EQ(appels, (QStringList{"second 42 3", "second 7 -"}));

    categories.definirCallback([](qint64) -> QCoro::Task<> {
        throw std::runtime_error("page absente");
        co_return;
    });
    EXPECT_THROW(attendre(categories.naviguerVersCategorie(5)), std::runtime_error);
    produits.definirCallback({});
    categories.definirCallback({});
}

TEST(NavigationWebTest, LesAdressesPartentDeLaBaseDeLaBoutique)
{
    struct Cas {
        const char* urlApi;
        const char* base;
    };
    const std::vector<Cas> cas = {
        {"", "http://boutique.exemple"},
        {"https://boutique.exemple/api", "https://boutique.exemple"},
        {"https://boutique.exemple/api/", "https://boutique.exemple"},
        {"https://admin.boutique.exemple", "https://admin.boutique.exemple"},
        // A key, a query or a fragment in the profile's address never reaches the browser.
        {"https://CLE@boutique.exemple/api?x=1", "https://boutique.exemple"},
        {"https://cle:secret@boutique.exemple:8443/prestashop/api/#haut", "https://boutique.exemple:8443/prestashop"},
    };
    ServiceNavigationWeb web(std::make_shared<ServiceDebug>(nullptr));
    Produit produit;
    produit.idProduit = 42;
    DeclinaisonProduit declinaison;
    declinaison.idDeclinaison = 7;
    Categorie categorie;
    categorie.idCategorie = 3;
    Marque marque;
    marque.idMarque = 4;
    Fournisseur fournisseur;
    fournisseur.idFournisseur = 5;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.urlApi);
        Serveur s;
        s.adresse = "boutique.exemple";
        s.urlApi = c.urlApi;
        const QString base = c.base;
        EXPECT_EQ(web.construireUrlProduit(s, produit, declinaison),
                  base + "/index.php?id_product=42&controller=product&id_product_attribute=7");
        EXPECT_EQ(web.construireUrlProduit(s, produit), base + "/index.php?id_product=42&controller=product");
        EXPECT_EQ(web.construireUrlCategorie(s, categorie), base + "/index.php?id_category=3&controller=category");
        EXPECT_EQ(web.construireUrlMarque(s, marque), base + "/index.php?id_manufacturer=4&controller=manufacturer");
        EXPECT_EQ(web.construireUrlFournisseur(s, fournisseur), base + "/index.php?id_supplier=5&controller=supplier");
        EXPECT_EQ(web.construireUrlPageMarques(s), base + "/index.php?controller=manufacturer");
        EXPECT_EQ(web.construireUrlPageFournisseurs(s), base + "/index.php?controller=supplier");
        EXPECT_EQ(web.construireUrlPageCategories(s), base + "/index.php?controller=category");
        EXPECT_TRUE(web.construireUrlPageProduits(s).startsWith(base + "/index.php?"));
    }
}

// Records the addresses the platform was asked to open.
class NavigateurTest : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouvertes;
public Q_SLOTS:
    void ouvrir(const QUrl& url) { ouvertes.append(url); }
};

TEST(NavigationWebTest, SeulsLesLiensWebSontOuverts)
{
    NavigateurTest navigateur;
    for (const char* schema : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(schema, &navigateur, "ouvrir");
    auto debug = std::make_shared<ServiceDebug>(nullptr);
    ServiceNavigationWeb web(debug);

    EXPECT_TRUE(attendre(web.ouvrirUrl("https://boutique.exemple/index.php?controller=supplier")));
    EXPECT_FALSE(attendre(web.ouvrirUrl("file:///etc/passwd")));
    EXPECT_FALSE(attendre(web.ouvrirUrl("javascript:alert(1)")));
    EXPECT_TRUE(debug->messages().isEmpty());
    EXPECT_FALSE(attendre(web.ouvrirUrl("http://boutique exemple/")));
    ASSERT_EQ(debug->messages().size(), 1);
    EXPECT_EQ(debug->messages().first().niveau, NiveauDebug::erreur);
    EXPECT_TRUE(debug->messages().first().message.startsWith(
        traduire("erreurs.erreur_generale", {{"details", "ouverture URL: "}})));
    EXPECT_EQ(navigateur.ouvertes, (QList<QUrl>{QUrl("https://boutique.exemple/index.php?controller=supplier")}));
    for (const char* schema : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(schema);
}

TEST(EtatVideTest, LePanneauDErreurRelanceEtSansActionNAPasDeBouton)
{
    int relances = 0;
    std::unique_ptr<WidgetEtatVide> erreur(WidgetEtatVide::erreur("Lecture impossible", [&] { ++relances; }));
    erreur->show();
    EXPECT_EQ(erreur->findChild<QLabel*>("titreEtatVide")->text(), "Lecture impossible");
    ASSERT_NE(erreur->boutonAction(), nullptr);
    EXPECT_EQ(erreur->boutonAction()->text(), traduire("commun.reessayer"));
    QTest::mouseClick(erreur->boutonAction(), Qt::LeftButton);
    QTest::keyClick(erreur->boutonAction(), Qt::Key_Space);
    EXPECT_EQ(relances, 2);

    std::unique_ptr<WidgetEtatVide> vide(WidgetEtatVide::aucunResultat([] {}));
    EXPECT_EQ(vide->boutonAction()->text(), traduire("commun.vider_filtres"));
    EXPECT_EQ(vide->findChild<QLabel*>("descriptionEtatVide")->text(), traduire("commun.aucun_resultat_description"));

    // A label without an action: no button.
    WidgetEtatVide sansAction(Pictogramme::rechercheBarree, "Titre", std::nullopt, QStringLiteral("Agir"));
    EXPECT_EQ(sansAction.boutonAction(), nullptr);
    EXPECT_EQ(sansAction.findChildren<QPushButton*>().size(), 0);
}

TEST(EtatVideTest, LesTextesSuiventLaLangueDeLInterfaceEtLeMessageResteTel)
{
    struct RetourAuFrancais {
        ~RetourAuFrancais() { Traductions::instance().changerLangue(QStringLiteral("fr")); }
    } retour;
    std::unique_ptr<WidgetEtatVide> erreur(WidgetEtatVide::erreur("Lecture impossible", [] {}));
    std::unique_ptr<WidgetEtatVide> vide(WidgetEtatVide::aucunResultat([] {}));
    erreur->show();
    vide->show();
    const QString reessayerFr = erreur->boutonAction()->text();

    Traductions::instance().changerLangue(QStringLiteral("en"));
    QApplication::processEvents();
    EXPECT_NE(erreur->boutonAction()->text(), reessayerFr);
    EXPECT_EQ(erreur->boutonAction()->text(), traduire("commun.reessayer"));
    EXPECT_EQ(erreur->findChild<QLabel*>("titreEtatVide")->text(), "Lecture impossible");
    EXPECT_EQ(vide->findChild<QLabel*>("titreEtatVide")->text(), traduire("commun.aucun_resultat"));
    EXPECT_EQ(vide->findChild<QLabel*>("descriptionEtatVide")->text(), traduire("commun.aucun_resultat_description"));
    EXPECT_EQ(vide->boutonAction()->text(), traduire("commun.vider_filtres"));
}

} // namespace

#include "navigation_test.moc"
