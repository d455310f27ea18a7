// The specific prices dialog opened from the products page: the empty list, a 10 % price
// created at the shop double (or in the shop's database) as a fraction and its "%" badge once
// the dialog is closed, a confirmed deletion; the form's rules, what can be typed, and the dates.
#include "fixture_actions_produits.h"

#include "presentation/screens/produits/dialog_prix_speciaux.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/saisie_decimale.h"
#include "support/langue_interface.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QToolTip>

namespace tests {
namespace {

// The tests on the page open the dialog from product 1's row menu; those on the form's own rules
// create the form directly under a bare widget and need no shop data.
class PrixSpeciauxPageTest : public ActionsProduitsTest {
protected:
    void ouvrirMaison()
    {
        ouvrir();
        cliquer(5);
        // Nothing is added to the category here, so it shows a single row, product 1.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chargeDe(5) && grille() && vue()->model()->rowCount() == 1; }, 10000));
    }
    // Reads the badge through the tooltip of the product's price cell: an empty text means no
    // badge. The model is asked directly, so no mouse has to hover over the cell.
    QString badge(qint64 idProduit) const
    {
        // The column is looked up by its key, so the helper does not depend on the order of the
        // columns.
        const int colonne = grille()->modele()->indiceColonne("prix");
        return vue()->model()->index(ligne(idProduit), colonne).data(Qt::ToolTipRole).toString();
    }
    // Opens the form without the page or the list. open() returns at once, where exec() would
    // block the test before it could type. The caller deletes the form; the 12 is the product id
    // found again in the form's result.
    static DialogFormulairePrixSpecial* formulaire(QWidget* parent)
    {
        auto* f = new DialogFormulairePrixSpecial(12, 0, 0, parent);
        f->open();
        return f;
    }
    // Empties the field, then types key by key, so the field's input checks run on each character
    // as they would for a user; setText would not go through them in the same way. With an empty
    // text it only clears the field.
    static void saisir(QLineEdit* champ, const QString& texte)
    {
        champ->setFocus();
        QTest::keyClick(champ, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(champ, Qt::Key_Backspace);
        QTest::keyClicks(champ, texte);
    }
};

// In Spanish "12,5" is 12.5 %: the shop receives 0.125; a letter typed after it is refused
// where the user sees it, never dropped silently.
TEST_F(PrixSpeciauxPageTest, UneReductionSaisieAvecLaVirguleDeLaLangue)
{
    // Set before the page opens and kept for the whole test, so the page, the dialogs and the
    // number entry all work under Spanish.
    const LangueInterface espagnol(QStringLiteral("es"));
    ouvrirMaison();
    // The grid's own reading of the specific prices has to be finished before the dialog is opened
    // on them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellules()->prixSpeciauxCharges(); }, 5000));
    cliquerLigne(1);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    choisirDansMenu(menu, "gerer_prix_speciaux");
    auto* liste = dialogue<DialogPrixSpeciaux>();
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liste->enChargement(); }, 5000));
    QTest::mouseClick(liste->findChild<QPushButton*>(DialogPrixSpeciaux::nomBoutonAjouter), Qt::LeftButton);
    auto* form = dialogue<DialogFormulairePrixSpecial>();
    ASSERT_NE(form, nullptr);
    auto* reduction = form->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction);
    // A tooltip belongs to the application, not to one field. With any earlier one gone, the one
    // seen after typing can only come from the refused letter.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    // The keys 1, 2, comma and 5 are accepted one after the other; the x is refused and leaves
    // "12,5" in place, so the form can still be submitted.
    saisir(reduction, "12,5x");
    EXPECT_EQ(reduction->text(), QStringLiteral("12,5"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), traduire("erreurs.caractere_refuse_nombre", {{"caracteres", SaisieDecimale::caracteresAcceptes()}}));
    QTest::mouseClick(form->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomBoutonAjouter), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->prix().size() == 1; }, 10000));
    // The id comes from the reloaded list and the element from the double, so the dialog and the
    // shop have to agree on the same price.
    const ElementDoubleBoutique* cree = boutique.element(QStringLiteral("specific_prices"), liste->prix().constFirst().idSpecificPrice);
    ASSERT_NE(cree, nullptr);
    // The percentage is divided by 100 on its way out: 12.5 / 100 = 0.125. Reading the comma as a
    // thousands separator or dropping it would give 1.25.
    EXPECT_DOUBLE_EQ(cree->champs.valeur(QStringLiteral("reduction")).toDouble(), 0.125);
}

TEST_F(PrixSpeciauxPageTest, UnPrixDeDixPourcentArriveEnFractionPuisLeBadgeSeMontreEtLaSuppressionConfirmeeAtteintLaBoutique)
{
    ouvrirMaison();
    suivreSnackBars();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellules()->prixSpeciauxCharges(); }, 5000));
    // The starting point: without this check, a badge shown from the beginning would make the
    // later one meaningless.
    EXPECT_TRUE(badge(1).isEmpty());

    cliquerLigne(1);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    choisirDansMenu(menu, "gerer_prix_speciaux");
    auto* liste = dialogue<DialogPrixSpeciaux>();
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liste->enChargement(); }, 5000));
    // The reading succeeded and found nothing, so the "none" label is expected here; a failed
    // reading must not show it.
    EXPECT_TRUE(liste->findChild<QLabel*>(DialogPrixSpeciaux::nomAucun)->isVisible());

    QTest::mouseClick(liste->findChild<QPushButton*>(DialogPrixSpeciaux::nomBoutonAjouter), Qt::LeftButton);
    auto* form = dialogue<DialogFormulairePrixSpecial>();
    ASSERT_NE(form, nullptr);
    saisir(form->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction), "10");
    QTest::mouseClick(form->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomBoutonAjouter), Qt::LeftButton);

    // The list fills only once the shop has created the price and the dialog knows it, so this one
    // wait covers both the sending and the refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->prix().size() == 1; }, 10000));
    const qint64 id = liste->prix().constFirst().idSpecificPrice;
    const ElementDoubleBoutique* cree = boutique.element(QStringLiteral("specific_prices"), id);
    ASSERT_NE(cree, nullptr);
    // The same amount has two scales: 10 in the form and in the list, 10 / 100 = 0.10 at the shop.
    // A missing conversion would store 10, and a doubled one 0.001.
    EXPECT_DOUBLE_EQ(cree->champs.valeur(QStringLiteral("reduction")).toDouble(), 0.10);
    EXPECT_EQ(cree->champs.valeur(QStringLiteral("reduction_type")).toString(), QStringLiteral("percentage"));
    EXPECT_EQ(cree->champs.valeur(QStringLiteral("id_product")).toLongLong(), 1);
    EXPECT_TRUE(snackBarVue(traduire("produits.prix_speciaux.ajoute_succes")));
    // In the dialog the reduction reads in percent again.
    EXPECT_DOUBLE_EQ(liste->prix().constFirst().reduction, 10.0);
    EXPECT_TRUE(liste->findChild<QLabel*>("iconeActif") != nullptr);

    QTest::mouseClick(liste->findChild<QToolButton*>(DialogPrixSpeciaux::nomBoutonFermer), Qt::LeftButton);
    // The grid is behind the dialog, so its badge is checked once the dialog is closed, with a
    // wait because the cell may be refreshed a little later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge(1) == traduire("produits.menu_gerer_prix_speciaux"); }, 5000));

    // Deleting: refused first, then confirmed.
    cliquerLigne(1);
    menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    choisirDansMenu(menu, "gerer_prix_speciaux");
    // This is a newly opened dialog, and the pointer to the closed one must not be used any more.
    liste = dialogue<DialogPrixSpeciaux>();
    ASSERT_NE(liste, nullptr);
    // Both conditions are needed: the list has to be at rest and hold the price, or there would be
    // no delete button to click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liste->enChargement() && liste->prix().size() == 1; }, 5000));
    QTest::mouseClick(liste->findChild<QToolButton*>(DialogPrixSpeciaux::nomBoutonSupprimer), Qt::LeftButton);
    // Answers no to the question. The short pause that follows gives a wrongly sent request the
    // time to arrive before its absence is checked.
    confirmer(false);
    patienter(std::chrono::milliseconds(100));
    EXPECT_TRUE(requetesDe("DELETE", "/api/specific_prices").isEmpty());
    QTest::mouseClick(liste->findChild<QToolButton*>(DialogPrixSpeciaux::nomBoutonSupprimer), Qt::LeftButton);
    confirmer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->prix().isEmpty() && !liste->enChargement(); }, 10000));
    // Exactly one over the whole test, so the refused attempt sent nothing, not even late.
    EXPECT_EQ(requetesDe("DELETE", "/api/specific_prices").size(), 1);
    EXPECT_EQ(boutique.element(QStringLiteral("specific_prices"), id), nullptr);
    // Closed with Escape this time, where the first closing used the button: both ways have to
    // bring the grid's badge up to date.
    QTest::keyClick(liste, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge(1).isEmpty(); }, 5000));
}

TEST_F(PrixSpeciauxPageTest, UneLectureEchoueeMontreLErreurEtSonNouvelEssaiJamaisLaListeVide)
{
    // Put in the shop before the page opens, so the grid and the dialog both have a price to read
    // and an empty list can only be an error. The stored 0.100000 is a fraction, as for the prices
    // the form creates.
    boutique.ajouterElement(QStringLiteral("specific_prices"),
                            Ligne{{"id", 7}, {"id_shop_group", 0}, {"id_shop", 0}, {"id_cart", 0}, {"id_product", 1},
                                  {"id_product_attribute", 0}, {"id_currency", 0}, {"id_country", 0}, {"id_group", 0},
                                  {"id_customer", 0}, {"id_specific_price_rule", 0}, {"price", "-1.000000"},
                                  {"from_quantity", 1}, {"reduction", "0.100000"}, {"reduction_tax", "1"},
                                  {"reduction_type", "percentage"}, {"from", "2025-01-01 00:00:00"},
                                  {"to", "0000-00-00 00:00:00"}});
    ouvrirMaison();
    // This has to come before the failure is programmed: the condition below matches any GET on
    // the specific prices, so a reading by the grid still under way could use up the single 500
    // answer meant for the dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellules()->prixSpeciauxCharges(); }, 5000));
    // The shop fails the product's prices once, then answers.
    boutique.programmer(ReponseProgrammee{
        .condition = [](const RequeteRecue& q) { return q.methode == "GET" && q.chemin.startsWith("/api/specific_prices"); },
        .statut = 500,
        .corps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><errors><error><code><![CDATA[0]]></code>"
                 "<message><![CDATA[Internal error]]></message></error></errors></prestashop>"});

    cliquerLigne(1);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    choisirDansMenu(menu, "gerer_prix_speciaux");
    auto* liste = dialogue<DialogPrixSpeciaux>();
    ASSERT_NE(liste, nullptr);
    // Looked up again on each pass of the wait, since the panel may not exist yet on the first
    // ones; the pointer is then reused for the retry button.
    QWidget* erreur = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        erreur = liste->findChild<QWidget*>(DialogPrixSpeciaux::nomErreur);
        return !liste->enChargement() && erreur && erreur->isVisible();
    }, 10000));
    // "No price" would be a false statement here: the shop holds one, it just could not be read.
    EXPECT_FALSE(liste->findChild<QLabel*>(DialogPrixSpeciaux::nomAucun)->isVisible());

    // The retry, by the keyboard: the list the shop holds.
    auto* reessayer = erreur->findChild<QPushButton*>(QStringLiteral("actionEtatVide"));
    ASSERT_NE(reessayer, nullptr);
    // A key press reaches the widget it is sent to, but the focus is set first as it would be for
    // a keyboard user; Space then activates the button.
    reessayer->setFocus();
    QTest::keyClick(reessayer, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liste->enChargement() && liste->prix().size() == 1; }, 10000));
    // The id is the one put in the shop at the start, so the retry really read the shop again
    // instead of only hiding the error.
    EXPECT_EQ(liste->prix().constFirst().idSpecificPrice, 7);
    EXPECT_EQ(liste->findChildren<QFrame*>(DialogPrixSpeciaux::nomCarte).size(), 1);
    QTest::keyClick(liste, Qt::Key_Escape);
}

// The shop refuses the read, lacks the resource, or cannot be reached: the dialog's panel says so
// in a few translated words, whole inside the dialog, the shop's own answer only in the debug
// window; its retry button carries no "+".
TEST_F(PrixSpeciauxPageTest, UneLectureEchoueeDitSaRaisonEnQuelquesMotsEtLaisseLeDetailAuDebogage)
{
    ouvrirMaison();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellules()->prixSpeciauxCharges(); }, 5000));
    // The raison is a translation key expected in the panel, while detail is a piece of raw text
    // that must reach the debug messages and no label of the dialog.
    struct Cas {
        const char* nom;
        ReponseProgrammee reponse;
        const char* raison;
        const char* detail; // in the debug window, never in the dialog
    };
    // Each case's answer holds while it runs.
    int actif = -1;
    // Builds the condition of one case. The active case is captured by reference, to follow the
    // loop, and the case number by value, as the parameter is gone once the condition has been
    // returned.
    const auto lecture = [&actif](int cas) {
        return [&actif, cas](const RequeteRecue& q) {
            return actif == cas && q.methode == "GET" && q.chemin.startsWith("/api/specific_prices");
        };
    };
    // The number given to lecture must equal the entry's position in this list, because the loop
    // only counts upwards: inserting a case means renumbering those after it. The answers hold
    // without limit, so a repeated request within a case fails in the same way.
    const QList<Cas> cas{
        {"refus", {.condition = lecture(0), .statut = 400, .corps = R"({"errors":[{"code":27,"message":"Invalid filter"}]})",
                   .fois = ReponseProgrammee::toujours},
         "erreurs.raisons.boutique_refuse", "HTTP 400"},
        {"absente", {.condition = lecture(1), .statut = 404, .corps = R"({"errors":[{"code":22,"message":"Resource not found"}]})",
                     .fois = ReponseProgrammee::toujours},
         "erreurs.raisons.ressource_absente", "HTTP 404"},
        {"injoignable", {.condition = lecture(2), .connexionCoupee = true, .fois = ReponseProgrammee::toujours},
         "erreurs.raisons.boutique_injoignable", "tentatives"},
    };
    for (const Cas& c : cas)
        boutique.programmer(c.reponse);
    // The reference picture of the "+", drawn at the same size as the button's icon below; the two
    // are compared pixel by pixel.
    const QImage plus = Pictogrammes::icone(Pictogramme::ajouter, Qt::white).pixmap(16, 16).toImage();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Moves on before the dialog opens, so its first reading already gets this case's answer:
        // 0 for the refusal, 1 for the absent resource, 2 for the cut connection.
        ++actif;
        cliquerLigne(1);
        QMenu* menu = clicDroit(1);
        ASSERT_NE(menu, nullptr);
        choisirDansMenu(menu, "gerer_prix_speciaux");
        auto* liste = dialogue<DialogPrixSpeciaux>();
        ASSERT_NE(liste, nullptr);
        QWidget* erreur = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            erreur = liste->findChild<QWidget*>(DialogPrixSpeciaux::nomErreur);
            return !liste->enChargement() && erreur && erreur->isVisible();
        }, 30000));
        // The sizes and positions measured below depend on the layout, so the panel gets a moment
        // after it appears.
        patienter(std::chrono::milliseconds(100));

        auto* titre = erreur->findChild<QLabel*>(QStringLiteral("titreEtatVide"));
        auto* description = erreur->findChild<QLabel*>(QStringLiteral("descriptionEtatVide"));
        ASSERT_NE(titre, nullptr);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(titre->text(), traduire("produits.prix_speciaux.lecture_impossible"));
        // Two lines: the reason of this case, then the pointer to the debug window, which is the
        // same for the three.
        EXPECT_EQ(description->text(), traduire(c.raison) + u'\n' + traduire("erreurs.raisons.details_debug"));
        // Goes through all the labels of the dialog, not just the panel's two, so the raw text
        // cannot slip in elsewhere.
        for (const QLabel* l : liste->findChildren<QLabel*>()) {
            EXPECT_FALSE(l->text().contains(QLatin1String(c.detail))) << l->text().toStdString();
            EXPECT_FALSE(l->text().contains(QLatin1String("Exception"))) << l->text().toStdString();
        }
        // The debug messages may still hold those of earlier cases. That does no harm because each
        // case looks for its own text: "HTTP 400", "HTTP 404" or "tentatives".
        bool auDebogage = false;
        for (const MessageDebug& m : env.debug->messages())
            auDebogage = auDebogage || m.message.contains(QLatin1String(c.detail));
        EXPECT_TRUE(auDebogage);
        // Nothing cut: every text has the height its lines need, inside the dialog.
        for (const QLabel* l : {titre, description}) {
            // heightForWidth gives the height the wrapped text needs at the label's present width;
            // a smaller label would cut its last lines.
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            // The label's position is relative to its parent, so it is converted to the dialog's
            // coordinates before the two rectangles are compared.
            const QRect dansDialogue(l->mapTo(liste, QPoint(0, 0)), l->size());
            EXPECT_TRUE(liste->rect().contains(dansDialogue)) << l->text().toStdString();
        }
        auto* reessayer = erreur->findChild<QPushButton*>(QStringLiteral("actionEtatVide"));
        ASSERT_NE(reessayer, nullptr);
        EXPECT_NE(reessayer->icon().pixmap(16, 16).toImage(), plus);
        // The dialog may be deleted on closing, which would leave a plain pointer dangling; the
        // QPointer turns null instead. The wait matters for the next turn, which must find the new
        // dialog and not this one.
        const QPointer<DialogPrixSpeciaux> garde(liste);
        QTest::keyClick(liste, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !garde || !garde->isVisible(); }, 5000));
    }
}

TEST_F(PrixSpeciauxPageTest, ParLaBaseUnPrixDeDixPourcentEstStockeEnFractionEtSeRelitEnPourcent)
{
    ouvrirMaison();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellules()->prixSpeciauxCharges(); }, 5000));
    // The switch to the database comes once the page is loaded, so only the dialog's work
    // afterwards is under test.
    attendre(env.methodes->configurerBddPourTout());
    // Forgets the requests of the loading, so the final check on POST speaks only of what follows
    // the switch to the database.
    boutique.viderRequetes();

    cliquerLigne(1);
    QMenu* menu = clicDroit(1);
    ASSERT_NE(menu, nullptr);
    choisirDansMenu(menu, "gerer_prix_speciaux");
    auto* liste = dialogue<DialogPrixSpeciaux>();
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liste->enChargement(); }, 5000));
    QTest::mouseClick(liste->findChild<QPushButton*>(DialogPrixSpeciaux::nomBoutonAjouter), Qt::LeftButton);
    auto* form = dialogue<DialogFormulairePrixSpecial>();
    ASSERT_NE(form, nullptr);
    saisir(form->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction), "10");
    QTest::mouseClick(form->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomBoutonAjouter), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return liste->prix().size() == 1; }, 10000));
    const qint64 id = liste->prix().constFirst().idSpecificPrice;
    // The reduction is read as text, so the comparison is exact and includes the decimals of the
    // column: 10 / 100 is stored as "0.100000", with no rounding of a double in between.
    const QList<Ligne> stockes = base().lire(
        QStringLiteral("SELECT id_product, CAST(reduction AS CHAR) AS r, reduction_type FROM ps_specific_price "
                       "WHERE id_specific_price = ?"),
        {id});
    ASSERT_EQ(stockes.size(), 1);
    EXPECT_EQ(stockes[0].valeur(QStringLiteral("r")).toString(), QStringLiteral("0.100000"));
    EXPECT_EQ(stockes[0].valeur(QStringLiteral("reduction_type")).toString(), QStringLiteral("percentage"));
    EXPECT_EQ(stockes[0].valeur(QStringLiteral("id_product")).toLongLong(), 1);
    // The way back: the fraction 0.1 read from the database shows as 10 again, as it does through
    // the web service.
    EXPECT_DOUBLE_EQ(liste->prix().constFirst().reduction, 10.0);
    // The row exists and no creation request was sent, so it was written through the database and
    // not by both ways.
    EXPECT_TRUE(requetesDe("POST", "/api/specific_prices").isEmpty());

    QTest::mouseClick(liste->findChild<QToolButton*>(DialogPrixSpeciaux::nomBoutonFermer), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge(1) == traduire("produits.menu_gerer_prix_speciaux"); }, 5000));
}

TEST_F(PrixSpeciauxPageTest, LeFormulaireRefuseCeQuiNePeutPasEtreUnPrix)
{
    // A visible parent is enough for these forms: nothing is sent, and the test reads what each
    // form would return.
    QWidget hote;
    hote.show();
    // An empty error means that none may be visible, and an enregistree without a value means that
    // the form has to refuse and stay open.
    struct Cas {
        const char* type;
        const char* reduction;
        const char* quantite;
        QString erreurReduction;
        QString erreurQuantite;
        std::optional<double> enregistree;
    };
    // The limits are taken from both sides: 100 % passes and 100.5 % does not, while an amount of
    // 1000 has no such ceiling. A reduction of 0 is a value but an empty one is missing; a
    // quantity of 0 is too small and an empty one is required. The values kept are still
    // percentages: 12.5 here, not 0.125.
    const QList<Cas> cas{
        {"percentage", "100", "1", {}, {}, 100.0},
        {"percentage", "100.5", "1", traduire("produits.prix_speciaux.max_pourcentage"), {}, std::nullopt},
        {"amount", "1000", "1", {}, {}, 1000.0},
        {"percentage", "12,5", "3", {}, {}, 12.5},
        {"percentage", "0", "1", {}, {}, 0.0},
        {"percentage", "", "1", traduire("commun.requis"), {}, std::nullopt},
        {"percentage", "10", "0", {}, QStringLiteral("Min 1"), std::nullopt},
        {"percentage", "10", "", {}, QStringLiteral("Requis"), std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.type) + " " + c.reduction + " / " + c.quantite);
        QPointer<DialogFormulairePrixSpecial> f = formulaire(&hote);
        auto* type = f->findChild<QComboBox*>(DialogFormulairePrixSpecial::nomType);
        type->setFocus();
        // A new form starts on the percentage, so the other cases need no key; one step down
        // selects the amount.
        if (QLatin1String(c.type) == QLatin1String("amount"))
            QTest::keyClick(type, Qt::Key_Down);
        saisir(f->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction), QString::fromLatin1(c.reduction));
        saisir(f->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomQuantite), QString::fromLatin1(c.quantite));
        QTest::mouseClick(f->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomBoutonAjouter), Qt::LeftButton);
        const auto* erreurReduction = f->findChild<QLabel*>(DialogFormulairePrixSpecial::nomErreurReduction);
        const auto* erreurQuantite = f->findChild<QLabel*>(DialogFormulairePrixSpecial::nomErreurQuantite);
        // A hidden label counts as no error whatever text it holds, since only what the user sees
        // matters.
        EXPECT_EQ(erreurReduction->isVisible() ? erreurReduction->text() : QString(), c.erreurReduction);
        EXPECT_EQ(erreurQuantite->isVisible() ? erreurQuantite->text() : QString(), c.erreurQuantite);
        // The form closes only on an accepted entry: 100.5 % leaves it open with its message, 100
        // % closes it.
        EXPECT_EQ(f->isVisible(), !c.enregistree.has_value());
        if (c.enregistree) {
            ASSERT_TRUE(f->resultat().has_value());
            // The result stays readable after the form has closed, until the delete at the end of
            // the turn.
            EXPECT_DOUBLE_EQ(f->resultat()->reduction, *c.enregistree);
            EXPECT_EQ(f->resultat()->reductionType, QString::fromLatin1(c.type));
            EXPECT_EQ(f->resultat()->price, -1.0);
            EXPECT_EQ(f->resultat()->idProduit, 12);
        }
        delete f;
    }
}

TEST_F(PrixSpeciauxPageTest, LaReductionRefuseAVueCeQuiNEstPasUnNombre)
{
    QWidget hote;
    hote.show();
    // colle chooses between pasting and typing, garde is the text left in the field afterwards,
    // and refus says whether the tooltip has to be visible.
    struct Cas {
        QString texte;
        bool colle;
        QString garde;
        bool refus;
    };
    // Typed key by key, each key is checked on its own; a paste is taken or refused whole.
    const QList<Cas> cas{{"1.2.3", true, "", true},  {"12,5x", true, "", true}, {"12,5", true, "12,5", false},
                         {"a", false, "", true},      {"-4", false, "4", true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        QPointer<DialogFormulairePrixSpecial> f = formulaire(&hote);
        auto* champ = f->findChild<QLineEdit*>(DialogFormulairePrixSpecial::nomReduction);
        // Without this, the tooltip of the previous refused case could still be visible and make
        // the accepted "12,5" look refused.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        if (c.colle) {
            QGuiApplication::clipboard()->setText(c.texte);
            // Only clears the field and gives it the focus, so the paste lands in an empty field.
            saisir(champ, {});
            QTest::keyClick(champ, Qt::Key_V, Qt::ControlModifier);
        } else {
            saisir(champ, c.texte);
        }
        EXPECT_EQ(champ->text(), c.garde);
        EXPECT_EQ(QToolTip::isVisible(), c.refus);
        delete f;
    }
}

TEST_F(PrixSpeciauxPageTest, UnDebutChoisiApresLaFinEntraineLaFin)
{
    QWidget hote;
    hote.show();
    QPointer<DialogFormulairePrixSpecial> f = formulaire(&hote);
    // Kept as a copy, because the form's own end date is expected to move during the test.
    const QDate finAvant = f->dateFin().date();
    // A new form covers 30 days. The choice of two months further on relies on this gap, so a
    // longer default would need more steps.
    EXPECT_EQ(f->dateDebut().date().daysTo(finAvant), 30);

    QTest::mouseClick(f->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomDebut), Qt::LeftButton);
    QCalendarWidget* calendrier = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The date picker is a window of its own, so it is searched among the application's
            // top-level widgets by name. Hidden ones are skipped, as the form may have another
            // picker that is not open.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("selecteurDate") && w->isVisible())
                    calendrier = w->findChild<QCalendarWidget*>("calendrier");
            }
            return calendrier != nullptr;
        },
        5000));
    // Two months on, then Enter: the day picked.
    QWidget* jours = calendrier->findChild<QAbstractItemView*>();
    // The keys have to go to the calendar's inner day view, which handles the navigation, not to
    // the calendar widget around it.
    ASSERT_NE(jours, nullptr);
    // Each Page Down moves one month. One month can be 30 days or fewer and would not pass the
    // end; two are at least 59 days, well beyond the 30.
    QTest::keyClick(jours, Qt::Key_PageDown);
    QTest::keyClick(jours, Qt::Key_PageDown);
    QTest::keyClick(jours, Qt::Key_Return);
    // The start is now strictly after the old end, so the comparison of the two dates below can
    // only hold if the end was moved along.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->dateDebut().date() > finAvant; }, 5000));
    // A day picked in the calendar starts at midnight, so the price covers that whole day.
    EXPECT_EQ(f->dateDebut().time(), QTime(0, 0));
    EXPECT_GE(f->dateFin(), f->dateDebut());
    // The end's button has to show the date that was moved, not only the value behind it.
    EXPECT_EQ(f->findChild<QPushButton*>(DialogFormulairePrixSpecial::nomFin)->text(), f->dateFin().toString("dd/MM/yyyy"));
    delete f;
}

} // namespace
} // namespace tests
