// The attribute group and attribute value dialogs, driven by keys and clicks: their set-up
// (method, position, edited values), the per-language fields, the rules, the shop rule, the
// colour section with the picker, and the map handed to the page; the frame of both value
// dialogs.
#include "config/constantes_interface.h"
#include "donnees/workers/sqlite/worker_langue_sqlite.h"
#include "presentation/attributs_caracteristiques/fixture_dialogs.h"
#include "presentation/widgets/dialogs/dialog_ajout_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_groupe_attribut.h"
#include "presentation/widgets/dialogs/dialog_ajout_valeur_caracteristique.h"
#include "presentation/widgets/selecteur_couleur.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"

#include <QComboBox>
#include <QDialog>
#include <QScrollArea>

namespace tests {
namespace {

// Opens the two attribute dialogs with the recording callbacks of the base fixture, and turns the
// records they hand over into short strings, so that a whole result compares in one line and a
// failure prints readably.
class DialogsAttributsTest : public DialogsEntitesTest {
protected:
    // The defaults describe a creation with language 1 shown and no position in use. Pass
    // std::nullopt as language to open without one, and false for attendreLangue when no language
    // will ever arrive, as the wait could not succeed.
    DialogAjoutGroupeAttribut* ouvrirGroupe(std::optional<GroupeAttribut> groupe = std::nullopt, qint64 positionMaximale = 0,
                                            std::optional<qint64> langueInitiale = 1, bool attendreLangue = true)
    {
        return ouvrirDialogue<DialogAjoutGroupeAttribut>(
            ParametresDialogGroupeAttribut{.onValider = surValidation(),
                                           .onAnnuler = surAnnulation(),
                                           .langueInitiale = langueInitiale ? std::optional<Langue>(langue(*langueInitiale)) : std::nullopt,
                                           .positionMaximale = positionMaximale,
                                           .groupeExistant = std::move(groupe)},
            attendreLangue);
    }
    DialogAjoutAttribut* ouvrirValeur(ParametresDialogAttribut parametres)
    {
        // The callbacks are replaced whatever the caller put in them; the language is filled in
        // just when the caller gave none. Tests therefore state the fields that matter to them.
        parametres.onValider = surValidation();
        parametres.onAnnuler = surAnnulation();
        if (!parametres.langueInitiale)
            parametres.langueInitiale = langue(1);
        return ouvrirDialogue<DialogAjoutAttribut>(std::move(parametres));
    }
    // Unchecked casts on the dialog currently open: call groupe() after ouvrirGroupe and valeur()
    // after ouvrirValeur, as the wrong pairing is undefined behaviour.
    DialogAjoutGroupeAttribut* groupe() const { return static_cast<DialogAjoutGroupeAttribut*>(dialogue.data()); }
    DialogAjoutAttribut* valeur() const { return static_cast<DialogAjoutAttribut*>(dialogue.data()); }

    // The ids of the records of a result, in order, with their texts.
    static QStringList traductionsGroupe(const QVariantMap& r)
    {
        // Each line reads "group:language:name/public name". The two names go through a single arg
        // call, so a "%1" inside a name would not be substituted again.
        QStringList lignes;
        for (const AttributGroupeLangue& l : r["traductions"].value<QList<AttributGroupeLangue>>())
            lignes.append(QStringLiteral("%1:%2:%3/%4").arg(l.idGroupe).arg(l.idLangue).arg(l.nom, l.nomPublic));
        return lignes;
    }
    static QStringList traductionsValeur(const QVariantMap& r)
    {
        // Same idea for values, "value:language:name": "9:2:Red" is value 9 in language 2.
        QStringList lignes;
        for (const ValeurAttributLangue& l : r["traductions"].value<QList<ValeurAttributLangue>>())
            lignes.append(QStringLiteral("%1:%2:%3").arg(l.idValeur).arg(l.idLangue).arg(l.nom));
        return lignes;
    }
};

// The copy rule: when one of the two names is left empty, it takes the other's text. The
// surrounding spaces go too, so " Taille " typed as public name gives "Taille" for both.
TEST_F(DialogsAttributsTest, GroupeCreeAuClavierAvecLaRegleDeCopie)
{
    struct Cas {
        const char* nom;
        QString saisieNom, saisiePublic;
        QString attenduNom, attenduPublic;
    };
    const Cas cas[] = {
        {"nom public seul", QString(), QStringLiteral(" Taille "), QStringLiteral("Taille"), QStringLiteral("Taille")},
        {"nom seul", QStringLiteral("Pointure"), QString(), QStringLiteral("Pointure"), QStringLiteral("Pointure")},
        {"les deux", QStringLiteral("Taille int."), QStringLiteral("Taille"), QStringLiteral("Taille int."), QStringLiteral("Taille")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The results are emptied at each turn, since the test requires exactly one per
        // validation.
        resultats.clear();
        // With 7 as the highest position in use, the new group is offered 7 + 1 = 8.
        ouvrirGroupe(std::nullopt, 7);
        EXPECT_EQ(dialogue->width(), 600);
        EXPECT_EQ(dialogue->height(), racine->height() * 8 / 10);
        EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(), traduire("attributs.ajouter_groupe"));
        EXPECT_EQ(dialogue->findChild<QLabel*>("sousTitreDialog")->text(),
                  traduire("commun.colonnes.methode") + ": " + libelle(MethodeOperation::api));
        EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("8"));
        // The name of the shown language has the focus; the labels carry its code.
        ASSERT_TRUE(attendreQue([&] { return groupe()->noms()->actif()->hasFocus(); }));
        EXPECT_EQ(groupe()->noms()->findChild<QLabel*>()->text(), traduire("dialogs.attribut.label_nom_groupe") + " (FR)");
        saisir(groupe()->noms(), c.saisieNom);
        saisir(groupe()->nomsPublics(), c.saisiePublic);
        // The characters the shop refuses in a name cannot be typed.
        QTest::keyClicks(groupe()->nomsPublics()->actif(), QStringLiteral("{;=#}"));
        // Enter in the name validates.
        groupe()->noms()->actif()->setFocus();
        // In the first case this field is empty when Enter is pressed: the copy rule has to act
        // before the empty name is judged.
        QTest::keyClick(groupe()->noms()->actif(), Qt::Key_Return);
        ASSERT_EQ(resultats.size(), 1);
        const QVariantMap r = resultats.first();
        // The size is checked along with the ten keys read below, so a key added to the map or
        // lost from it fails here.
        EXPECT_EQ(r.size(), 10);
        // Id 0 marks a group that does not exist yet; its language records carry the same 0.
        EXPECT_EQ(r["idGroupeAttribut"].toLongLong(), 0);
        EXPECT_EQ(r["nom"].toString(), c.attenduNom);
        EXPECT_EQ(r["nomPublic"].toString(), c.attenduPublic);
        // There is a record for each of the three languages, even those not visited. The copy rule
        // filled the shown language alone; languages 2 and 3 stay empty.
        EXPECT_EQ(traductionsGroupe(r), (QStringList{"0:1:" + c.attenduNom + "/" + c.attenduPublic, "0:2:/", "0:3:/"}));
        EXPECT_EQ(r["typeGroupe"].toString(), QStringLiteral("select"));
        EXPECT_FALSE(r["estGroupeCouleur"].toBool());
        EXPECT_EQ(r["position"].toLongLong(), 8);
        EXPECT_EQ(r["methode"].value<MethodeOperation>(), MethodeOperation::api);
        EXPECT_EQ(r["boutiques_ids"].toList(), (QVariantList{1, 2, 3}));
        EXPECT_FALSE(r["estModeEdition"].toBool());
        // The dialog also keeps the map it handed over, which can still be read once it has
        // closed.
        EXPECT_EQ(dialogue->resultat(), r);
        EXPECT_FALSE(dialogue->isVisible());
    }
}

// Validation looks at the language on screen and lets the others stay empty, so a user working in
// English is not blocked by a missing French name.
TEST_F(DialogsAttributsTest, SeuleLaLangueAfficheeEstJugee)
{
    // The third argument is a language id, 2 for English. choisirLangue below takes a place in the
    // list instead: 0 is French, 1 is English.
    ouvrirGroupe(std::nullopt, 0, 2);
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("1"));
    // Both empty: both errors, nothing handed over.
    valider();
    EXPECT_TRUE(groupe()->noms()->erreurAffichee());
    EXPECT_TRUE(groupe()->nomsPublics()->erreurAffichee());
    EXPECT_TRUE(resultats.isEmpty());
    EXPECT_TRUE(dialogue->isVisible());

    // Typing is enough to remove the error, without a new validation.
    saisir(groupe()->noms(), QStringLiteral("Size"));
    EXPECT_FALSE(groupe()->noms()->erreurAffichee());
    // French and back: the English text is still there, the French field empty.
    choisirLangue(0);
    EXPECT_TRUE(groupe()->noms()->actif()->text().isEmpty());
    EXPECT_EQ(groupe()->noms()->findChild<QLabel*>()->text(), traduire("dialogs.attribut.label_nom_groupe") + " (FR)");
    choisirLangue(1);
    EXPECT_EQ(groupe()->noms()->actif()->text(), QStringLiteral("Size"));
    // Accepted although the French texts are empty, because English is shown.
    valider();
    ASSERT_EQ(resultats.size(), 1);
    // The first language's texts, empty.
    EXPECT_EQ(resultats.first()["nom"].toString(), QString());
    EXPECT_EQ(resultats.first()["nomPublic"].toString(), QString());
    EXPECT_EQ(traductionsGroupe(resultats.first()), (QStringList{"0:1:/", "0:2:Size/Size", "0:3:/"}));
}

TEST_F(DialogsAttributsTest, SansAucuneLangueLesValeursParDefaut)
{
    // Three sources have to go for the dialog to stay without a language: the stored languages,
    // the copy held in memory and the shop. Leaving one could let a language appear and make the
    // test pass through the usual path.
    attendre(WorkerLangueSqlite(env.worker->database()).viderTout());
    env.configuration->viderCacheMemoire();
    boutique.arreter();
    ouvrirGroupe(std::nullopt, 3, std::nullopt, false);
    // An absence cannot be waited for, so the test leaves 200 ms for a language to turn up before
    // checking that none did.
    patienter(std::chrono::milliseconds(200));
    EXPECT_FALSE(dialogue->langueActive());
    EXPECT_TRUE(dialogue->findChild<QLabel*>("chargementLangues")->isVisible());
    // With no language there is no field to judge: validation goes through and default names are
    // handed over, with no language record at all. The position still follows its rule, 3 + 1 = 4.
    valider();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap r = resultats.first();
    EXPECT_EQ(r["nom"].toString(), QStringLiteral("Nouveau groupe"));
    EXPECT_EQ(r["nomPublic"].toString(), QStringLiteral("Nouveau groupe"));
    EXPECT_EQ(r["typeGroupe"].toString(), QStringLiteral("select"));
    EXPECT_FALSE(r["estGroupeCouleur"].toBool());
    EXPECT_TRUE(traductionsGroupe(r).isEmpty());
    EXPECT_EQ(r["position"].toLongLong(), 4);
}

TEST_F(DialogsAttributsTest, LaPositionEtSaRegle)
{
    struct Cas {
        const char* saisie;
        std::optional<qint64> attendue; // none: "Invalid"
    };
    // An empty position means 0, not the next free one. Negative numbers, words and decimals are
    // refused, while 0 itself is accepted.
    const Cas cas[] = {{"", 0}, {"12", 12}, {"0", 0}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"1.5", std::nullopt}};
    ouvrirGroupe();
    saisir(groupe()->noms(), QStringLiteral("Taille"));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisie);
        // After a refusal the same dialog is still open, and the next text replaces the refused
        // one.
        saisirPosition(QString::fromUtf8(c.saisie));
        valider();
        if (c.attendue) {
            ASSERT_EQ(resultats.size(), 1);
            EXPECT_EQ(resultats.first()["position"].toLongLong(), *c.attendue);
            // A success has closed the dialog, so the next case needs a fresh one with a name in
            // it; otherwise the missing name would block validation and hide the position rule.
            // The results are then cleared for the next count.
            ouvrirGroupe();
            saisir(groupe()->noms(), QStringLiteral("Taille"));
            resultats.clear();
        } else {
            // The empty result list matters as much as the message: a refused position must hand
            // nothing to the page.
            EXPECT_EQ(erreurPosition(), QStringLiteral("Invalid"));
            EXPECT_TRUE(resultats.isEmpty());
        }
    }
}

// The flag follows the type once the user picks one from the list, but an unknown type keeps the
// flag the group came with.
TEST_F(DialogsAttributsTest, LeTypeMeneLeDrapeauCouleur)
{
    GroupeAttribut edite;
    edite.idGroupeAttribut = 4;
    edite.nomGroupe = QStringLiteral("Couleur");
    edite.nomPublicGroupe = QStringLiteral("Couleur publique");
    edite.typeGroupe = QStringLiteral("color");
    edite.estGroupeCouleur = true;
    edite.positionGroupe = 2;
    edite.shopIds = {1, 2, 3};
    // A record for English alone, which leaves languages 1 and 3 to be filled from the group's own
    // names.
    edite.languesGroupe = {{.idGroupe = 4, .idLangue = 2, .nom = QStringLiteral("Colour"), .nomPublic = QStringLiteral("Colour")}};
    ouvrirGroupe(edite);
    EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(),
              traduire("commun.modifier_entite", {{"nom", QStringLiteral("Couleur")}}));
    EXPECT_EQ(dialogue->findChild<QPushButton*>("validerDialog")->text(), traduire("commun.enregistrer"));
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("2"));
    // Without a record in French, the group's own names; in English its record.
    EXPECT_EQ(groupe()->noms()->actif()->text(), QStringLiteral("Couleur"));
    EXPECT_EQ(groupe()->nomsPublics()->actif()->text(), QStringLiteral("Couleur publique"));
    choisirLangue(1);
    EXPECT_EQ(groupe()->noms()->actif()->text(), QStringLiteral("Colour"));
    EXPECT_EQ(groupe()->listeTypes()->currentData().toString(), QStringLiteral("color"));
    // Up from "color" is "radio", by the keyboard.
    groupe()->listeTypes()->setFocus();
    QTest::keyClick(groupe()->listeTypes(), Qt::Key_Up);
    EXPECT_EQ(groupe()->typeGroupe(), QStringLiteral("radio"));
    // The group came in with the flag set; choosing "radio" has to clear it, or the result would
    // describe a colour group of type "radio".
    EXPECT_FALSE(groupe()->estGroupeCouleur());
    valider();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["typeGroupe"].toString(), QStringLiteral("radio"));
    EXPECT_FALSE(resultats.first()["estGroupeCouleur"].toBool());
    EXPECT_TRUE(resultats.first()["estModeEdition"].toBool());
    EXPECT_EQ(resultats.first()["methode"].value<MethodeOperation>(), MethodeOperation::api);
    // The gaps are filled when saving, not just on screen: languages 1 and 3 get "Couleur" and
    // "Couleur publique", and the English record keeps its own texts.
    EXPECT_EQ(traductionsGroupe(resultats.first()),
              (QStringList{"4:1:Couleur/Couleur publique", "4:2:Colour/Colour", "4:3:Couleur/Couleur publique"}));

    // A type the list does not know: no entry, sent back unchanged with the group's flag.
    edite.typeGroupe = QStringLiteral("checkbox");
    resultats.clear();
    ouvrirGroupe(edite);
    // No entry is selected, rather than the first one: falling back on an entry would silently
    // change the group's type when it is saved.
    EXPECT_EQ(groupe()->listeTypes()->currentIndex(), -1);
    valider();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["typeGroupe"].toString(), QStringLiteral("checkbox"));
    EXPECT_TRUE(resultats.first()["estGroupeCouleur"].toBool());
}

// Under the API the shop list can gain shops but not lose any, both for a new group and for an
// edited one.
TEST_F(DialogsAttributsTest, ParLApiLaListeDesBoutiquesNeDiminuePas)
{
    ouvrirGroupe();
    // The shops may arrive after the dialog opens. Clicking earlier would act on an incomplete
    // menu.
    ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1, 2, 3}; }));
    EXPECT_TRUE(dialogue->selecteurBoutiques()->isVisible());
    // Menu rows: 0 all shops, 1 the divider, 2.. the shops.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 3);
    EXPECT_TRUE(attendreQue([&] { return snackBar() == traduire("erreurs.limitation_api_creation_boutique"); }));
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{1, 2, 3}));
    saisir(groupe()->noms(), QStringLiteral("Taille"));
    valider();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["boutiques_ids"].toList(), (QVariantList{1, 2, 3}));

    // Editing under the API: the group's shops can grow, not shrink.
    GroupeAttribut edite;
    edite.idGroupeAttribut = 4;
    edite.nomGroupe = QStringLiteral("Taille");
    edite.typeGroupe = QStringLiteral("select");
    // Starts from one shop so that both directions can be tried: there is something to add and
    // something that must not go.
    edite.shopIds = {2};
    ouvrirGroupe(edite);
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 2);
    // Row 2 is shop 1. It is added at the end, so the list keeps the order of choice, {2, 1}, and
    // is not sorted.
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{2, 1}));
    // Row 3 is shop 2, the one the group already had: the click changes nothing.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 3);
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{2, 1}));
}

TEST_F(DialogsAttributsTest, ParLaBaseUneSeuleBoutiqueDevientCelleDeLApplication)
{
    // Set before the dialog opens, since the subtitle and the shop rule checked below depend on
    // the method.
    attendre(env.methodes->definirMethode(TypeOperation::ajouterAttribut, MethodeOperation::baseDonnees));
    ouvrirGroupe();
    EXPECT_EQ(dialogue->findChild<QLabel*>("sousTitreDialog")->text(),
              traduire("commun.colonnes.methode") + ": " + libelle(MethodeOperation::baseDonnees));
    // No shop selected in the application: every shop.
    ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1, 2, 3}; }));
    // Under the database method a shop can be removed: row 3 takes shop 2 out.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 3);
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{1, 3}));
    // Two shops remain, so there is no single shop to select and nothing is stored for the
    // application.
    EXPECT_EQ(idBoutiqueStocke(), std::nullopt);
    // Row 4 is shop 3. Removing it leaves shop 1 alone, and that is the moment the choice becomes
    // the application's own.
    choisirALaSouris(dialogue->selecteurBoutiques()->face(), 4);
    EXPECT_EQ(dialogue->boutiquesIds(), (QList<int>{1}));
    // Waited for, as the change of selection may come after the click has returned.
    EXPECT_TRUE(attendreQue([&] { return env.configuration->idBoutiqueSelectionnee == 1; }));

    // Reopened with that shop selected, the list starts with it alone.
    ouvrirGroupe();
    ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1}; }));
}

TEST_F(DialogsAttributsTest, UneSeuleBoutiqueSansSelecteur)
{
    // With a single shop there is nothing to choose: the selector is hidden, but the shop must
    // still be in the result.
    boutiquesLocales({1});
    ouvrirGroupe();
    ASSERT_TRUE(attendreQue([&] { return dialogue->boutiquesIds() == QList<int>{1}; }));
    EXPECT_FALSE(dialogue->selecteurBoutiques()->isVisible());
    saisir(groupe()->noms(), QStringLiteral("Taille"));
    valider();
    ASSERT_EQ(resultats.size(), 1);
    EXPECT_EQ(resultats.first()["boutiques_ids"].toList(), (QVariantList{1}));
}

// Cancelling, closing and a refusal by the page are three different ends: the first two close the
// dialog with no result, the last leaves it open.
TEST_F(DialogsAttributsTest, AnnulerFermerEtEchec)
{
    struct Cas {
        const char* nom;
        std::function<void()> fermer;
        int annulationsAttendues;
    };
    // Escape counts as cancelling, like the button. The close button shuts the dialog without
    // calling the cancel callback, hence the 0; the number of closings is 1 in the three cases.
    const Cas cas[] = {
        {"annuler", [&] { QTest::mouseClick(dialogue->findChild<QPushButton*>("annulerDialog"), Qt::LeftButton); }, 1},
        {"Échap", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, 1},
        {"fermer", [&] { QTest::mouseClick(dialogue->findChild<QToolButton*>("fermerDialog"), Qt::LeftButton); }, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The counters belong to the fixture and would add up from one case to the next.
        annulations = 0;
        fermetures = 0;
        ouvrirGroupe();
        // Some input is present, so the empty result below is due to the way of closing and not to
        // an empty form.
        saisir(groupe()->noms(), QStringLiteral("Taille"));
        c.fermer();
        EXPECT_EQ(annulations, c.annulationsAttendues);
        EXPECT_EQ(fermetures, 1);
        EXPECT_FALSE(dialogue->resultat());
        EXPECT_TRUE(resultats.isEmpty());
        // The page under it is still there.
        EXPECT_TRUE(racine->isVisible());
    }

    // The page refuses the result: the reason shows, the dialog stays with its input.
    refuser = true;
    ouvrirGroupe();
    saisir(groupe()->noms(), QStringLiteral("Taille"));
    valider();
    EXPECT_TRUE(attendreQue([&] { return snackBar() == QStringLiteral("Erreur lors de la validation: refus de la page"); }));
    EXPECT_TRUE(dialogue->isVisible());
    // The saving state must be left and the button enabled again, or the user could not correct
    // the input and retry.
    EXPECT_FALSE(dialogue->enregistrement());
    EXPECT_TRUE(dialogue->findChild<QPushButton*>("validerDialog")->isEnabled());
    EXPECT_EQ(groupe()->noms()->actif()->text(), QStringLiteral("Taille"));
}

TEST_F(DialogsAttributsTest, ValeurDUnGroupeCouleurAvecLeSelecteur)
{
    // A group of type "color" whose flag is false still shows the colour.
    ouvrirValeur({.nomGroupe = QStringLiteral("Couleur"), .idGroupe = 5, .estGroupeCouleur = false,
                  .typeGroupe = QStringLiteral("color"), .positionMaximale = 0});
    // The value dialog differs from the group dialog: narrower, at most 70 % of the page's height,
    // with the method alone as subtitle and no shop selector.
    EXPECT_EQ(dialogue->width(), 450);
    EXPECT_LE(dialogue->height(), racine->height() * 7 / 10);
    EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(),
              traduire("dialogs.attribut.titre_ajouter_groupe", {{"nom", QStringLiteral("Couleur")}}));
    EXPECT_EQ(dialogue->findChild<QLabel*>("sousTitreDialog")->text(), libelle(MethodeOperation::api));
    EXPECT_EQ(dialogue->selecteurBoutiques(), nullptr);
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("1"));
    // Fatal, because the rest of the test works through this button.
    ASSERT_NE(valeur()->boutonCouleur(), nullptr);
    EXPECT_EQ(valeur()->findChild<QLabel*>("texteCouleur")->text(), QStringLiteral("#FFFFFF"));
    saisir(valeur()->noms(), QStringLiteral("Vert"));

    // Tab from the name reaches the colour; Space opens the picker on white.
    QTest::keyClick(valeur()->noms()->actif(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), valeur()->boutonCouleur());
    QTest::keyClick(valeur()->boutonCouleur(), Qt::Key_Space);
    // The picker is searched for under the value dialog, which is its parent. The visibility test
    // matters, as a widget can exist before it is shown.
    SelecteurCouleur* selecteur = nullptr;
    ASSERT_TRUE(attendreQue([&] {
        selecteur = dialogue->findChild<SelecteurCouleur*>();
        return selecteur && selecteur->isVisible();
    }));
    EXPECT_EQ(selecteur->champHex()->text(), QStringLiteral("#FFFFFF"));
    QLineEdit* hex = selecteur->champHex();
    // With the whole text selected, the first key replaces it; otherwise the field is already full
    // at seven characters.
    hex->selectAll();
    QTest::keyClicks(hex, QStringLiteral("#0ab03c"));
    QTest::keyClick(hex, Qt::Key_Return);
    // The choice comes back in upper case although it was typed in lower case: the text is
    // rewritten from the colour, not copied from the field.
    ASSERT_TRUE(attendreQue([&] { return valeur()->texteCouleur() == QStringLiteral("#0AB03C"); }));
    EXPECT_EQ(valeur()->findChild<QLabel*>("texteCouleur")->text(), QStringLiteral("#0AB03C"));
    EXPECT_TRUE(dialogue->isVisible());

    // A second opening left with Escape changes nothing, and leaves the value dialog open.
    QTest::mouseClick(valeur()->boutonCouleur(), Qt::LeftButton);
    // A guarded pointer, since closing may destroy the picker while the test still looks at it.
    // The search keeps a visible dialog, so that a first picker closed but not yet destroyed is
    // not taken for the second.
    QPointer<QDialog> picker;
    ASSERT_TRUE(attendreQue([&] {
        for (QDialog* d : dialogue->findChildren<QDialog*>())
            if (d->isVisible())
                picker = d;
        return picker != nullptr;
    }));
    // The key goes to the picker's own field. Escape must stop at the picker: reaching the value
    // dialog would cancel the whole entry.
    QTest::keyClick(picker->findChild<SelecteurCouleur*>()->champHex(), Qt::Key_Escape);
    // Hidden or destroyed, both count as closed, so the test does not depend on when the picker is
    // deleted.
    ASSERT_TRUE(attendreQue([&] { return !picker || !picker->isVisible(); }));
    EXPECT_TRUE(dialogue->isVisible());
    EXPECT_EQ(valeur()->texteCouleur(), QStringLiteral("#0AB03C"));

    valider();
    ASSERT_EQ(resultats.size(), 1);
    const QVariantMap r = resultats.first();
    EXPECT_EQ(r.size(), 8);
    EXPECT_EQ(r["idGroupeAttribut"].toLongLong(), 5);
    // Creating: no value id, while every record carries 0.
    EXPECT_FALSE(r["idValeurAttribut"].isValid());
    EXPECT_EQ(r["nom"].toString(), QStringLiteral("Vert"));
    EXPECT_EQ(r["couleur"].toString(), QStringLiteral("#0AB03C"));
    EXPECT_EQ(r["position"].toLongLong(), 1);
    EXPECT_EQ(traductionsValeur(r), (QStringList{"0:1:Vert", "0:2:", "0:3:"}));
    EXPECT_FALSE(r["estModeEdition"].toBool());
}

TEST_F(DialogsAttributsTest, ValeurDUnGroupeSansCouleur)
{
    // The language is given here, so ouvrirValeur does not put French in its place. With 4 as the
    // highest position, the field offers 5.
    ouvrirValeur({.nomGroupe = QStringLiteral("Taille"), .idGroupe = 3, .typeGroupe = QStringLiteral("select"),
                  .positionMaximale = 4, .langueInitiale = langue(2)});
    EXPECT_EQ(valeur()->boutonCouleur(), nullptr);
    EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("5"));
    // The rule judges the shown language.
    valider();
    EXPECT_TRUE(valeur()->noms()->erreurAffichee());
    EXPECT_TRUE(resultats.isEmpty());
    saisir(valeur()->noms(), QStringLiteral("Large"));
    // Each language keeps its own text while the other is shown: "Large" must still be there after
    // a visit to French.
    choisirLangue(0);
    saisir(valeur()->noms(), QStringLiteral("Grand"));
    choisirLangue(1);
    EXPECT_EQ(valeur()->noms()->actif()->text(), QStringLiteral("Large"));
    valider();
    ASSERT_EQ(resultats.size(), 1);
    // The key must exist with an invalid value, which says "no colour". The order of these two
    // checks matters: operator[] on a map that can be modified inserts a missing key, so contains
    // has to come first.
    EXPECT_TRUE(resultats.first().contains("couleur"));
    EXPECT_FALSE(resultats.first()["couleur"].isValid());
    // English is the language on screen, yet "nom" holds "Grand", the text of the first language.
    EXPECT_EQ(resultats.first()["nom"].toString(), QStringLiteral("Grand"));
    EXPECT_EQ(traductionsValeur(resultats.first()), (QStringList{"0:1:Grand", "0:2:Large", "0:3:"}));
}

// Opening and saving a value must not rewrite a colour nobody touched, even one that cannot be
// read.
TEST_F(DialogsAttributsTest, ValeurEditeeGardeSonTexteDeCouleur)
{
    struct Cas {
        const char* couleur;
        QColor pastille;
    };
    // "#abcd" has four digits: the swatch falls back to white but the text is sent back as it is.
    // "#0ab03c" keeps its lower case, unlike a colour chosen in the picker. An empty text is the
    // exception, and becomes "#FFFFFF".
    const Cas cas[] = {{"#abcd", Qt::white}, {"#0ab03c", QColor(10, 176, 60)}, {"", Qt::white}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.couleur);
        resultats.clear();
        ValeurAttribut v;
        v.idValeurAttribut = 9;
        v.idGroupe = 5;
        v.nom = QStringLiteral("Rouge");
        v.position = 3;
        v.couleur = QString::fromUtf8(c.couleur);
        v.languesValeur = {{.idValeur = 9, .idLangue = 2, .nom = QStringLiteral("Red")}};
        ouvrirValeur({.nomGroupe = QStringLiteral("Couleur"), .idGroupe = 5, .estGroupeCouleur = true,
                      .typeGroupe = QStringLiteral("color"), .valeurExistante = v, .positionMaximale = 8});
        EXPECT_EQ(dialogue->findChild<QLabel*>("titreDialog")->text(),
                  traduire("dialogs.titre_modifier_valeur", {{"nom", QStringLiteral("Rouge")}}));
        // An edited value keeps its own position, 3, and is not offered 8 + 1.
        EXPECT_EQ(dialogue->champPosition()->text(), QStringLiteral("3"));
        // French is shown and has no record, so the value's own name stands in for it.
        EXPECT_EQ(valeur()->noms()->actif()->text(), QStringLiteral("Rouge"));
        EXPECT_EQ(valeur()->couleur(), c.pastille);
        valider();
        ASSERT_EQ(resultats.size(), 1);
        const QVariantMap r = resultats.first();
        EXPECT_EQ(r["idValeurAttribut"].toLongLong(), 9);
        // The test on the first character tells the empty text from the others.
        EXPECT_EQ(r["couleur"].toString(), *c.couleur ? QString::fromUtf8(c.couleur) : QStringLiteral("#FFFFFF"));
        // The English record stays "Red"; languages 1 and 3 are saved with the value's own name.
        EXPECT_EQ(traductionsValeur(r), (QStringList{"9:1:Rouge", "9:2:Red", "9:3:Rouge"}));
        EXPECT_TRUE(r["estModeEdition"].toBool());
    }

    // A page that refuses: "Erreur: " and the reason.
    refuser = true;
    ouvrirValeur({.nomGroupe = QStringLiteral("Taille"), .idGroupe = 3, .typeGroupe = QStringLiteral("select")});
    saisir(valeur()->noms(), QStringLiteral("M"));
    valider();
    EXPECT_TRUE(attendreQue([&] { return snackBar() == QStringLiteral("Erreur: refus de la page"); }));
    EXPECT_TRUE(dialogue->isVisible());
}

TEST_F(DialogsAttributsTest, LesDialoguesDeValeurMontrentLeurPanneauEtUnTitreLongSurUneLigne)
{
    // Long enough to exceed both dialogs, 450 and 600 pixels wide, once placed in the title.
    const QString longue = QStringLiteral("Vert sapin des forêts profondes du Grand Nord, teinte d'hiver sous la neige");
    struct Cas {
        const char* dialogue;
        QColor panneau;
        int largeur;
        // Returns the base type, so that the loop can treat both dialogs alike.
        std::function<DialogEntiteLangues*()> ouvrir;
    };
    const QList<Cas> cas{
        {"valeur d'attribut", ConstantesInterface::couleurVertUltraClair(), 450,
         [&] {
             ValeurAttribut v;
             v.idValeurAttribut = 9;
             v.idGroupe = 5;
             v.nom = longue;
             return ouvrirValeur({.nomGroupe = QStringLiteral("Couleur"), .idGroupe = 5, .estGroupeCouleur = true,
                                  .typeGroupe = QStringLiteral("color"), .valeurExistante = v});
         }},
        {"valeur de caractéristique", ConstantesInterface::couleurBleuTresClair(), 600,
         [&] {
             ValeurCaracteristique v;
             v.idValeurCaracteristique = 8;
             v.idCaracteristique = 6;
             v.valeur = longue;
             return ouvrirDialogue<DialogAjoutValeurCaracteristique>(ParametresDialogValeurCaracteristique{
                 .nomCaracteristique = QStringLiteral("Matière"), .idCaracteristique = 6, .onValider = surValidation(),
                 .langueInitiale = langue(1), .valeurExistante = v});
         }},
    };
    // Drawn under a style sheet, as the program draws: Qt's style sheet style fills a scrolled
    // form with the viewport's base colour.
    struct FeuilleDeStyle {
        QString avant = qApp->styleSheet();
        FeuilleDeStyle() { qApp->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 10px; }")); }
        ~FeuilleDeStyle() { qApp->setStyleSheet(avant); }
    } feuille;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.dialogue);
        DialogEntiteLangues* d = c.ouvrir();
        ASSERT_NE(d, nullptr);
        // The form shows the dialog's panel, as its bands do, not the theme's base colour.
        auto* defilement = d->findChild<QScrollArea*>();
        ASSERT_NE(defilement, nullptr);
        const QImage image = d->grab().toImage();
        // A point 6 pixels inside the viewport's corner, in the dialog's coordinates because the
        // image covers the whole dialog. It is meant to fall on the background, not on a field.
        const QPoint coin = defilement->viewport()->mapTo(d, QPoint(6, 6));
        EXPECT_EQ(QColor(image.pixel(coin)), c.panneau) << QColor(image.pixel(coin)).name().toStdString();
        // The long title keeps one line within the dialog's width; the whole text stays the label's.
        auto* titre = d->findChild<QLabel*>("titreDialog");
        const QString complet = traduire("dialogs.titre_modifier_valeur", {{"nom", longue}});
        EXPECT_EQ(titre->text(), complet);
        // The tooltip carries the full text, as the label has no room to show it.
        EXPECT_EQ(titre->toolTip(), complet);
        EXPECT_LT(titre->height(), 2 * titre->fontMetrics().height());
        // Narrower than the full text would need on one line, while the height stays under two
        // lines: the title is cut on screen and neither wraps nor widens the dialog, whose width
        // is checked next.
        EXPECT_LT(titre->width(), titre->fontMetrics().horizontalAdvance(complet));
        EXPECT_EQ(d->width(), c.largeur);
    }
}

} // namespace
} // namespace tests
