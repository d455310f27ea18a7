// A change typed in the products grid of the real page, on the real holders, services and
// change queue, the shop double and MariaDB behind them: the price with tax turned into the
// price without, refused values, the combination's own fields on a combination row, switches
// refused without a current server, the stock and catalogue fields reaching both shops, the
// pending mark of columns sent under the shop's name, the shops of a product, and the window
// closed while a change is recorded.
#include "fixture_page_produits.h"
#include "support/attente_condition.h"
#include "support/langue_interface.h"

#include "donnees/workers/sqlite/worker_journal_sqlite.h"
#include "donnees/workers/sqlite/worker_taxe_sqlite.h"
#include "entites/groupe_taxes.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/hote_snackbars.h"
#include "presentation/widgets/saisie_decimale.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolTip>

namespace tests {
namespace {

const QString dateEdition = QStringLiteral("2025-01-01 00:00:00");

class EditionCelluleTest : public PageProduitsTest {
protected:
    void SetUp() override
    {
        PageProduitsTest::SetUp();
        GroupeTaxes groupe;
        groupe.id = 1;
        groupe.nom = QStringLiteral("FR 20");
        groupe.active = true;
        groupe.taux = 20.0;
        groupe.dateAdd = DateHeure::local(2025, 1, 1);
        attendre(WorkerTaxeSqlite(env.worker->database()).synchroniserGroupesTaxes({groupe}));
        attendre(env.configuration->forcerRechargementGroupesTaxes());
        // "Fauteuil" (1, category 5) at 20 without tax in the 20 % group.
        boutique.modifierChamp(QStringLiteral("products"), 1, QStringLiteral("price"), QStringLiteral("20.000000"));
        boutique.modifierChamp(QStringLiteral("products"), 1, QStringLiteral("id_tax_rules_group"), 1);
        dureeSnackBars = HoteSnackBars::dureeParDefaut();
        HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds(100));
    }
    void TearDown() override
    {
        HoteSnackBars::definirDureeParDefaut(dureeSnackBars);
        PageProduitsTest::TearDown();
    }

    GrilleDonnees* grille() const { return page->grilleProduits()->grille(); }
    QTableView* vue() const { return grille()->vuePrincipale(); }

    // The shown row of the product (of the combination when given).
    int ligneDe(qint64 idProduit, qint64 idDeclinaison = 0) const
    {
        const ModeleGrille* modele = grille()->modele();
        for (int r = 0; r < vue()->model()->rowCount(); ++r) {
            const LigneGrille& l = modele->ligne(grille()->ligneModele(r));
            if (l.value("id_produit").toLongLong() == idProduit && l.value("idDeclinaison").toLongLong() == idDeclinaison)
                return r;
        }
        return -1;
    }
    QVariant valeur(qint64 idProduit, const QString& champ, qint64 idDeclinaison = 0) const
    {
        const int r = ligneDe(idProduit, idDeclinaison);
        return r < 0 ? QVariant() : grille()->modele()->ligne(grille()->ligneModele(r)).value(champ);
    }

    // Clicks the cell, Enter opens its editor, the text replaces what it holds, Enter commits.
    void saisir(qint64 idProduit, const QString& champ, const QString& texte, qint64 idDeclinaison = 0)
    {
        const int r = ligneDe(idProduit, idDeclinaison);
        ASSERT_GE(r, 0);
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(r, c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        remplacerTexteCellule(v, champ, texte);
    }

    // The column shown, as the header menu shows it.
    void montrerColonne(const QString& champ)
    {
        page->grilleProduits()->modeleColonnes().colonnesVisibles[champ] = true;
        page->grilleProduits()->reconstruire();
        ASSERT_NE(grille()->colonne(champ), nullptr);
    }

    // Arms the switch of the cell, then confirms it.
    void basculer(qint64 idProduit, const QString& champ)
    {
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligneDe(idProduit), c);
        v->scrollTo(index);
        const QPoint centre = v->visualRect(index).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, centre);
        QApplication::processEvents();
        QTest::qWait(300);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, centre);
        QApplication::processEvents();
    }
    // Enter opens the cell's list, Home or End picks its first or last choice, Enter commits.
    void choisir(qint64 idProduit, const QString& champ, Qt::Key touche)
    {
        const int c = grille()->modele()->indiceColonne(champ);
        ASSERT_GE(c, 0) << champ.toStdString();
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligneDe(idProduit), c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        QTest::keyClick(v, Qt::Key_Return);
        auto* liste = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(liste, nullptr) << champ.toStdString();
        QTest::keyClick(liste, touche);
        QTest::keyClick(liste, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The newest entry of the field once it left the pending states.
    std::optional<JournalModification> derniereEntreeFinie(const QString& champ, int nombre)
    {
        std::optional<JournalModification> trouvee;
        tests::attendreAuPlus(
            [&] {
                QList<JournalModification> entrees;
                for (const JournalModification& e : journal())
                    if (e.champModifie == champ)
                        entrees.append(e);
                if (entrees.size() < nombre)
                    return false;
                const JournalModification& e = entrees.first();
                if (e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours)
                    return false;
                trouvee = e;
                return true;
            },
            8000);
        return trouvee;
    }

    QList<RequeteRecue> puts(const QString& chemin) const
    {
        QList<RequeteRecue> r;
        for (const RequeteRecue& q : boutique.requetes())
            if (q.methode == QLatin1String("PUT") && q.chemin == chemin)
                r.append(q);
        return r;
    }
    QString texteSnackBar() const
    {
        const QWidget* snack = HoteSnackBars::pour(page)->snackBarAffichee();
        if (!snack)
            return {};
        QStringList textes;
        for (const QLabel* l : snack->findChildren<QLabel*>())
            textes.append(l->text());
        return textes.join(' ');
    }

    // Product 1 in the shop's database, price 20 in the 20 % group, in shop 1.
    void produitEnBase()
    {
        base().inserer(QStringLiteral("product"), {{"id_product", 1}, {"id_tax_rules_group", 1}, {"price", "20"},
                                                   {"id_category_default", 5}, {"date_add", dateEdition}, {"date_upd", dateEdition}});
        base().inserer(QStringLiteral("product_shop"),
                       {{"id_product", 1}, {"id_shop", 1}, {"id_tax_rules_group", 1}, {"price", "20"},
                        {"id_category_default", 5}, {"date_add", dateEdition}, {"date_upd", dateEdition}});
        base().inserer(QStringLiteral("product_lang"),
                       {{"id_product", 1}, {"id_shop", 1}, {"id_lang", 1}, {"name", "Fauteuil"}, {"link_rewrite", "fauteuil"}});
    }
    QVariant colonneBase(const QString& table, const QString& colonne)
    {
        return base().lire(QStringLiteral("SELECT %1 AS v FROM ps_%2 WHERE id_product = 1").arg(colonne, table)).value(0).valeur("v");
    }

    // Opens the menu of the product's shops cell; a click ticks or unticks the shop.
    void cocherBoutique(qint64 idProduit, const QString& nomBoutique)
    {
        const int c = grille()->modele()->indiceColonne("boutiques");
        ASSERT_GE(c, 0);
        QTableView* v = grille()->vuePourColonne(c);
        const QModelIndex index = v->model()->index(ligneDe(idProduit), c);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        QMenu* menu = nullptr;
        // The click made the cell current; Space opens its menu when the click did not.
        if (!QApplication::activePopupWidget())
            QTest::keyClick(v, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 3000));
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->isCheckable() && a->text().contains(nomBoutique))
                action = a;
        ASSERT_NE(action, nullptr) << nomBoutique.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        if (menu->isVisible())
            menu->close();
    }
    // The shops of the product as the page holds it.
    QList<qint64> boutiquesLocales(qint64 idProduit) const
    {
        const Produit* p = page->grilleProduits()->cellules()->produit(idProduit);
        return p ? p->shopIds : QList<qint64>{-1};
    }
    // The unfinished entries of that field.
    qsizetype entreesEnCours(const QString& champ)
    {
        qsizetype n = 0;
        for (const JournalModification& e : journal())
            n += e.champModifie == champ
                 && (e.statut == StatutSynchronisation::enAttente || e.statut == StatutSynchronisation::enCours);
        return n;
    }

    std::chrono::milliseconds dureeSnackBars{0};
};

TEST_F(EditionCelluleTest, UnPrixTtcDevientLePrixHtJournaliseEnvoyeAuDoubleEtALaBase)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    EXPECT_DOUBLE_EQ(valeur(1, "prixTtc").toDouble(), 24.0);
    const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, 1, QStringLiteral("prix"));

    saisir(1, "prixTtc", "12");
    // The price without tax shows at once and its cell turns orange.
    ASSERT_TRUE(QTest::qWaitFor([&] { return valeur(1, "prix").toDouble() == 10.0; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->marquesCellules()->estEnValidation(cle); }, 3000));

    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("prix"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    EXPECT_DOUBLE_EQ(entree->nouvelleValeur.value_or("").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(entree->ancienneValeur.value_or("").toDouble(), 20.0);
    ASSERT_EQ(puts("/api/products/1").size(), 1);
    EXPECT_DOUBLE_EQ(boutique.element("products", 1)->champs.valeur("price").toDouble(), 10.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->marquesCellules()->estEnValidation(cle); }, 3000));

    // The same road by the database.
    produitEnBase();
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::baseDonnees));
    saisir(1, "prixTtc", "18");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return journal().size() == 2 && journal().first().statut == StatutSynchronisation::synchronise;
    }, 8000)) << journal().first().messageErreur.value_or("").toStdString();
    EXPECT_DOUBLE_EQ(colonneBase("product", "price").toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(valeur(1, "prix").toDouble(), 15.0);
}

TEST_F(EditionCelluleTest, SansGroupeDeTaxesLePrixTtcSuitLePrixHtTape)
{
    // "Lampe de bureau" (4, Maison) has no tax group, and no group is set for new products.
    produitBoutique(4, QStringLiteral("Lampe de bureau"), 5);
    ASSERT_NO_FATAL_FAILURE(ouvrirSurCategorie(5, 2));
    EXPECT_DOUBLE_EQ(valeur(4, "prixTtc").toDouble(), 10.0);
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& r) { return r.methode == QLatin1String("PUT"); },
        .delai = std::chrono::milliseconds(1500)});
    const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, 4, QStringLiteral("prix"));

    saisir(4, "prix", "30,5");
    // While the shop has not answered, the price with taxes already reads the typed price.
    ASSERT_TRUE(QTest::qWaitFor([&] { return valeur(4, "prixTtc").toDouble() == 30.5; }, 1000));
    EXPECT_TRUE(page->marquesCellules()->estEnValidation(cle));
    EXPECT_DOUBLE_EQ(valeur(1, "prixTtc").toDouble(), 24.0);
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("prix"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    EXPECT_DOUBLE_EQ(valeur(4, "prixTtc").toDouble(), 30.5);
}

TEST_F(EditionCelluleTest, UneValeurRefuseeAvertitNeJournaliseRienEtGardeLAncienne)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    montrerColonne("upc");
    montrerColonne("isbn");
    struct Cas {
        const char* champ;
        const char* texte;
        QString message;
    };
    // A 14-digit EAN-13 or a UPC with a letter cannot be typed: the cell's typing filters cut them;
    // nor a letter in a price (refused as it is typed). A lone separator can be.
    const QList<Cas> cas{
        {"prix", ".", traduire("erreurs.valeur_numerique_invalide")},
        {"prixTtc", ",", traduire("erreurs.valeur_numerique_invalide")},
        {"quantity", "1000000000", traduire("erreurs.valeur_numerique_trop_grande", {{"max", "999999999"}})},
        {"poids", "1000000000", traduire("erreurs.valeur_numerique_trop_grande", {{"max", "999999999.99"}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.champ);
        const QVariant avant = valeur(1, c.champ);
        saisir(1, c.champ, c.texte);
        EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(c.message); }, 2000)) << texteSnackBar().toStdString();
        EXPECT_EQ(valeur(1, c.champ), avant);
        patienter(std::chrono::milliseconds(150));
    }
    EXPECT_TRUE(journal().isEmpty());

    // The ISBN is padded to 13 digits in the web-service mode, shown and sent so.
    saisir(1, "isbn", "123");
    EXPECT_EQ(valeur(1, "isbn").toString(), "0000000000123");
    const std::optional<JournalModification> isbn = entreeFinie(QStringLiteral("isbn"));
    ASSERT_TRUE(isbn);
    EXPECT_EQ(isbn->nouvelleValeur, "0000000000123");

    // The database takes a UPC with a letter.
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::baseDonnees));
    page->grilleProduits()->reconstruire();
    saisir(1, "upc", "12345A");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const JournalModification& e : journal())
            if (e.champModifie == QLatin1String("upc") && e.nouvelleValeur == QLatin1String("12345A"))
                return true;
        return false;
    }, 3000));
}

// The window closed while a typed value is still being recorded, as at the program's end: the
// page and its holders go at once, the change's answers come afterwards and must touch nothing
// of them (under the sanitizers a read of the freed holder fails the test). The change itself
// still reaches the shop.
TEST_F(EditionCelluleTest, LaFenetreFermeePendantQuUneValeurSEnregistreLaisseLeChangementFinirSansElle)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    saisir(1, "reference", "REF-FERMEE");
    // Recorded locally: the holder's change now waits for the queue and its read-back.
    tests::attendreAuPlus([&] { return !journal().isEmpty(); });
    ASSERT_FALSE(journal().isEmpty());
    etats.reset();
    blocProduits.reset();
    delete fenetre;
    fenetre = nullptr;
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("reference"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    EXPECT_EQ(boutique.element("products", 1)->champs.valeur("reference").toString(), "REF-FERMEE");
    patienter(std::chrono::milliseconds(200));
}

class EditionCelluleLangueTest : public EditionCelluleTest, public ::testing::WithParamInterface<const char*> {};

// The price cell's editor in the interface language: it opens on the value as the language
// writes it, refuses a letter where it is typed and says what it takes, and reads the
// language's decimal separator.
TEST_P(EditionCelluleLangueTest, LEditeurDUnPrixEcritEtLitLaVirguleEtRefuseUneLettreVisiblement)
{
    const LangueInterface langue(QString::fromLatin1(GetParam()));
    boutique.modifierChamp(QStringLiteral("products"), 1, QStringLiteral("price"), QStringLiteral("12.500000"));
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    const int c = grille()->modele()->indiceColonne("prix");
    ASSERT_GE(c, 0);
    QTableView* v = grille()->vuePourColonne(c);
    const QModelIndex index = v->model()->index(ligneDe(1), c);
    v->scrollTo(index);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    QTest::keyClick(v, Qt::Key_Return);
    auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editeur, nullptr);
    EXPECT_EQ(editeur->text(), "12,5");

    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    editeur->selectAll();
    QTest::keyClicks(editeur, "14,2x0");
    EXPECT_EQ(editeur->text(), "14,20");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), traduire("erreurs.caractere_refuse_nombre", {{"caracteres", SaisieDecimale::caracteresAcceptes()}}));
    QTest::keyClick(editeur, Qt::Key_Return);

    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("prix"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    EXPECT_EQ(entree->nouvelleValeur.value_or(""), "14.2");
    EXPECT_DOUBLE_EQ(boutique.element("products", 1)->champs.valeur("price").toDouble(), 14.2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Produit& p : *charge().produits)
                if (p.idProduit == 1)
                    return p.prix == 14.2;
            return false;
        },
        3000));
}

// The stock cell in the interface language: what is typed is what is sent, or nothing. "1,5"
// is no whole number: refused whole with a warning, nothing recorded; "-5" goes as -5, never
// as 5; a letter is refused where it is typed, with the price field's tooltip.
TEST_P(EditionCelluleLangueTest, LeStockTapeEstEnvoyeTelQuelOuRefuseEntier)
{
    const LangueInterface langue(QString::fromLatin1(GetParam()));
    boutique.ajouterElement(QStringLiteral("stock_availables"),
                            Ligne{{"id", 31}, {"id_product", 1}, {"id_product_attribute", 0}, {"id_shop", 1},
                                  {"id_shop_group", 0}, {"quantity", 3}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    const QVariant avant = valeur(1, "quantity");

    const int c = grille()->modele()->indiceColonne("quantity");
    ASSERT_GE(c, 0);
    QTableView* v = grille()->vuePourColonne(c);
    const QModelIndex index = v->model()->index(ligneDe(1), c);
    v->scrollTo(index);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    QTest::keyClick(v, Qt::Key_Return);
    auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editeur, nullptr);
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    editeur->selectAll();
    QTest::keyClicks(editeur, "1x,5");
    EXPECT_EQ(editeur->text(), "1,5");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(),
              traduire("erreurs.caractere_refuse_nombre", {{"caracteres", SaisieDecimale::caracteresAcceptes({.signe = true})}}));
    QTest::keyClick(editeur, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("erreurs.valeur_numerique_invalide")); }, 2000))
        << texteSnackBar().toStdString();
    EXPECT_EQ(valeur(1, "quantity"), avant);
    patienter(std::chrono::milliseconds(300));
    EXPECT_TRUE(journal().isEmpty());

    saisir(1, "quantity", "-5");
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("quantity"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->nouvelleValeur.value_or(""), "-5");
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    EXPECT_EQ(boutique.element("stock_availables", 31)->champs.valeur("quantity").toLongLong(), -5);
    EXPECT_EQ(valeur(1, "quantity").toLongLong(), -5);
}

INSTANTIATE_TEST_SUITE_P(Langues, EditionCelluleLangueTest, ::testing::Values("fr", "es"));

TEST_F(EditionCelluleTest, UneLigneDeDeclinaisonEnvoieLImpactDeLaDeclinaisonSeulement)
{
    // "Bol" (6, category 5) at 100, its combinations 11 (+10) and 12 (+0).
    produitBoutique(6, QStringLiteral("Bol"), 5, {}, QStringLiteral("100.000000"), {11, 12});
    for (const auto& [id, impact] : {std::pair<qint64, const char*>{11, "10.000000"}, {12, "0.000000"}})
        boutique.ajouterElement(QStringLiteral("combinations"),
                                Ligne{{"id", id}, {"id_product", 6}, {"reference", "D-" + QString::number(id)},
                                      {"price", impact}, {"minimal_quantity", 1}, {"default_on", id == 11 ? "1" : "0"},
                                      {"associations", QVariant::fromValue(Ligne{{"product_option_values", QVariantList{}}})}});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    auto* mode = page->findChild<QComboBox*>("selecteurModeAffichage");
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ligneDe(6, 11) >= 0 && ligneDe(6, 12) >= 0; }, 5000));
    EXPECT_DOUBLE_EQ(valeur(6, "prix", 11).toDouble(), 110.0);

    saisir(6, "prix", "120", 11);
    const std::optional<JournalModification> entree = entreeFinie(QStringLiteral("declinaison_prixAjout"));
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->idDeclinaison, 11);
    EXPECT_DOUBLE_EQ(entree->nouvelleValeur.value_or("").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(entree->ancienneValeur.value_or("").toDouble(), 10.0);
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
    EXPECT_DOUBLE_EQ(boutique.element("combinations", 11)->champs.valeur("price").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(boutique.element("products", 6)->champs.valeur("price").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(valeur(6, "prix", 11).toDouble(), 120.0);
    EXPECT_DOUBLE_EQ(valeur(6, "prix", 12).toDouble(), 100.0);

    // Which cells turned orange while a change was on its way, by combination and column.
    QSet<QPair<qint64, QString>> enAttente;
    QObject::connect(page->marquesCellules(), &MarquesCellules::cellulesChangees, page, [&] {
        ModeleGrille* modele = grille()->modele();
        for (const qint64 declinaison : {11, 12}) {
            for (const QString champ : {QStringLiteral("reference"), QStringLiteral("ean13")}) {
                const QModelIndex index =
                    modele->index(grille()->ligneModele(ligneDe(6, declinaison)), modele->indiceColonne(champ));
                if (index.data(ModeleGrille::RoleMarque).toInt() == static_cast<int>(MarqueCellule::enValidation))
                    enAttente.insert({declinaison, champ});
            }
        }
    });

    // The reference is the combination's; a product field shows on both rows; the name stays.
    saisir(6, "reference", "D-11-B", 11);
    ASSERT_TRUE(entreeFinie(QStringLiteral("declinaison_reference")));
    EXPECT_EQ(boutique.element("combinations", 11)->champs.valeur("reference").toString(), "D-11-B");
    EXPECT_EQ(valeur(6, "reference", 12).toString(), "D-12");
    saisir(6, "ean13", "3760001", 11);
    EXPECT_EQ(valeur(6, "ean13", 12).toString(), "3760001");
    ASSERT_TRUE(entreeFinie(QStringLiteral("ean13")));
    // The combination's reference marked on its own row only; the product's field on both.
    const QSet<QPair<qint64, QString>> attendus{
        {11, QStringLiteral("reference")}, {11, QStringLiteral("ean13")}, {12, QStringLiteral("ean13")}};
    EXPECT_EQ(enAttente, attendus);
    const QVariant nom = valeur(6, "name", 12);
    saisir(6, "name", "Autre", 12);
    EXPECT_EQ(valeur(6, "name", 12), nom);
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("produits.nom_declinaison_non_modifiable")); }, 2000));
}

TEST_F(EditionCelluleTest, SansServeurActuelUnInterrupteurRevientASaValeur)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    attendre(obtenirInstance<GestionnaireServeurs>()->supprimerServeur(serveur.identifiant));
    const int c = grille()->modele()->indiceColonne("active");
    QTableView* v = grille()->vuePourColonne(c);
    const QRect zone = v->visualRect(v->model()->index(ligneDe(1), c));
    // The first click arms the switch, the second confirms it.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, zone.center());
    QApplication::processEvents();
    QTest::qWait(300);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, zone.center());
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("erreurs.connexion_mysql_non_disponible")); }, 3000));
    EXPECT_TRUE(valeur(1, "active").toBool());
    const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, 1, QStringLiteral("active"));
    EXPECT_FALSE(page->grilleProduits()->cellules()->booleensModifies().contains(cle));
    EXPECT_FALSE(page->marquesCellules()->estEnValidation(cle));
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(EditionCelluleTest, LaRuptureDeStockEtLaVisibiliteCatalogueAtteignentLeDoubleEtLaBase)
{
    boutique.ajouterElement(QStringLiteral("stock_availables"),
                            Ligne{{"id", 31}, {"id_product", 1}, {"id_product_attribute", 0}, {"id_shop", 1},
                                  {"id_shop_group", 0}, {"quantity", 3}, {"depends_on_stock", "0"}, {"out_of_stock", 2}});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    montrerColonne("outOfStock");
    montrerColonne("visibleCatalogue");

    // By the web service: "none" for the catalogue, the stock row's out_of_stock for the stock.
    basculer(1, "visibleCatalogue");
    std::optional<JournalModification> visible = derniereEntreeFinie(QStringLiteral("visibleCatalogue"), 1);
    ASSERT_TRUE(visible);
    EXPECT_EQ(visible->statut, StatutSynchronisation::synchronise) << visible->messageErreur.value_or("").toStdString();
    EXPECT_EQ(boutique.element("products", 1)->champs.valeur("visibility").toString(), "none");
    choisir(1, "outOfStock", Qt::Key_Home);
    std::optional<JournalModification> rupture = derniereEntreeFinie(QStringLiteral("outOfStock"), 1);
    ASSERT_TRUE(rupture);
    EXPECT_EQ(rupture->statut, StatutSynchronisation::synchronise) << rupture->messageErreur.value_or("").toStdString();
    EXPECT_EQ(boutique.element("stock_availables", 31)->champs.valeur("out_of_stock").toInt(), 0);

    // By the database.
    produitEnBase();
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::baseDonnees));
    page->grilleProduits()->reconstruire();
    basculer(1, "visibleCatalogue");
    visible = derniereEntreeFinie(QStringLiteral("visibleCatalogue"), 2);
    ASSERT_TRUE(visible);
    EXPECT_EQ(visible->statut, StatutSynchronisation::synchronise) << visible->messageErreur.value_or("").toStdString();
    EXPECT_EQ(colonneBase("product_shop", "visibility").toString(), "both");
    choisir(1, "outOfStock", Qt::Key_End);
    rupture = derniereEntreeFinie(QStringLiteral("outOfStock"), 2);
    ASSERT_TRUE(rupture);
    EXPECT_EQ(rupture->statut, StatutSynchronisation::synchronise) << rupture->messageErreur.value_or("").toStdString();
    EXPECT_EQ(colonneBase("product", "out_of_stock").toInt(), 2);
}

TEST_F(EditionCelluleTest, LaMarqueEnAttenteSeMontreSurLaCelluleDUneColonneEnvoyeeSousUnAutreNom)
{
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    montrerColonne("tax");
    montrerColonne("url_reecrite");
    struct Cas {
        const char* colonne;
        const char* champEnvoye;
        std::function<void()> modifier;
        const char* valeurEnvoyee;
    };
    const QList<Cas> cas{
        {"tax", "id_tax_rules_group", [&] { choisir(1, "tax", Qt::Key_Home); }, "0"},
        {"url_reecrite", "link_rewrite", [&] { saisir(1, "url_reecrite", "fauteuil-bleu"); }, "fauteuil-bleu"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.colonne);
        const auto marque = [&] {
            ModeleGrille* modele = grille()->modele();
            const QModelIndex index = modele->index(grille()->ligneModele(ligneDe(1)), modele->indiceColonne(c.colonne));
            return static_cast<MarqueCellule>(index.data(ModeleGrille::RoleMarque).toInt());
        };
        bool vueEnAttente = false;
        const QMetaObject::Connection suivi = QObject::connect(page->marquesCellules(), &MarquesCellules::cellulesChangees, page,
                                                               [&] { vueEnAttente = vueEnAttente || marque() == MarqueCellule::enValidation; });
        c.modifier();
        const std::optional<JournalModification> entree = entreeFinie(QString::fromLatin1(c.champEnvoye));
        ASSERT_TRUE(entree);
        EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();
        EXPECT_EQ(entree->nouvelleValeur.value_or(""), c.valeurEnvoyee);
        EXPECT_TRUE(vueEnAttente);
        // Sent: the cell is plain again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return marque() == MarqueCellule::aucune; }, 3000));
        QObject::disconnect(suivi);
    }
    EXPECT_EQ(boutique.element("products", 1)->champs.valeur("id_tax_rules_group").toInt(), 0);
}

TEST_F(EditionCelluleTest, LesBoutiquesChoisiesSontCellesDuProduitDeLaPageSaufUnRetraitParLeWebService)
{
    boutiquesConnues({1, 2, 3});
    // "Fauteuil" sold in the first shop only.
    produitBoutique(1, QStringLiteral("Fauteuil"), 5, {1});
    ASSERT_NO_FATAL_FAILURE(ouvrirMaison());
    ASSERT_EQ(boutiquesLocales(1), (QList<qint64>{1}));

    // Added through the web service: the page's product has it before the holder answers.
    cocherBoutique(1, QStringLiteral("Boutique 2"));
    EXPECT_EQ(boutiquesLocales(1), (QList<qint64>{1, 2}));
    std::optional<JournalModification> entree = derniereEntreeFinie(QStringLiteral("shopIds"), 1);
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->statut, StatutSynchronisation::synchronise) << entree->messageErreur.value_or("").toStdString();

    // Taken away through the web service: a warning, the product and its cell as they were.
    cocherBoutique(1, QStringLiteral("Boutique 1"));
    EXPECT_EQ(boutiquesLocales(1), (QList<qint64>{1, 2}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return texteSnackBar().contains(traduire("erreurs.limitation_api_retrait_boutique")); }, 3000))
        << texteSnackBar().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return valeur(1, "boutiques").toString() == "1,2"; }, 3000))
        << valeur(1, "boutiques").toString().toStdString();
    EXPECT_EQ(entreesEnCours(QStringLiteral("shopIds")), 0);

    // The list the page now holds is the warning's: the next shop is still the product's once sent.
    cocherBoutique(1, QStringLiteral("Boutique 3"));
    EXPECT_EQ(boutiquesLocales(1), (QList<qint64>{1, 2, 3}));
    entree = derniereEntreeFinie(QStringLiteral("shopIds"), 2);
    ASSERT_TRUE(entree);
    patienter(std::chrono::milliseconds(200));
    EXPECT_EQ(boutiquesLocales(1), (QList<qint64>{1, 2, 3}));

    // By the database a shop may go: the page's product loses it at once.
    produitEnBase();
    attendre(env.methodes->definirMethode(TypeOperation::modifierProduit, MethodeOperation::baseDonnees));
    cocherBoutique(1, QStringLiteral("Boutique 1"));
    EXPECT_EQ(boutiquesLocales(1), (QList<qint64>{2, 3}));
    ASSERT_TRUE(derniereEntreeFinie(QStringLiteral("shopIds"), 3));
    EXPECT_EQ(boutiquesLocales(1), (QList<qint64>{2, 3}));
}

} // namespace
} // namespace tests
